// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_INPUT_FILE_H
#define FDPRESERVE_IO_INPUT_FILE_H

#include <sys/stat.h>

#include <string>

namespace fdp {

// An input file opened for reading, or why it could not be: a directory is
// refused here (EISDIR), since reading one fails only on some systems.
struct opened_input {
  int fd = -1;  // the caller's to close; -1 on failure
  struct stat status {};
  int error = 0;  // errno of the failure, 0 when opened
};

[[nodiscard]] opened_input open_input(const std::string& name);

// A whole input in memory: the name "-" is standard input, which at a
// terminal ends at its second empty line (the end of the dependencies).
struct whole_file {
  std::string bytes;
  int error = 0;  // errno of the failure, 0 when read
};

[[nodiscard]] whole_file read_whole_file(const std::string& name);

}  // namespace fdp

#endif  // FDPRESERVE_IO_INPUT_FILE_H
