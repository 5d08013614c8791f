// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_LINE_END_H
#define FDPRESERVE_INPUT_LINE_END_H

#include <string_view>

namespace fdp {

// A line is every byte up to the next line feed, NUL bytes included. One
// carriage return right before the line feed, or as the very last byte of
// the input, belongs to the line end, so that files saved with Windows line
// ends read like their Unix twins; any other carriage return is part of the
// line. `bytes` is the line without its line feed (or the input's last
// bytes); the result is the line's text.
[[nodiscard]] constexpr std::string_view line_text(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  return bytes;
}

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_LINE_END_H
