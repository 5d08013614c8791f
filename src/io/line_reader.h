// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_LINE_READER_H
#define FDPRESERVE_IO_LINE_READER_H

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace fdp {

// Reads a file descriptor line by line, by the rules of input/line_end.h:
// a line is every byte up to the next line feed, however long, NUL bytes
// included, and a carriage return right before the line feed, or as the
// very last byte of the input, belongs to the line end. A last line without
// a line feed is a line.
//
// Reads block only when the buffered bytes hold no complete line, so a
// terminal or a pipe is echoed line by line as it is typed.
class line_reader {
 public:
  enum class status { line, end, error };

  explicit line_reader(int fd) : fd_(fd), buffer_(new char[initial_size]) {}

  // Fills the buffer before the first line is asked for, so a file that
  // opens but cannot be read is found before anything else is done.
  // Returns false on a read error (see `error`).
  bool prime();

  // Points `line` at the next line, valid until the next call. On `end`
  // and `error` the line is empty.
  status next(std::string_view& line);

  // Replaces `lines` with the next line and, up to `most` lines in all, the
  // lines after it that are read already: all valid until the next call.
  // Reads only for the first, so a terminal or a pipe is never waited on
  // while lines are at hand. On `end` and `error` `lines` is empty.
  status next_lines(std::vector<std::string_view>& lines, std::size_t most);

  // The bytes `lines` were read from, when they are the last lines handed
  // out (all of them, or the first of them) and each was ended by a lone
  // line feed: exactly each line followed by "\n", which the command
  // echoes in one copy instead of a line at a time. Empty otherwise (a
  // line ended by CR LF or by the end of the input, or a line not handed
  // out by the last call).
  [[nodiscard]] std::string_view echo_of(std::span<const std::string_view> lines) const;

  // The errno value of the read that failed; 0 while none has.
  [[nodiscard]] int error() const { return error_; }

 private:
  // Reads more bytes after those still buffered; false on end or error.
  bool fill();

  // A line longer than the buffer doubles it; once that line is consumed,
  // the buffer shrinks back, so one long line does not hold its memory for
  // the rest of the run. The bytes are never zeroed: only what is read is
  // touched.
  static constexpr std::size_t initial_size = std::size_t{64} * 1024;

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = initial_size;
  std::size_t begin_ = 0;  // first unconsumed byte
  std::size_t end_ = 0;    // one past the last buffered byte
  bool at_eof_ = false;
  int error_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_LINE_READER_H
