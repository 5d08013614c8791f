// SPDX-License-Identifier: MIT
// fdpreserve-explain [OPTION]... FILE...: for each file, which dependency
// the decomposition loses and why, warnings about input that reads
// differently than it looks, and a verdict; exit status 0, 1 or 2 as cmp's.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "explain/exit_status.h"
#include "explain/explain_file.h"
#include "explain/messages.h"
#include "explain/options.h"
#include "explain/run_files.h"
#include "io/memory_setup.h"

namespace {

using namespace fdp::explain;

bool wants_color(color_choice choice, int fd) {
  // An explicit choice settles both streams alike; the terminal is looked at only for the
  // automatic one.
  if (choice != color_choice::automatic) return choice == color_choice::always;
  const char* term = std::getenv("TERM");
  // An unset TERM counts as no color, and the null test must come before the string_view is built
  // from it.
  return ::isatty(fd) == 1 && term != nullptr && std::string_view(term) != "dumb";
}

void print_help(const std::string& program) {
  // Only this piece goes through `fill`, which gets the program name for its %s. The pieces
  // appended below are used as they come from `tr`, so a placeholder put there would be printed
  // literally.
  std::string text = fill(tr("Usage: %s [OPTION]... FILE...\n"), {program});
  text +=
      tr("Explain, for each FILE, whether its decomposition preserves its functional dependencies:\n"
         "which dependency is lost, what the schemas reach from its left side and what is missing.\n"
         "Each FILE is read by the rules of fdpreserve; with FILE -, the program reads standard input,\n"
         "which, typed at a terminal, ends at its second empty line, as fdpreserve's does.\n"
         "\n"
         "  -q, --quiet, --silent\n                       print nothing; the exit status tells the verdict\n"
         "      --lost           print only the lost dependencies and the summary\n"
         "      --trace          under each dependency that is not trivial, the textbook's passes:\n"
         "                       each closing that adds a name, then the conclusion\n"
         "      --format=FORMAT  'text' (the default) or 'json': one JSON object per file and line\n"
         "      --color[=WHEN]   color the output: 'auto' (the default, only on a terminal),\n"
         "                       'always' or 'never'\n"
         "      --help           display this help and exit\n"
         "      --version        output version information and exit\n"
         "\n"
         "Warnings about input that reads differently than it looks go to standard error.\n"
         "Exit status is 0 if every FILE is dependency-preserving, 1 if some FILE is not,\n"
         "and 2 if some FILE could not be read.\n");
  text +=
      tr("\n"
         "With more than one FILE, the text output ends with a line that counts the files:\n"
         "how many are dependency-preserving, not dependency-preserving and unreadable.\n"
         "The JSON output is JSON Lines, not one document: one object per FILE, in order,\n"
         "each on its own line; an unreadable FILE's is {\"file\": FILE, \"error\": MESSAGE}.\n"
         "Read it a line at a time, e.g.:\n"
         "  fdpreserve-explain --format=json a.txt b.txt |\n"
         "    python3 -c 'import json,sys; [print(json.loads(l)[\"verdict\"]) for l in sys.stdin]'\n");
  text +=
      tr("\n"
         "Two more questions, answered after the explanation:\n"
         "      --lossless       whether the join of the schemas is lossless, by the chase, and why\n"
         "      --repair         the schemas to add so that every dependency is preserved, and whether\n"
         "                       the join is lossless then\n");
  // The text is written with fputs, not as a printf format, so a percent sign in the program name
  // or a translation is harmless. The result may be dropped because stdout's error flag remembers
  // a failure until `flush_output` looks.
  static_cast<void>(std::fputs(text.c_str(), stdout));
}

void print_version() {
  // FDPRESERVE_VERSION has to be a string literal macro: the three pieces are joined at compile
  // time.
  static_cast<void>(std::fputs("fdpreserve-explain (fdpreserve) " FDPRESERVE_VERSION "\n", stdout));
}

// The write of every line is checked once, at the end, as GNU tools do.
bool flush_output(const std::string& program) {
  // Both tests are needed. fflush reports on the bytes still buffered, while ferror remembers a
  // write that failed earlier, when the buffer was emptied in the middle of a run.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  // Saved first, since the calls that build the message may change errno.
  const int error = errno;
  const std::string line = program + ": " + tr("write error") + ": " + std::strerror(error) + "\n";
  static_cast<void>(std::fputs(line.c_str(), stderr));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  fdp::set_up_memory();
  init_messages();
  // A process can be started with an empty argument vector, so argv[0] may be null; the fixed name
  // keeps the messages prefixed.
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "fdpreserve-explain";
  const parsed_options parsed = parse_options(argc, argv);
  switch (parsed.outcome) {
    case parse_outcome::help:
      print_help(program);
      // Help that could not be written is a failure too: with stdout on a full disk the exit
      // status is 2, not 0.
      return exit_code(flush_output(program) ? exit_status::preserving : exit_status::trouble);
    case parse_outcome::version:
      print_version();
      return exit_code(flush_output(program) ? exit_status::preserving : exit_status::trouble);
    case parse_outcome::usage_error: {
      const std::string text =
          program + ": " + parsed.message + "\n" + fill(tr("Try '%s --help' for more information.\n"), {program});
      // Goes to stderr, so a pipeline reading stdout gets no stray text. Nothing was written to
      // stdout on this path, hence no flush.
      static_cast<void>(std::fputs(text.c_str(), stderr));
      return exit_code(exit_status::trouble);
    }
    // The one outcome that leaves the switch; the other three return from inside it.
    case parse_outcome::run:
      break;
  }

  const options& chosen = parsed.chosen;
  // Answers for the locale in force at this moment, so any locale setup has to come earlier. The
  // comparison below is exact: a codeset spelled "utf8" would count as not UTF-8.
  const char* codeset = ::nl_langinfo(CODESET);
  // The values follow the order of the fields in `streams`. Color is decided for each descriptor
  // by itself: with automatic color and stdout sent to a file, warnings on a terminal can still be
  // colored.
  streams io{stdout, stderr, fdp::palette_for(wants_color(chosen.color, STDOUT_FILENO)),
             fdp::palette_for(wants_color(chosen.color, STDERR_FILENO)),
             codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0};
  exit_status status = explain_files(program, chosen, io);
  // Flushed whatever the status, so buffered text still goes out after trouble. A failed write
  // replaces a verdict of 0 or 1 with 2, because a caller must not trust a verdict whose text was
  // cut short.
  if (!flush_output(program)) status = exit_status::trouble;
  return exit_code(status);
}
