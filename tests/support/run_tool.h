// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H
#define FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H

// Runs the built fdpreserve binary as a child process and collects what a
// user sees: standard output, standard error and the exit code.

#include <string>
#include <vector>

#include "support/process_run.h"

namespace fdp::testing {

struct tool_run {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs the tool with `args` after the program name, standard input at its
// end at once. `program_name` is what the child sees as argv[0].
tool_run run_tool(const std::vector<std::string>& args, const std::string& program_name = "fdpreserve");

// Path of the built binary.
std::string tool_path();

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H
