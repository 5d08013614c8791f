// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_MEMORY_LINES_H
#define FDPRESERVE_INPUT_MEMORY_LINES_H

#include <cstddef>
#include <string_view>

#include "input/line_end.h"

namespace fdp {

// The lines of bytes held in memory, by the rules of line_end.h: the same
// lines a file of these bytes gives the command.
class memory_lines {
 public:
  explicit memory_lines(std::string_view bytes) : bytes_(bytes) {}

  // Points `line` at the next line and returns true; at the end of the
  // bytes returns false with `line` empty.
  bool next(std::string_view& line) {
    if (position_ >= bytes_.size()) {
      line = {};
      return false;
    }
    const std::size_t feed = bytes_.find('\n', position_);
    const std::size_t stop = feed == std::string_view::npos ? bytes_.size() : feed;
    line = line_text(bytes_.substr(position_, stop - position_));
    position_ = feed == std::string_view::npos ? bytes_.size() : feed + 1;
    return true;
  }

  // The bytes taken by the lines returned so far, their line ends included.
  [[nodiscard]] std::size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_MEMORY_LINES_H
