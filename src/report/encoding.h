// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_ENCODING_H
#define FDPRESERVE_REPORT_ENCODING_H

// Names are bytes; JSON strings are UTF-8. A file that is valid UTF-8 is
// taken as UTF-8, any other as ISO 8859-2: the encoding of the verdict and
// of Hungarian files from older editors, in which every byte is a character.

#include <string>
#include <string_view>

namespace fdp {

enum class text_encoding { utf8, latin2 };

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The encoding that `bytes` are read in.
[[nodiscard]] inline text_encoding encoding_of(std::string_view bytes) {
  return is_valid_utf8(bytes) ? text_encoding::utf8 : text_encoding::latin2;
}

[[nodiscard]] std::string_view encoding_name(text_encoding encoding);

// Converts text of one encoding to UTF-8, with iconv(3) for ISO 8859-2. The
// result is always valid UTF-8: should the conversion be missing on a
// system, each byte above 0x7F becomes U+FFFD, and invalid UTF-8 given as
// UTF-8 is replaced the same way. Holds an iconv descriptor: not copyable.
class utf8_converter {
 public:
  explicit utf8_converter(text_encoding from);
  utf8_converter(const utf8_converter&) = delete;
  utf8_converter& operator=(const utf8_converter&) = delete;
  utf8_converter(utf8_converter&&) = delete;
  utf8_converter& operator=(utf8_converter&&) = delete;
  ~utf8_converter();

  [[nodiscard]] std::string convert(std::string_view text);

 private:
  text_encoding from_;
  void* descriptor_ = nullptr;  // iconv_t, kept out of the header
};

// Any text to UTF-8, its encoding decided on the text itself (file names).
[[nodiscard]] std::string as_utf8(std::string_view text);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_ENCODING_H
