// SPDX-License-Identifier: MIT
#include "report/encoding.h"

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace fdp {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence that starts at `i`, or 0 when none does
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t sequence_length(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = sequence_length(bytes, i);
    if (length == 0) {
      text += replacement;
      ++i;
    } else {
      text += bytes.substr(i, length);
      i += length;
    }
  }
  return text;
}

// iconv_open's failure is (iconv_t)-1: compared as a number, not made one.
bool opened(iconv_t descriptor) { return reinterpret_cast<std::intptr_t>(descriptor) != -1; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII runs are the common case: skip them a byte at a time cheaply.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = sequence_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string_view encoding_name(text_encoding encoding) {
  return encoding == text_encoding::utf8 ? "UTF-8" : "ISO-8859-2";
}

utf8_converter::utf8_converter(text_encoding from) : from_(from) {
  if (from_ == text_encoding::latin2) {
    iconv_t descriptor = ::iconv_open("UTF-8", "ISO-8859-2");
    if (opened(descriptor)) descriptor_ = descriptor;
  }
}

utf8_converter::~utf8_converter() {
  if (descriptor_ != nullptr) ::iconv_close(static_cast<iconv_t>(descriptor_));
}

std::string utf8_converter::convert(std::string_view text) {
  if (from_ == text_encoding::utf8) return is_valid_utf8(text) ? std::string(text) : replace_invalid_utf8(text);
  bool ascii = true;
  for (const char byte : text) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) return std::string(text);
  if (descriptor_ == nullptr) {
    std::string fallback;
    for (const char byte : text) {
      if (static_cast<unsigned char>(byte) < 0x80) {
        fallback += byte;
      } else {
        fallback += replacement;
      }
    }
    return fallback;
  }
  auto* descriptor = static_cast<iconv_t>(descriptor_);
  ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  // Every ISO 8859-2 character takes at most 3 bytes in UTF-8.
  std::string converted(text.size() * 3, '\0');
  std::string input(text);
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = converted.data();
  std::size_t out_left = converted.size();
  while (in_left > 0) {
    if (::iconv(descriptor, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      // No ISO 8859-2 byte is invalid, but an iconv that thinks otherwise
      // must not end the report: the byte becomes U+FFFD.
      if (out_left < replacement.size()) break;
      for (const char byte : replacement) {
        *out++ = byte;
        --out_left;
      }
      ++in;
      --in_left;
    }
  }
  converted.resize(converted.size() - out_left);
  return converted;
}

std::string as_utf8(std::string_view text) {
  utf8_converter converter(encoding_of(text));
  return converter.convert(text);
}

}  // namespace fdp
