// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_JSON_TEXT_H
#define FDPRESERVE_REPORT_JSON_TEXT_H

// JSON text written straight into a buffer, for the report's streaming
// writer: a name costs a copy of its bytes, not a json value, a dump and a
// string. Strings come out as the JSON library dumps them (dump_report in
// report/design_report.h), so that a report written either way is the same
// bytes:
//
//   "  \  and the bytes 0x00-0x1F   escaped: \" \\ \b \t \n \f \r, the
//                                   others \u00xx (lower-case hex)
//   0x7F and valid UTF-8            as they are
//   invalid UTF-8                   each maximal subpart (the longest start
//                                   of a well-formed sequence, or one byte)
//                                   becomes U+FFFD, as bytes EF BF BD

#include <charconv>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace fdp {

// Whether `text` stands between the quotes as it is: valid UTF-8 without a
// quote, a backslash or a byte below 0x20.
[[nodiscard]] bool is_plain_json_string(std::string_view text);

// `text` as a JSON string, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

// JSON text gathered in one buffer and handed to a sink in order, a piece
// at a time: at each flush_if_full once `piece_size` bytes are gathered,
// so that a report of any size costs one buffer. Writes go through `room`,
// so that a name or a number is one copy with no check per byte; a string
// longer than the buffer grows it.
class json_buffer {
 public:
  using sink = std::function<void(std::string_view)>;

  json_buffer(const sink& write, std::size_t piece_size);
  json_buffer(const json_buffer&) = delete;
  json_buffer& operator=(const json_buffer&) = delete;

  // Raw JSON text: punctuation, keys, a value already in JSON.
  void text(std::string_view json) {
    if (json.empty()) return;
    std::memcpy(room(json.size()), json.data(), json.size());
    size_ += json.size();
  }
  void text(char json) {
    *room(1) = json;
    ++size_;
  }
  void number(std::size_t value) {
    char* at = room(max_digits);
    size_ += static_cast<std::size_t>(std::to_chars(at, at + max_digits, value).ptr - at);
  }
  // A string known to be plain (is_plain_json_string), between quotes.
  void plain_string(std::string_view text) {
    char* at = room(text.size() + 2);
    *at = '"';
    if (!text.empty()) std::memcpy(at + 1, text.data(), text.size());
    at[text.size() + 1] = '"';
    size_ += text.size() + 2;
  }
  // Any string, escaped as it needs.
  void string(std::string_view text);

  // Hands the text gathered so far to the sink once it is a piece's worth.
  void flush_if_full() {
    if (size_ >= piece_size_) flush();
  }
  // Hands over whatever is gathered.
  void flush();

 private:
  static constexpr std::size_t max_digits = 20;  // std::size_t in decimal

  // Where `count` more bytes may be written; size_ moves past them when
  // they are.
  char* room(std::size_t count) {
    if (buffer_.size() - size_ < count) grow(count);
    return buffer_.data() + size_;
  }
  void grow(std::size_t count);

  const sink& write_;
  std::size_t piece_size_;
  std::string buffer_;  // its size is the capacity; size_ bytes are text
  std::size_t size_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_JSON_TEXT_H
