// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_PROCESS_RUN_H
#define FDPRESERVE_TESTS_SUPPORT_PROCESS_RUN_H

// Runs a built command as a child process, as a user does: arguments, bytes
// on standard input, environment variables, a working directory; collects
// what the user sees: standard output, standard error and the exit code.
// Both commands' end-to-end tests run through here.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fdp::testing {

struct process_setup {
  std::string program;                                           // the binary's path
  std::string argv0;                                             // what the child sees as its name
  std::vector<std::string> args;                                 // after the name
  std::string input;                                             // standard input (empty: at its end at once)
  std::vector<std::string> unset;                                // variables cleared first
  std::vector<std::pair<std::string, std::string>> environment;  // then set
  std::string working_directory;                                 // empty: the test's own
  bool one_pipe = false;          // standard error into standard output's pipe, as `2>&1` does: all lands in `out`
  std::size_t address_space = 0;  // a bound on the child's address space in bytes (RLIMIT_AS); 0: none
};

struct process_result {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Feeds standard input while both outputs drain, so that no pipe fills up.
[[nodiscard]] process_result run_process(const process_setup& setup);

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

#endif  // FDPRESERVE_TESTS_SUPPORT_PROCESS_RUN_H
