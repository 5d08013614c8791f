// SPDX-License-Identifier: MIT
#include "support/json_reference.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>

namespace fdp::reference {

namespace {

// Builds the expected JSON text by brute force. At each position the main loop tries pieces of one
// to four bytes, and a piece counts as a character only if it decodes, is a scalar value and
// encodes back to the same bytes. What passes is escaped or copied. Where nothing passes, a set
// holding the proper starts of valid encodings decides how many bytes one U+FFFD replaces. The
// encoder serves both the check and the set, and it does no range check of its own.
std::string encode(std::uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

bool is_scalar(std::uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// The code point of `bytes` read by the bit patterns alone, if they fit:
// a lead of the right length, then continuation bytes.
std::optional<std::uint32_t> decode(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  const std::size_t length = bytes.size();
  std::uint32_t code = 0;
  if (length == 1 && byte(0) < 0x80) return byte(0);
  if (length == 2 && (byte(0) & 0xE0) == 0xC0)
    code = byte(0) & 0x1F;
  else if (length == 3 && (byte(0) & 0xF0) == 0xE0)
    code = byte(0) & 0x0F;
  else if (length == 4 && (byte(0) & 0xF8) == 0xF0)
    code = byte(0) & 0x07;
  else
    return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  return code;
}

std::optional<std::uint32_t> well_formed(std::string_view bytes) {
  const std::optional<std::uint32_t> code = decode(bytes);
  // Both tests are needed. The bytes C0 80 decode to 0, which encodes as the single byte 00, so
  // the comparison rejects this overlong form. ED A0 80 decodes to the surrogate D800 and would
  // encode back to itself, so only the scalar test rejects it.
  if (!code || !is_scalar(*code) || encode(*code) != bytes) return std::nullopt;
  return code;
}

// Every proper start of the encoding of every scalar value.
const std::set<std::string>& proper_starts() {
  // Filled on the first call and kept, since it walks over more than a million code points.
  static const std::set<std::string> starts = [] {
    std::set<std::string> all;
    // Code points below 0x80 take one byte and so have no proper start.
    for (std::uint32_t code = 0x80; code <= 0x10FFFF; ++code) {
      if (!is_scalar(code)) continue;
      const std::string bytes = encode(code);
      for (std::size_t k = 1; k < bytes.size(); ++k) all.insert(bytes.substr(0, k));
    }
    return all;
  }();
  return starts;
}

void append_character(std::string& out, std::uint32_t code, std::string_view bytes) {
  switch (code) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case 0x08:
      out += "\\b";
      return;
    case 0x09:
      out += "\\t";
      return;
    case 0x0A:
      out += "\\n";
      return;
    case 0x0C:
      out += "\\f";
      return;
    case 0x0D:
      out += "\\r";
      return;
    default:
      break;
  }
  if (code < 0x20) {
    char escape[8];
    static_cast<void>(std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code)));
    out += escape;
    return;
  }
  out += bytes;
}

}  // namespace

std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool found = false;
    for (std::size_t length = 1; length <= 4 && i + length <= bytes.size() && !found; ++length) {
      if (const std::optional<std::uint32_t> code = well_formed(bytes.substr(i, length))) {
        append_character(out, *code, bytes.substr(i, length));
        i += length;
        found = true;
      }
    }
    if (found) continue;
    // One byte is consumed even if it starts nothing, so the loop always advances. For F0 9F 41,
    // the pair F0 9F is a known start but all three bytes are not, so one replacement covers two
    // bytes and 41 is then read as a character.
    std::size_t longest = 1;
    for (std::size_t length = 2; length <= 3 && i + length <= bytes.size(); ++length) {
      if (proper_starts().count(std::string(bytes.substr(i, length))) != 0) longest = length;
    }
    out += "\xEF\xBF\xBD";
    i += longest;
  }
  out += '"';
  return out;
}

}  // namespace fdp::reference
