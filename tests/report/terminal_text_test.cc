// SPDX-License-Identifier: MIT
// What a terminal is shown of raw bytes: every control escaped, everything
// else as it is, in UTF-8 and in single-byte text.
#include "report/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fdp {
namespace {

// Feeds raw bytes through the terminal escaping and compares what comes out with the expected
// text. Each table row pairs bytes and rules with their shown form, and one loop holds both the
// escaping function and the predicate that announces an escape to that row. The second test passes
// whole file names, for which the caller gives no rules.
struct shown_case {
  const char* what;
  std::string raw;
  terminal_rules rules;
  std::string shown;
};

TEST(terminal_text, escapes_every_control_and_nothing_else) {
  const terminal_rules utf8{};
  // The first flag leaves a byte-order mark in place; the second takes bytes one by one, though
  // the mark's three bytes are still shown by name.
  const terminal_rules single_byte{false, true};
  const std::vector<shown_case> cases = {
      {"plain ASCII", "City,Zip", utf8, "City,Zip"},
      {"Hungarian letters in UTF-8", "\xc3\xa1rv\xc3\xadzt\xc5\x91r\xc5\x91", utf8,
       "\xc3\xa1rv\xc3\xadzt\xc5\x91r\xc5\x91"},
      {"C0 controls, tab, CR and DEL", std::string("a\x1b[2K\r\t\n\x7f", 9) + std::string(1, '\0'), utf8,
       "a\\x1b[2K\\r\\t\\x0a\\x7f\\x00"},
      {"a C1 control in UTF-8",
       "x\xc2\x9b"
       "2J",
       utf8, "x<U+009B>2J"},
      {"the bidirectional overrides and isolates", "\xe2\x80\xaa\xe2\x80\xae|\xe2\x81\xa6\xe2\x81\xa9", utf8,
       "<U+202A><U+202E>|<U+2066><U+2069>"},
      {"marks that are not overrides stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa", utf8,
       "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa"},
      {"the byte-order mark by name",
       "\xef\xbb\xbf"
       "A",
       utf8, "<U+FEFF>A"},
      {"the byte-order mark left when asked",
       "\xef\xbb\xbf"
       "A",
       terminal_rules{true, false},
       "\xef\xbb\xbf"
       "A"},
      {"a stray C1 byte in UTF-8 text",
       "A\x9b"
       "B\xf5",
       utf8, "A\\x9bB\xf5"},
      {"an overlong form is no character", "\xc0\x9b\xe0\x80\x9b", utf8, "\xc0\\x9b\xe0\\x80\\x9b"},
      {"a sequence cut short at the end", "A\xe2\x80", utf8, "A\xe2\\x80"},
      {"ISO 8859-2 letters pass, its C1 bytes do not", "\xf5rz\x85\x9f\xa0", single_byte, "\xf5rz\\x85\\x9f\xa0"},
      {"a UTF-8 C1 pair read as single bytes", "\xc2\x9b", single_byte, "\xc2\\x9b"},
      {"the mark's bytes in single-byte text", "\xef\xbb\xbfZ", single_byte, "<U+FEFF>Z"},
  };
  for (const shown_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a non-empty string shows that the text is appended and does not replace what
    // was there.
    std::string out = "[";
    append_for_terminal(out, c.raw, c.rules);
    EXPECT_EQ(out, "[" + c.shown);
    // The predicate must be true just where shown and raw differ, so the table needs no column for
    // it.
    EXPECT_EQ(needs_escape_for_terminal(c.raw, c.rules), c.shown != c.raw);
  }
}

TEST(terminal_text, file_names_are_shown_as_utf8_where_they_are) {
  EXPECT_EQ(shown_file_name("s28.txt"), "s28.txt");
  EXPECT_EQ(shown_file_name("h\xc3\xa1zi\n.txt"), "h\xc3\xa1zi\\x0a.txt");
  // E1 before "r" is not valid UTF-8, yet it passes unchanged while 9B is escaped.
  EXPECT_EQ(shown_file_name("\xe1rv\x9b.txt"), "\xe1rv\\x9b.txt");
}

}  // namespace
}  // namespace fdp
