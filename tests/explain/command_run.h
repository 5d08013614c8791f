// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_EXPLAIN_COMMAND_RUN_H
#define FDPRESERVE_TESTS_EXPLAIN_COMMAND_RUN_H

// Runs the built fdpreserve-explain as a user does: arguments, bytes on
// standard input, the locale variables set, and what it prints collected.

#include <string>
#include <utility>
#include <vector>

#include "support/process_run.h"

namespace fdp::testing {

struct command_result {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct command_setup {
  std::vector<std::string> args;                                 // after the program name
  std::string input;                                             // standard input
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of a clean locale
  std::string working_directory;                                 // empty: the test's own
};

// What the run differs in, for the few tests that ask.
struct run_mode {
  std::string program;    // the binary to run; empty: the built fdpreserve-explain
  bool one_pipe = false;  // standard error into standard output's pipe, as `2>&1` does: all lands in `out`
};

// LANG, LC_ALL, LANGUAGE and TERM are cleared before `environment` applies,
// so each case says which language it wants.
[[nodiscard]] command_result run_explain(const command_setup& setup, const run_mode& mode = {});

[[nodiscard]] std::string explain_path();

// A fresh directory, removed with its files when the object goes.
struct scratch_dir_explain {
  scratch_dir_explain();

 private:
  scratch_dir dir_;  // made first, so that `path` can name it

 public:
  std::string path;
};

void write_bytes(const std::string& path, const std::string& bytes);

// Whether the C library can switch to `locale` (LC_ALL=locale).
[[nodiscard]] bool locale_available(const char* locale);

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_EXPLAIN_COMMAND_RUN_H
