// SPDX-License-Identifier: MIT
#include "support/run_tool.h"

namespace fdp::testing {

// Starts the binary at the path FDPRESERVE_BINARY gives, with no input or changed settings, and
// hands back its results.
std::string tool_path() { return FDPRESERVE_BINARY; }

tool_run run_tool(const std::vector<std::string>& args, const std::string& program_name) {
  const process_result run = run_process({tool_path(), program_name, args, {}, {}, {}, {}});
  return {run.exit_code, run.out, run.err};
}

}  // namespace fdp::testing
