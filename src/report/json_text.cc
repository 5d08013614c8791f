// SPDX-License-Identifier: MIT
#include "report/json_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace fdp {

namespace {

// What each byte needs between a JSON string's quotes.
enum byte_kind : std::uint8_t {
  as_is,    // printable ASCII and 0x7F
  escaped,  // a quote, a backslash, a control byte
  high,     // part of a multi-byte UTF-8 sequence, or invalid there
};

constexpr std::array<std::uint8_t, 256> byte_kinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
    if (byte < 0x20 || byte == '"' || byte == '\\') {
      kinds[byte] = escaped;
    } else if (byte >= 0x80) {
      kinds[byte] = high;
    } else {
      kinds[byte] = as_is;
    }
  }
  return kinds;
}();

// The most bytes one byte of the text becomes: \u00xx.
constexpr std::size_t widest = 6;

// The UTF-8 sequence that starts at p[0], of the `left` bytes there: how
// many bytes it takes and whether it is well-formed. An ill-formed one
// takes its maximal subpart: the bytes up to the first that no
// well-formed sequence could have there, and at least the first.
struct utf8_unit {
  std::size_t length;
  bool valid;
};

utf8_unit unit_at(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range: overlong forms,
  unsigned char top = 0xBF;  // surrogates and past U+10FFFF left out
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) top = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) top = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= left || p[k] < low || p[k] > top) return {k, false};
    low = 0x80;
    top = 0xBF;
  }
  return {length, true};
}

char* write_escape(char* at, unsigned char byte) {
  static constexpr std::string_view hex = "0123456789abcdef";
  at[0] = '\\';
  switch (byte) {
    case '"':
    case '\\':
      at[1] = static_cast<char>(byte);
      return at + 2;
    case '\b':
      at[1] = 'b';
      return at + 2;
    case '\t':
      at[1] = 't';
      return at + 2;
    case '\n':
      at[1] = 'n';
      return at + 2;
    case '\f':
      at[1] = 'f';
      return at + 2;
    case '\r':
      at[1] = 'r';
      return at + 2;
    default:
      at[1] = 'u';
      at[2] = '0';
      at[3] = '0';
      at[4] = hex[byte >> 4U];
      at[5] = hex[byte & 0xFU];
      return at + widest;
  }
}

// Writes `text` as a JSON string at `at`, which has room for
// widest * text.size() + 2 bytes; returns the end.
char* write_string(char* at, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  *at++ = '"';
  std::size_t i = 0;
  while (i < size) {
    const std::size_t run = i;
    while (i < size && byte_kinds[bytes[i]] == as_is) ++i;
    if (i > run) std::memcpy(at, bytes + run, i - run);
    at += i - run;
    if (i == size) break;
    if (byte_kinds[bytes[i]] == escaped) {
      at = write_escape(at, bytes[i]);
      ++i;
      continue;
    }
    const utf8_unit unit = unit_at(bytes + i, size - i);
    if (unit.valid) {
      std::memcpy(at, bytes + i, unit.length);
      at += unit.length;
    } else {
      static constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
      std::memcpy(at, replacement.data(), replacement.size());
      at += replacement.size();
    }
    i += unit.length;
  }
  *at++ = '"';
  return at;
}

}  // namespace

bool is_plain_json_string(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    switch (byte_kinds[bytes[i]]) {
      case as_is:
        ++i;
        break;
      case escaped:
        return false;
      default: {
        const utf8_unit unit = unit_at(bytes + i, text.size() - i);
        if (!unit.valid) return false;
        i += unit.length;
      }
    }
  }
  return true;
}

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + widest * text.size() + 2);
  char* end = write_string(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

json_buffer::json_buffer(const sink& write, std::size_t piece_size) : write_(write), piece_size_(piece_size) {
  // A piece and what the last write may add past it before it goes.
  buffer_.resize(piece_size + piece_size / 4 + 64);
}

void json_buffer::string(std::string_view text) {
  char* at = room(widest * text.size() + 2);
  size_ = static_cast<std::size_t>(write_string(at, text) - buffer_.data());
}

void json_buffer::flush() {
  if (size_ == 0) return;
  write_(std::string_view(buffer_.data(), size_));
  size_ = 0;
}

void json_buffer::grow(std::size_t count) {
  // A name longer than a piece: the buffer grows to hold it, once.
  buffer_.resize(std::max(buffer_.size() * 2, size_ + count));
}

}  // namespace fdp
