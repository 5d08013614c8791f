#ifndef FDPRESERVE_DRIVER_OUTPUT_FILE_H
#define FDPRESERVE_DRIVER_OUTPUT_FILE_H

#include <string_view>

namespace fdp {

// Writes lines to a file descriptor. Each line goes to the kernel as soon as
// it is written (one writev for the text and its line feed), so the output
// file always holds every line read so far. The first failure is kept:
// later writes do nothing and report it again.
class output_file {
 public:
  explicit output_file(int fd) : fd_(fd) {}

  // Writes `text` followed by a line feed. Returns false on failure (errno
  // is set to the failure's cause).
  bool write_line(std::string_view text);

  // Closes the descriptor; a failed close (a delayed write error) is a
  // failure like any other. Returns false on failure, with errno set.
  bool close();

 private:
  bool fail(int error);

  int fd_;
  int error_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_DRIVER_OUTPUT_FILE_H
