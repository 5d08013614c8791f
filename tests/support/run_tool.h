// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H
#define FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H

// Runs the built fdpreserve binary as a child process and collects what a
// user sees: standard output, standard error and the exit code.

#include <string>
#include <vector>

namespace fdp::testing {

struct tool_run {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs the tool with `args` after the program name, standard input from
// /dev/null. `program_name` is what the child sees as argv[0].
tool_run run_tool(const std::vector<std::string>& args, const std::string& program_name = "fdpreserve");

// Path of the built binary.
std::string tool_path();

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes out of scope.
class scratch_dir {
 public:
  scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  ~scratch_dir();
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_RUN_TOOL_H
