// SPDX-License-Identifier: MIT
#include "report/terminal_text.h"

#include <cstdint>

namespace fdp {

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";         // \xNN, as C writes it
constexpr std::string_view code_point_digits = "0123456789ABCDEF";  // <U+NNNN>, as Unicode writes it
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Tab and carriage return get their C names; any other byte becomes two hex digits, high half
// first, so 0x1B gives \x1b and a line feed \x0a.
void append_byte_escape(std::string& out, unsigned char code) {
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\x";
      out += hex_digits[code >> 4U];
      out += hex_digits[code & 15U];
  }
}

// Writes exactly four digits, which is enough because the callers pass nothing above U+FEFF; a
// larger code would lose its upper digits. 0x85 gives <U+0085>.
void append_code_point(std::string& out, std::uint32_t code) {
  out += "<U+";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += code_point_digits[(code >> static_cast<unsigned>(shift)) & 15U];
  }
  out += '>';
}

// The character that starts at `at`, and its length in bytes; length 0
// when the bytes there are no valid UTF-8 character (overlong forms,
// surrogates and code points past U+10FFFF included).
struct decoded {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

// Needs `at` inside the text. Each continuation byte adds six bits: E2 80 AE goes from 0x2 to 0x80
// to 0x202E.
decoded decode_utf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0U) != 0x80U) return {};
    code = (code << 6U) | (next & 0x3FU);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below `least`, ED A0 80 to
  // the surrogate 0xD800, and F4 90 80 80 to 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// The C1 controls, then the bidirectional embeddings, overrides and isolates, which can reorder
// the text displayed around them. U+FEFF counts only on request.
bool is_hidden_control(std::uint32_t code, bool mark_by_name) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         (mark_by_name && code == 0xFEFF);
}

bool is_c0_or_delete(unsigned char code) { return code < 0x20 || code == 0x7F; }

}  // namespace

// Makes the same decisions as append_for_terminal but stops at the first hit, so a change to
// either one's conditions belongs in both.
bool needs_escape_for_terminal(std::string_view raw, terminal_rules rules) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto code = static_cast<unsigned char>(raw[i]);
    if (is_c0_or_delete(code)) return true;
    if (code < 0x80) continue;
    if (!rules.utf8) {
      if (code <= 0x9F) return true;
      if (rules.mark_by_name && raw.substr(i, byte_order_mark.size()) == byte_order_mark) return true;
      continue;
    }
    const decoded character = decode_utf8(raw, i);
    if (character.length == 0) {
      if (code <= 0x9F) return true;
      continue;
    }
    if (is_hidden_control(character.code, rules.mark_by_name)) return true;
    // The loop's own increment adds the last byte.
    i += character.length - 1;
  }
  return false;
}

// Copies unescaped bytes in runs: for a, tab, b it flushes "a", appends \t, moves plain_from to 2,
// and the final flush adds "b".
void append_for_terminal(std::string& out, std::string_view raw, terminal_rules rules) {
  std::size_t plain_from = 0;  // the bytes since then go out as they are
  const auto flush_plain = [&](std::size_t to) { out.append(raw.substr(plain_from, to - plain_from)); };
  for (std::size_t i = 0; i < raw.size();) {
    const auto code = static_cast<unsigned char>(raw[i]);
    if (is_c0_or_delete(code)) {
      flush_plain(i);
      append_byte_escape(out, code);
      plain_from = ++i;
      continue;
    }
    if (code < 0x80) {
      ++i;
      continue;
    }
    if (!rules.utf8) {
      // The mark's three bytes are all above 0x9F, so without this test they would pass through as
      // plain text.
      if (rules.mark_by_name && raw.substr(i, byte_order_mark.size()) == byte_order_mark) {
        flush_plain(i);
        append_code_point(out, 0xFEFF);
        i += byte_order_mark.size();
        plain_from = i;
      } else if (code <= 0x9F) {
        flush_plain(i);
        append_byte_escape(out, code);
        plain_from = ++i;
      } else {
        ++i;
      }
      continue;
    }
    const decoded character = decode_utf8(raw, i);
    if (character.length == 0) {
      if (code <= 0x9F) {
        flush_plain(i);
        append_byte_escape(out, code);
        plain_from = i + 1;
      }
      // Advances one byte only, so the rest of a broken sequence is judged afresh: in a trailing
      // E2 80, E2 stays as it is and 80 becomes \x80.
      ++i;
      continue;
    }
    if (is_hidden_control(character.code, rules.mark_by_name)) {
      flush_plain(i);
      append_code_point(out, character.code);
      plain_from = i + character.length;
    }
    i += character.length;
  }
  // Emits the run after the last escape, or the whole text if nothing was escaped.
  flush_plain(raw.size());
}

std::string shown_file_name(std::string_view name) {
  if (!needs_escape_for_terminal(name, {})) return std::string(name);
  std::string shown;
  append_for_terminal(shown, name, {});
  return shown;
}

}  // namespace fdp
