// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_TERMINAL_TEXT_H
#define FDPRESERVE_REPORT_TERMINAL_TEXT_H

// Bytes from a file (a name, a line, a file's own name) made safe to show
// on a terminal: nothing in them can move the cursor, erase or recolour
// what is shown, start a new line, or reorder the characters around them.
// Everything else is passed as it is.

#include <string>
#include <string_view>

namespace fdp {

struct terminal_rules {
  // UTF-8 text: characters are decoded where the bytes are valid UTF-8,
  // and every other byte stands for itself. Otherwise every byte is a
  // character of ISO 8859-2 (or another single-byte code).
  bool utf8 = true;
  // The byte-order mark (EF BB BF) shown as <U+FEFF>: invisible, it would
  // make two different names look alike.
  bool mark_by_name = true;
};

// Appends `raw` to `out` with its controls escaped:
// - C0 controls and DEL as \xNN (tab and carriage return as \t and \r);
// - in UTF-8 text, the C1 controls (U+0080 to U+009F) and the bidirectional
//   embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
//   as <U+NNNN>, and a byte 0x80 to 0x9F that is no part of a character
//   as \xNN;
// - in single-byte text, the bytes 0x80 to 0x9F (the C1 controls) as \xNN.
void append_for_terminal(std::string& out, std::string_view raw, terminal_rules rules);

// Whether append_for_terminal would change `raw`: most names need nothing.
[[nodiscard]] bool needs_escape_for_terminal(std::string_view raw, terminal_rules rules);

// A file's name as messages show it: UTF-8 where it is, controls escaped.
[[nodiscard]] std::string shown_file_name(std::string_view name);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_TERMINAL_TEXT_H
