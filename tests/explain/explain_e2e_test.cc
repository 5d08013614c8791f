// SPDX-License-Identifier: MIT
// fdpreserve-explain run end to end: each status, warning, option, exit
// status and language, on fixture files, on standard input and on several
// files at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "explain/command_run.h"

namespace fdp::testing {
namespace {

// Runs the built command on fixture files, scratch files and standard input, and compares its exit
// status and both output streams with expected text. The constants below hold the reports of the
// shared fixtures, and the table and several tests build on them, so a change to a fixture or a
// message reaches well beyond one row. Most runs go through run_in_data, which makes the fixture
// directory the working directory; the forged-name, memory-bound and one-pipe tests set up their
// own runs. Tests that need the Hungarian locale check for it first and skip what this system
// cannot show.
const std::string data = FDPRESERVE_EXPLAIN_DATA;

// Runs from the fixture directory, so that file names in the output are short.
command_result run_in_data(std::vector<std::string> args, std::string input = {},
                           std::vector<std::pair<std::string, std::string>> environment = {{"LANG", "C"}}) {
  // An environment passed by the caller replaces the default pair and is not added to it: a test
  // that gives only LC_ALL runs without LANG, and one that gives an empty list names no locale at
  // all.
  return run_explain({std::move(args), std::move(input), std::move(environment), data});
}

// One run and the whole of what it must print. The streams are kept apart here, so a row fixes the
// order of lines within a stream but says nothing about how the two interleave.
struct output_case {
  const char* what;
  std::vector<std::string> args;
  std::string input;  // standard input
  int exit_code;
  std::string out;
  std::string err;
};

const std::string statuses_out =
    "statuses.txt:4: A->B: embedded in line 1 (A,B)\n"
    "statuses.txt:5: B->C: embedded in line 2 (B,C)\n"
    "statuses.txt:6: C->A: preserved: line 2 (B,C) gives B; line 1 (A,B) gives A\n"
    "statuses.txt:7: A,B->A: trivial: the right side lies within the left side\n"
    "statuses.txt:8: C->D: lost: from C the schemas reach only C,A,B; D is missing\n"
    "statuses.txt: not dependency-preserving: 1 of 5 dependencies lost\n";
// A warning belongs to standard error, so --lost leaves it in place, while -q drops it together
// with the report. The table below has a row for both.
const std::string statuses_err =
    "statuses.txt:8: warning: no schema holds the name \"D\", so no schema's closing can add it: a dependency with it "
    "on "
    "its right side is lost unless it is on its left side too\n";
const std::string preserving_out =
    "preserving.txt:4: A->B: embedded in line 1 (A,B)\n"
    "preserving.txt:5: B->C: embedded in line 2 (B,C)\n"
    "preserving.txt: dependency-preserving: 0 of 2 dependencies lost\n";
const std::string lost_out =
    "lost.txt:4: City,Street->Zip: lost: from City,Street the schemas reach only City,Street; Zip is missing\n"
    "lost.txt:5: Zip->City: embedded in line 2 (City,Zip)\n"
    "lost.txt: not dependency-preserving: 1 of 2 dependencies lost\n";
// The text after the file's name is the C library's reason for the failed open, in English because
// the runs that compare it whole use the C locale.
const std::string missing_err =
    "fdpreserve-explain: cannot read the input file: missing.txt: No such file or directory\n";

const std::vector<output_case> output_cases = {
    {"every status, in English", {"statuses.txt"}, {}, 1, statuses_out, statuses_err},
    {"a preserving file", {"preserving.txt"}, {}, 0, preserving_out, ""},
    {"--lost keeps the lost ones and the summary",
     {"--lost", "statuses.txt"},
     {},
     1,
     "statuses.txt:8: C->D: lost: from C the schemas reach only C,A,B; D is missing\n"
     "statuses.txt: not dependency-preserving: 1 of 5 dependencies lost\n",
     statuses_err},
    {"-q prints nothing", {"-q", "statuses.txt"}, {}, 1, "", ""},
    {"--quiet on a preserving file", {"--quiet", "preserving.txt"}, {}, 0, "", ""},
    {"several files: the worst status, and the files counted",
     {"preserving.txt", "lost.txt"},
     {},
     1,
     preserving_out + lost_out + "2 files: 1 dependency-preserving, 1 not dependency-preserving, 0 unreadable\n",
     ""},
    {"an unreadable file among others: each still checked, status 2",
     {"lost.txt", "missing.txt", "preserving.txt"},
     {},
     2,
     lost_out + preserving_out + "3 files: 1 dependency-preserving, 1 not dependency-preserving, 1 unreadable\n",
     missing_err},
    {"a directory", {"."}, {}, 2, "", "fdpreserve-explain: cannot read the input file: .: Is a directory\n"},
    // The passes a student writes down: D->A takes three, A->E ends with a
    // pass that adds nothing, and a trivial dependency has no trace.
    {"--trace: the textbook's passes under each dependency",
     {"--trace", "-"},
     "A,B\nB,C\nC,D\n\nD->C\nC->B\nB->A\nD->A\nA->E\nA,B->A\n\n",
     1,
     "<stdin>:5: D->C: embedded in line 3 (C,D)\n"
     "  pass 1, line 3 (C,D): of the result it holds D; closed within it: C,D; adds C; result: D,C\n"
     "  the result holds the right side: preserved\n"
     "<stdin>:6: C->B: embedded in line 2 (B,C)\n"
     "  pass 1, line 2 (B,C): of the result it holds C; closed within it: B,C; adds B; result: C,B\n"
     "  the result holds the right side: preserved\n"
     "<stdin>:7: B->A: embedded in line 1 (A,B)\n"
     "  pass 1, line 1 (A,B): of the result it holds B; closed within it: A,B; adds A; result: B,A\n"
     "  the result holds the right side: preserved\n"
     "<stdin>:8: D->A: preserved: line 3 (C,D) gives C; line 2 (B,C) gives B; line 1 (A,B) gives A\n"
     "  pass 1, line 3 (C,D): of the result it holds D; closed within it: C,D; adds C; result: D,C\n"
     "  pass 2, line 2 (B,C): of the result it holds C; closed within it: B,C; adds B; result: D,C,B\n"
     "  pass 3, line 1 (A,B): of the result it holds B; closed within it: A,B; adds A; result: D,C,B,A\n"
     "  the result holds the right side: preserved\n"
     "<stdin>:9: A->E: lost: from A the schemas reach only A; E is missing\n"
     "  pass 1 adds nothing, and the result lacks E: lost\n"
     "<stdin>:10: A,B->A: trivial: the right side lies within the left side\n"
     "<stdin>: not dependency-preserving: 1 of 6 dependencies lost\n",
     "<stdin>:9: warning: no schema holds the name \"E\", so no schema's closing can add it: a dependency with it on "
     "its right side is lost unless it is on its left side too\n"},
    {"- reads standard input",
     {"-"},
     "A,B\n\nA->B\nB->A\n\n",
     0,
     "<stdin>:3: A->B: embedded in line 1 (A,B)\n<stdin>:4: B->A: embedded in line 1 (A,B)\n"
     "<stdin>: dependency-preserving: 0 of 2 dependencies lost\n",
     ""},
    {"options after the files, and - among them",
     {"preserving.txt", "-", "--lost"},
     "A,B\n\nA->C\n\n",
     1,
     "preserving.txt: dependency-preserving: 0 of 2 dependencies lost\n"
     "<stdin>:3: A->C: lost: from A the schemas reach only A; C is missing\n"
     "<stdin>: not dependency-preserving: 1 of 1 dependency lost\n"
     "2 files: 1 dependency-preserving, 1 not dependency-preserving, 0 unreadable\n",
     "<stdin>:3: warning: no schema holds the name \"C\", so no schema's closing can add it: a dependency with it on "
     "its right side is lost unless it is on its left side too\n"},
    {"unheld left names, the empty name quoted, an empty left side",
     {"-"},
     "A,B\n\nX,A->B\n->C\nD\n\n",
     1,
     "<stdin>:3: X,A->B: lost: from X,A the schemas reach only X,A; B is missing; no schema holds X\n"
     "<stdin>:4: ->C: lost: from \"\" the schemas reach only \"\"; C is missing; no schema holds \"\"\n"
     "<stdin>:5: ->D: lost: from the empty left side the schemas reach nothing; D is missing\n"
     "<stdin>: not dependency-preserving: 3 of 3 dependencies lost\n",
     "<stdin>:3: warning: no schema holds the name \"X\", so no schema's closing starts from it: a dependency with it "
     "on "
     "its left side is preserved only if the rest of its left side reaches its right side\n"
     "<stdin>:4: warning: the line starts with \"->\", so its left side is the empty name, not an empty left side; a "
     "dependency with an empty left side is written as its right side alone, without the arrow\n"
     "<stdin>:4: warning: no schema holds the name \"\", so no schema's closing starts from it: a dependency with it "
     "on "
     "its left side is preserved only if the rest of its left side reaches its right side\n"
     "<stdin>:4: warning: no schema holds the name \"C\", so no schema's closing can add it: a dependency with it on "
     "its right side is lost unless it is on its left side too\n"
     "<stdin>:5: warning: no schema holds the name \"D\", so no schema's closing can add it: a dependency with it on "
     "its right side is lost unless it is on its left side too\n"},
    {"a name of the closure of the empty set is in every z",
     {"-"},
     "A,B\n\nX,A->B\nB\n\n",
     0,
     "<stdin>:3: X,A->B: preserved: line 1 (A,B) gives B\n"
     "<stdin>:4: ->B: embedded in line 1 (A,B)\n"
     "<stdin>: dependency-preserving: 0 of 2 dependencies lost\n",
     "<stdin>:3: warning: no schema holds the name \"X\", so no schema's closing starts from it: a dependency with it "
     "on "
     "its left side is preserved only if the rest of its left side reaches its right side\n"},
    {"a byte-order mark and text after the end, rendered",
     {"-"},
     "\xEF\xBB\xBF"
     "A,B\n\nA->B\n\nC->D\n",
     1,
     "<stdin>:3: A->B: lost: from A the schemas reach only A; B is missing; no schema holds A\n"
     "<stdin>: not dependency-preserving: 1 of 1 dependency lost\n",
     "<stdin>:1: warning: the file starts with a byte-order mark, which becomes part of the first name; save the file "
     "without it\n"
     "<stdin>:3: warning: no schema holds the name \"A\", so no schema's closing starts from it: a dependency with it "
     "on "
     "its left side is preserved only if the rest of its left side reaches its right side\n"
     "<stdin>:5: warning: the dependencies ended at line 4: this text and the rest of the file are not read\n"},
    {"control bytes are shown escaped",
     {"-"},
     std::string("A\tB,C\n\nA\tB->C\x01\n\n"),
     1,
     "<stdin>:3: A\\tB->C\\x01: lost: from A\\tB the schemas reach only A\\tB; C\\x01 is missing\n"
     "<stdin>: not dependency-preserving: 1 of 1 dependency lost\n",
     "<stdin>:1: warning: \"A\\tB\" is one name: names are separated by commas only, not by spaces, tabs or "
     "semicolons; if these are separate attributes, write \"A,B\"\n"
     "<stdin>:3: warning: \"A\\tB\" is one name: names are separated by commas only, not by spaces, tabs or "
     "semicolons; if these are separate attributes, write \"A,B\"\n"
     "<stdin>:3: warning: no schema holds the name \"C\\x01\", so no schema's closing can add it: a dependency with it "
     "on its right side is lost unless it is on its left side too\n"},
};

// Names and file names that would steer a terminal (C1 controls, the
// bidirectional overrides, a line feed in a file's name) are shown by their
// escapes, in a UTF-8 file by code point and in an ISO 8859-2 file by byte.
TEST(ExplainCommand, NothingPrintedCanSteerTheTerminal) {
  const scratch_dir_explain scratch;
  // The name holds an escape sequence that clears the terminal line, a carriage return to its
  // start, a line feed, and U+202E in its three UTF-8 bytes. Printed raw, it could wipe the
  // message and leave the word forged in its place.
  const std::string forged = "d\x1b[2K\rforged\n\xe2\x80\xae.txt";
  // What must appear instead: control characters as backslash escapes and the override by its code
  // point. The backslashes are doubled because the output contains them as plain text.
  const std::string shown = "d\\x1b[2K\\rforged\\x0a<U+202E>.txt";
  // The bytes c2 9b are U+009B, a C1 control that some terminals take as the start of an escape
  // sequence, and e2 80 ae are U+202E. Both are well-formed UTF-8, so the report names them by
  // code point.
  write_bytes(scratch.path + "/" + forged, "A\xc2\x9b,B\xe2\x80\xae\n\nA\xc2\x9b->B\xe2\x80\xae\n\n");
  // A lone 9b or f5 byte is not valid UTF-8, so this file is read as ISO 8859-2. There 9b is a
  // control and must be escaped as \x9b, while f5 is a letter and must come through unchanged.
  write_bytes(scratch.path + "/latin2.txt", "A\x9b,\xf5\n\nA\x9b->\xf5\n\n");
  const std::vector<output_case> cases = {
      {"a UTF-8 file and its forged name",
       {forged},
       {},
       0,
       shown + ":3: A<U+009B>->B<U+202E>: embedded in line 1 (A<U+009B>,B<U+202E>)\n" + shown +
           ": dependency-preserving: 0 of 1 dependency lost\n",
       ""},
      {"an ISO 8859-2 file",
       {"latin2.txt"},
       {},
       0,
       "latin2.txt:3: A\\x9b->\xf5: embedded in line 1 (A\\x9b,\xf5)\n"
       "latin2.txt: dependency-preserving: 0 of 1 dependency lost\n",
       ""},
      {"a missing file with a forged name",
       {forged + ".missing"},
       {},
       2,
       "",
       "fdpreserve-explain: cannot read the input file: " + shown + ".missing: No such file or directory\n"},
  };
  for (const output_case& c : cases) {
    // Running inside the scratch directory lets the file names be given without its path, which
    // differs from run to run and could not be written into the expected text.
    const command_result run = run_explain({c.args, c.input, {{"LANG", "C"}}, scratch.path});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
  }
}

// Out of memory is a failure like an unreadable file: one line, status 2,
// and no later file read short of memory.
TEST(ExplainCommand, RunningOutOfMemoryIsOneLineAndStatus2) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces the sanitizer by the macro tested above, Clang through __has_feature. That call
  // has an #if of its own because a preprocessor without __has_feature could not parse it, even
  // behind a defined() check on the same line.
  GTEST_SKIP() << "the address sanitizer needs more address space than the bound";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the bound";
#endif
#endif
  // Reading /dev/zero yields zero bytes without end and no line feed, so the first line grows
  // until memory runs out. The statuses.txt after it is there to be left unread: had the command
  // gone on to it, its report would show up in standard output.
  process_setup bounded{
      explain_path(), "fdpreserve-explain", {"/dev/zero", "statuses.txt"}, {}, {}, {{"LANG", "C"}}, data};
  // 256 shifted left by 20 is 268435456 bytes, or 256 MiB. Without the bound the run would go on
  // taking the machine's own memory.
  bounded.address_space = std::size_t{256} << 20U;
  const process_result run = run_process(bounded);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fdpreserve-explain: /dev/zero: memory exhausted\n");
}

// The checks are EXPECT and not ASSERT, so one wrong row does not hide the rows after it; the
// row's what tells which one failed.
TEST(ExplainCommand, OutputsAndExitStatuses) {
  for (const output_case& c : output_cases) {
    const command_result run = run_in_data(c.args, c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
  }
}

// With both streams on one pipe (`> log 2>&1`), each file's warnings and
// errors stand at their place: the run over several files reads as the
// runs of each file alone, one after the other, then the line across files.
TEST(ExplainCommand, WarningsAndErrorsStandBesideTheirFileOnOnePipe) {
  // The list mixes the outcomes on purpose: statuses.txt twice and lost.txt make 3 not preserving,
  // missing.txt and the directory make 2 unreadable, and latin2.txt is the 1 preserving. Naming
  // statuses.txt twice also checks that its warnings are printed again for the second reading.
  const std::vector<std::string> files = {"statuses.txt", "missing.txt", "lost.txt", ".", "latin2.txt", "statuses.txt"};
  const std::vector<std::vector<std::string>> option_sets = {{}, {"--lost"}, {"--format=json"}};
  for (const std::vector<std::string>& options : option_sets) {
    std::string expected;
    for (const std::string& file : files) {
      std::vector<std::string> args = options;
      args.push_back(file);
      const command_result alone = run_in_data(args);
      // Within one file the warnings and errors come before the report. The order of this sum is
      // what the shared pipe must reproduce, so it also fixes when the command has to flush its
      // standard output.
      expected += alone.err + alone.out;
    }
    // The JSON form has no line across files: its output stays one object for each file, so
    // nothing is added to the expected text.
    if (options != std::vector<std::string>{"--format=json"}) {
      expected += "6 files: 1 dependency-preserving, 3 not dependency-preserving, 2 unreadable\n";
    }
    std::vector<std::string> args = options;
    args.insert(args.end(), files.begin(), files.end());
    // With one pipe both streams arrive in out in the order they were written, and err has to stay
    // empty. Two separate pipes would lose that order, so the other tests cannot check it.
    const command_result together = run_explain({args, {}, {{"LANG", "C"}}, data}, {.program = {}, .one_pipe = true});
    EXPECT_EQ(together.exit_code, 2);
    EXPECT_EQ(together.out, expected) << (options.empty() ? "text" : options[0]);
    EXPECT_EQ(together.err, "");
  }
}

// A wrong command line and the start of its message. The closing line that points at --help is the
// same for the whole table, so the loop adds it.
struct usage_case {
  const char* what;
  std::vector<std::string> args;
  std::string err_start;
};

// Most rows name lost.txt, a readable file, beside the mistake. The empty standard output shows
// that the command checks the whole command line before it reports on a file, even when the bad
// option comes last, as in the row for --format without its argument.
TEST(ExplainCommand, UsageErrorsExitWith2AndPointAtHelp) {
  const std::vector<usage_case> cases = {
      {"no file", {}, "fdpreserve-explain: missing file operand\n"},
      {"unknown long option", {"--bogus", "lost.txt"}, "fdpreserve-explain: unrecognized option '--bogus'\n"},
      {"unknown short option", {"-x", "lost.txt"}, "fdpreserve-explain: invalid option -- 'x'\n"},
      {"bad format",
       {"--format=xml", "lost.txt"},
       "fdpreserve-explain: invalid argument 'xml' for '--format'; valid arguments are 'text' and 'json'\n"},
      {"format without argument",
       {"lost.txt", "--format"},
       "fdpreserve-explain: option '--format' requires an argument\n"},
      {"argument to --lost",
       {"--lost=yes", "lost.txt"},
       "fdpreserve-explain: option '--lost' doesn't allow an argument\n"},
      {"bad color",
       {"--color=sometimes", "lost.txt"},
       "fdpreserve-explain: invalid argument 'sometimes' for '--color'; valid arguments are 'auto', 'always' and "
       "'never'\n"},
  };
  for (const usage_case& c : cases) {
    const command_result run = run_in_data(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, c.err_start + "Try 'fdpreserve-explain --help' for more information.\n") << c.what;
  }
}

// A locale that is not installed leaves everything in C (setlocale fails
// whole): the command says so once on standard error, naming the locale,
// however many files it reads, and does the rest exactly as in C; a locale
// that is installed, or none named, gives no such line.
TEST(ExplainCommand, WarnsOnceOfALocaleThatIsNotInstalled) {
  struct locale_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* missing;  // the locale the warning names, or nullptr for none
  };
  // LC_ALL overrides the other variables, and LC_CTYPE overrides LANG for its own category. So the
  // rows with an installed LANG still expect the warning, and it must name the variable's value
  // that failed, xx_XX, and not C.UTF-8.
  const std::vector<locale_case> cases = {
      {"LC_ALL not installed", {{"LC_ALL", "xx_XX.UTF-8"}}, "xx_XX.UTF-8"},
      {"LANG not installed", {{"LANG", "xx_XX.UTF-8"}}, "xx_XX.UTF-8"},
      {"LC_ALL not installed over an installed LANG", {{"LANG", "C.UTF-8"}, {"LC_ALL", "xx_XX"}}, "xx_XX"},
      {"LC_CTYPE not installed beside an installed LANG", {{"LANG", "C.UTF-8"}, {"LC_CTYPE", "xx_XX"}}, "xx_XX"},
      {"LC_ALL C", {{"LC_ALL", "C"}}, nullptr},
      {"LANG C.UTF-8", {{"LANG", "C.UTF-8"}}, nullptr},
      {"no locale named", {}, nullptr},
  };
  const std::vector<std::string> files = {"preserving.txt", "lost.txt", "statuses.txt"};
  // The reference run. It reads three files, so a warning repeated for each file would make the
  // comparison below fail.
  const command_result in_c = run_in_data(files, {}, {{"LC_ALL", "C"}});
  for (const locale_case& c : cases) {
    const command_result run = run_in_data(files, {}, c.environment);
    std::string expected_err = in_c.err;
    if (c.missing != nullptr) {
      // The locale warning stands before the warnings about the files, which follow unchanged from
      // the run in C.
      expected_err = std::string("fdpreserve-explain: warning: the locale '") + c.missing +
                     "' is not installed (see 'locale -a'); messages stay in English\n" + in_c.err;
    }
    EXPECT_EQ(run.err, expected_err) << c.what;
    EXPECT_EQ(run.exit_code, in_c.exit_code) << c.what;
    // Standard output is compared with the run in C where the locale is missing, since that is
    // where the command must fall back to C. For the other rows the error stream and the exit
    // status are compared.
    if (c.missing != nullptr) {
      EXPECT_EQ(run.out, in_c.out) << c.what;
    }
  }
}

TEST(ExplainCommand, HelpAndVersionGoToStandardOutputWithStatus0) {
  // The missing file after --help must cause neither an error nor status 2: asking for help ends
  // the run before an operand is opened.
  const command_result help = run_in_data({"--help", "missing.txt"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: fdpreserve-explain [OPTION]... FILE...\n")) << help.out;
  for (const char* option :
       {"--quiet", "--silent", "--lost", "--format=FORMAT", "--color[=WHEN]", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const command_result version = run_in_data({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("fdpreserve-explain (fdpreserve) ")) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(ExplainCommand, ColorsAsGccDoesOnlyWhenAsked) {
  // The sequences are bold red (01;31) for the lost verdicts, bold magenta (01;35) for the word
  // warning and bold (01) for the file and line; ESC [m resets them. The searches take in the text
  // next to the reset, so they also check where the color stops.
  const command_result colored = run_in_data({"--color=always", "statuses.txt"});
  EXPECT_NE(colored.out.find("\033[01;31mlost\033[m: from C"), std::string::npos) << colored.out;
  EXPECT_NE(colored.out.find("\033[01;31mnot dependency-preserving\033[m"), std::string::npos);
  EXPECT_NE(colored.out.find("\033[01mstatuses.txt:8:\033[m"), std::string::npos);
  EXPECT_NE(colored.err.find("\033[01;35mwarning:\033[m"), std::string::npos) << colored.err;
  // Pipes are no terminal: auto and never print plain text, as without the option.
  for (const char* choice : {"--color=auto", "--color=never"}) {
    // TERM names a terminal that can show colors, so the plain output under auto comes from the
    // pipe and not from an unset TERM.
    const command_result plain = run_in_data({choice, "statuses.txt"}, {}, {{"LANG", "C"}, {"TERM", "xterm"}});
    EXPECT_EQ(plain.out, statuses_out) << choice;
    EXPECT_EQ(plain.err, statuses_err) << choice;
  }
}

TEST(ExplainCommand, JsonLinesOnePerFile) {
  const command_result run = run_in_data({"--format=json", "statuses.txt", "latin2.txt", "missing.txt"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, statuses_err + missing_err);
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  // Cuts the output at its line feeds and parses what lies between. After the last one, start is
  // the position just past it, which equals the size only if no text follows without a line feed.
  for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start)) {
    lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    start = end + 1;
  }
  EXPECT_EQ(start, run.out.size()) << "every object ends its line";
  // ASSERT, because the lines below index the vector and would read past its end if an object were
  // missing.
  ASSERT_EQ(lines.size(), 3U) << "one line for each file, the missing one too";
  EXPECT_EQ(lines[0]["file"], "statuses.txt");
  EXPECT_EQ(lines[0]["verdict"], "not-preserving");
  EXPECT_EQ(lines[0]["dependencies"][2]["steps"].dump(), R"([{"adds":["B"],"schema":2},{"adds":["A"],"schema":1}])");
  EXPECT_EQ(lines[0]["dependencies"][4]["reached"].dump(), R"(["C","A","B"])");
  EXPECT_EQ(lines[0]["warnings"][0]["kind"], "unheld-name");
  EXPECT_EQ(lines[1]["verdict"], "preserving");
  EXPECT_EQ(lines[1]["encoding"], "ISO-8859-2");
  // JSON text is UTF-8, so the names are converted even in the C locale of this run: the byte e1
  // of the ISO 8859-2 file becomes c3 a1.
  EXPECT_EQ(lines[1]["schemas"][0]["names"].dump(), "[\"Ir\xC3\xA1ny\xC3\xADt\xC3\xB3sz\xC3\xA1m\",\"V\xC3\xA1ros\"]");
  // An unreadable file still gets its object, with the error in place of a verdict, so a reader
  // can match lines to operands. The same message also goes to standard error.
  EXPECT_EQ(lines[2].dump(), R"({"error":"cannot read the input file: missing.txt: No such file or directory",)"
                             R"("file":"missing.txt"})");
}

// The names of an ISO 8859-2 file read right on a UTF-8 terminal, and stay
// as they are elsewhere.
TEST(ExplainCommand, Latin2NamesFollowTheLocale) {
  // The same file is read twice and only the locale differs. The byte e1 must be printed as c3 a1
  // under C.UTF-8 and as it stands under C.
  const command_result utf8 = run_in_data({"latin2.txt"}, {}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_NE(utf8.out.find("latin2.txt:4: Ir\xC3\xA1ny\xC3\xADt\xC3\xB3sz\xC3\xA1m->V\xC3\xA1ros: embedded"),
            std::string::npos)
      << utf8.out;
  const command_result c = run_in_data({"latin2.txt"}, {}, {{"LC_ALL", "C"}});
  EXPECT_NE(c.out.find("latin2.txt:4: Ir\xE1ny\xEDt\xF3sz\xE1m->V\xE1ros: embedded"), std::string::npos) << c.out;
}

// One pair of locale variables with the output expected for it. LC_ALL selects the locale and its
// encoding, LANGUAGE the catalog of messages.
struct language_case {
  const char* locale;    // LC_ALL
  const char* language;  // LANGUAGE, or nullptr
  std::string out;
  std::string err_start;  // the unreadable file's message up to the system's reason
};

// Both languages, with the locale forced as a user's shell sets it. Rows
// whose locale this system lacks are skipped with the reason; CI generates
// hu_HU.UTF-8 and hu_HU (ISO 8859-2) first (.ci/steps/25-locale.sh).
TEST(ExplainCommand, EnglishAndHungarian) {
  // The same report as lost_out in UTF-8. The Hungarian summary gives the total first and the lost
  // count second, 2 and then 1, where the English says 1 of 2, so a translation must be free to
  // reorder the two numbers.
  const std::string lost_hu_utf8 =
      "lost.txt:4: City,Street->Zip: elv\xC3\xA9sz: a bal oldalb\xC3\xB3l (City,Street) a s\xC3\xA9m\xC3\xA1k csak "
      "ezeket "
      "\xC3\xA9rik "
      "el: City,Street; hi\xC3\xA1nyzik: Zip\n"
      "lost.txt:5: Zip->City: egy s\xC3\xA9ma tartalmazza: 2. sor (City,Zip)\n"
      "lost.txt: nem f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91: 2 f\xC3\xBCgg\xC5\x91s\xC3\xA9gb\xC5\x91l 1 "
      "elv\xC3\xA9sz\n";
  // The same text in ISO 8859-2, where an accented letter is one byte: c5 91 above is f5 here.
  // Text and encoding must change together, since the command converts its messages to the
  // locale's character set.
  const std::string lost_hu_latin2 =
      "lost.txt:4: City,Street->Zip: elv\xE9sz: a bal oldalb\xF3l (City,Street) a s\xE9m\xE1k csak ezeket \xE9rik el: "
      "City,Street; "
      "hi\xE1nyzik: Zip\n"
      "lost.txt:5: Zip->City: egy s\xE9ma tartalmazza: 2. sor (City,Zip)\n"
      "lost.txt: nem f\xFCgg\xF5s\xE9g\xF5rz\xF5: 2 f\xFCgg\xF5s\xE9gb\xF5l 1 elv\xE9sz\n";
  const std::string files_en = "2 files: 0 dependency-preserving, 1 not dependency-preserving, 1 unreadable\n";
  const std::string files_hu_utf8 =
      "2 f\xC3\xA1jl: 0 f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91, 1 nem "
      "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91, 1 nem olvashat\xC3\xB3\n";
  const std::string files_hu_latin2 =
      "2 f\xE1jl: 0 f\xFCgg\xF5s\xE9g\xF5rz\xF5, 1 nem f\xFCgg\xF5s\xE9g\xF5rz\xF5, 1 nem olvashat\xF3\n";
  const std::string unreadable_en = "fdpreserve-explain: cannot read the input file: missing.txt: ";
  const std::string unreadable_hu_utf8 =
      "fdpreserve-explain: a bemeneti f\xC3\xA1jl nem olvashat\xC3\xB3: missing.txt: ";
  const std::string unreadable_hu_latin2 = "fdpreserve-explain: a bemeneti f\xE1jl nem olvashat\xF3: missing.txt: ";
  const std::vector<language_case> cases = {
      {"C", nullptr, lost_out + files_en, unreadable_en},
      // LANGUAGE does not apply in the C locale, as gettext's rules say
      {"C", "hu", lost_out + files_en, unreadable_en},
      {"hu_HU.UTF-8", nullptr, lost_hu_utf8 + files_hu_utf8, unreadable_hu_utf8},
      {"hu_HU.UTF-8", "hu", lost_hu_utf8 + files_hu_utf8, unreadable_hu_utf8},
      // no English catalog: the messages of the code
      {"hu_HU.UTF-8", "en", lost_out + files_en, unreadable_en},
      {"hu_HU", nullptr, lost_hu_latin2 + files_hu_latin2, unreadable_hu_latin2},
  };
  for (const language_case& c : cases) {
    // The check runs in the test's own process, where locale_available puts the old locale back.
    // It comes first because the command would fall back to English without the locale, and the
    // row would fail for a reason that is not the command's.
    if (!locale_available(c.locale)) {
      std::cout << "skipped: the locale " << c.locale << " is not generated on this system (locale-gen)\n";
      continue;
    }
    std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", c.locale}};
    // With a null language the variable stays unset, which is a different case from setting it:
    // the locale alone then picks the catalog.
    if (c.language != nullptr) environment.emplace_back("LANGUAGE", c.language);
    const command_result run = run_in_data({"lost.txt", "missing.txt"}, {}, environment);
    EXPECT_EQ(run.exit_code, 2) << c.locale;
    EXPECT_EQ(run.out, c.out) << c.locale << " " << (c.language ? c.language : "");
    // The reason after it is the C library's, in its own translation.
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << c.locale << ": " << run.err;
    // The first line feed must be the last byte, so the message is a single line whatever reason
    // the C library gives.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  // Stands after the loop so that the rows for the C locale are checked on systems without the
  // Hungarian one; the skip then reports that part of the table was not run.
  if (!locale_available("hu_HU.UTF-8")) GTEST_SKIP() << "hu_HU.UTF-8 is not generated here: run .ci/steps/25-locale.sh";
}

TEST(ExplainCommand, HungarianWarningsHelpAndErrors) {
  if (!locale_available("hu_HU.UTF-8")) GTEST_SKIP() << "hu_HU.UTF-8 is not generated here: run .ci/steps/25-locale.sh";
  const std::vector<std::pair<std::string, std::string>> hungarian = {{"LANG", "hu_HU.UTF-8"}};
  const command_result warned = run_in_data({"-"}, "A,B\n \nA->B\n\n", hungarian);
  EXPECT_EQ(warned.err,
            "<stdin>:1: figyelmeztet\xC3\xA9s: a tervben nincs f\xC3\xBCgg\xC5\x91s\xC3\xA9g: "
            "nincs mit elvesz\xC3\xADteni, ez\xC3\xA9rt a s\xC3\xA9m\xC3\xA1it\xC3\xB3l f\xC3\xBCggetlen\xC3\xBCl "
            "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91\n"
            "<stdin>:2: figyelmeztet\xC3\xA9s: ebben a sorban csak sz\xC3\xB3k\xC3\xB6z \xC3\xA9s tabul\xC3\xA1tor "
            "\xC3\xA1ll, ez\xC3\xA9rt nem z\xC3\xA1rja le a s\xC3\xA9m\xC3\xA1kat: a program egyetlen, "
            "sz\xC3\xB3k\xC3\xB6z\xC3\xB6kb\xC5\x91l \xC3\xA1ll\xC3\xB3 n\xC3\xA9v s\xC3\xA9m\xC3\xA1j\xC3\xA1nak "
            "olvassa, \xC3\xA9s az ut\xC3\xA1na k\xC3\xB6vetkez\xC5\x91 sorokat is s\xC3\xA9m\xC3\xA1nak; szakaszt "
            "csak az \xC3\xBCres sor z\xC3\xA1r le\n"
            "<stdin>:3: figyelmeztet\xC3\xA9s: ebben a s\xC3\xA9masorban \"->\" \xC3\xA1ll: a s\xC3\xA9m\xC3\xA1kat "
            "csak \xC3\xBCres sor z\xC3\xA1rja le, ez\xC3\xA9rt a program ezt \xC3\xA9s az ut\xC3\xA1na "
            "k\xC3\xB6vetkez\xC5\x91 sorokat is s\xC3\xA9m\xC3\xA1nak olvassa\n");
  EXPECT_EQ(warned.out,
            "<stdin>: f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91: 0 f\xC3\xBCgg\xC5\x91s\xC3\xA9gb\xC5\x91l 0 "
            "elv\xC3\xA9sz\n");
  const command_result help = run_in_data({"--help"}, {}, hungarian);
  EXPECT_TRUE(help.out.starts_with("Haszn\xC3\xA1lat: fdpreserve-explain [KAPCSOL\xC3\x93]... F\xC3\x81JL...\n"));
  const command_result usage = run_in_data({"--bogus"}, {}, hungarian);
  // The literal is split after \xA1 because the b that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(usage.err,
            "fdpreserve-explain: ismeretlen kapcsol\xC3\xB3: '--bogus'\n"
            "Tov\xC3\xA1"
            "bbi tudnival\xC3\xB3kat a 'fdpreserve-explain --help' parancs \xC3\xADr ki.\n");
}

// A derivation cites a dependency shown preserved before it: A->D goes
// through line 8's A->C instead of closing lines 1 and 2 again. Each
// language names the cited line, its dependency and the names it adds.
TEST(ExplainCommand, DerivationsCiteDependenciesShownPreserved) {
  const std::string chain = "A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nA->C\nA->D\n\n";
  const command_result text = run_in_data({"-"}, chain, {{"LC_ALL", "C"}});
  EXPECT_NE(text.out.find("<stdin>:8: A->C: preserved: line 1 (A,B) gives B; line 2 (B,C) gives C\n"
                          "<stdin>:9: A->D: preserved: line 8 (A->C), preserved, gives C; line 3 (C,D) gives D\n"),
            std::string::npos)
      << text.out;
  const command_result json = run_in_data({"--format=json", "-"}, chain, {{"LC_ALL", "C"}});
  // Searched in the raw output and not parsed, so the order of the keys counts here. A step names
  // either a dependency or a schema by its line, and the status derived is what the text form
  // calls preserved.
  EXPECT_NE(json.out.find(R"({"line":9,"left":["A"],"right":["D"],"status":"derived",)"
                          R"("steps":[{"dependency":8,"adds":["C"]},{"schema":3,"adds":["D"]}]})"),
            std::string::npos)
      << json.out;
  // The English and JSON checks above need no Hungarian locale, so they have already run when the
  // test is skipped here.
  if (!locale_available("hu_HU.UTF-8")) GTEST_SKIP() << "hu_HU.UTF-8 is not generated here: run .ci/steps/25-locale.sh";
  const command_result hungarian = run_in_data({"-"}, chain, {{"LANG", "hu_HU.UTF-8"}});
  EXPECT_NE(hungarian.out.find("<stdin>:9: A->D: megmarad: 8. sor (A->C), amely megmarad: ezt adja hozz\xC3\xA1: C; "
                               "3. sor (C,D): ezt adja hozz\xC3\xA1: D\n"),
            std::string::npos)
      << hungarian.out;
}

}  // namespace
}  // namespace fdp::testing
