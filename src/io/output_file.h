// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_OUTPUT_FILE_H
#define FDPRESERVE_IO_OUTPUT_FILE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace fdp {

// Writes lines to a file descriptor. The first failure is kept: later
// writes do nothing and report it again.
//
// Line by line, each line goes to the kernel as soon as it is written, so
// that whoever watches the output (a terminal, a pipe, a FIFO) sees every
// line read so far. Buffered, lines gather into large writes, for an output
// that nobody can watch while the tool runs (a regular file); `flush` then
// hands everything over before a failure or the verdict is reported, so the
// file ends up holding the same bytes either way.
class output_file {
 public:
  enum class mode { line_by_line, buffered };

  output_file(int fd, mode how) : fd_(fd), buffered_(how == mode::buffered) {}

  // Writes `text` followed by a line feed. Returns false on failure.
  bool write_line(std::string_view text);
  // Writes `bytes` as they are (lines with their line feeds): a large run
  // goes out directly, never copied. Returns false on failure.
  bool write_bytes(std::string_view bytes);
  // Writes what is buffered. Returns false on failure.
  bool flush();

  // The errno value of the write that failed; 0 while none has.
  [[nodiscard]] int error() const { return error_; }

 private:
  // Writes the parts whole, resuming after short writes.
  bool write_all(std::string_view first, std::string_view second, std::string_view third);

  static constexpr std::size_t buffer_size = std::size_t{1} << 20;

  int fd_;
  bool buffered_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_OUTPUT_FILE_H
