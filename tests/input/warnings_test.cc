// SPDX-License-Identifier: MIT
// find_warnings on each shape of input that reads differently than it
// looks, and on inputs that read as they look and must stay silent.
#include "input/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/message_format.h"
#include "report/warning_text.h"

namespace fdp {
namespace {

// One warning a table entry demands, with all four fields compared. Entries are written by
// position, so the order of the fields is part of the tables' format: {joined_letters, 1, "AB",
// "A,B"} sets kind, line, detail and other in turn.
struct expected_warning {
  warning_kind kind;
  std::size_t line;
  // The defaults let an entry stop after the line. A field left out is still checked: it demands
  // an empty text, so a warning that carries an unexpected detail or suggestion fails the case.
  std::string detail = {};
  std::string other = {};
};

// One input with the complete list of its warnings, in the order find_warnings gives them. One
// warning too many fails the case just as a missing one does, and an empty list demands silence.
struct warning_case {
  const char* what;
  std::string input;
  std::vector<expected_warning> expected;
};

std::string shown(const std::vector<input_warning>& warnings) {
  std::string text;
  for (const input_warning& w : warnings) {
    text +=
        std::string(warning_kind_name(w.kind)) + "@" + std::to_string(w.line) + "[" + w.detail + "|" + w.other + "] ";
  }
  return text;
}

// The same text for the expected side. Both overloads must build it byte for byte alike, down to
// the space after each entry, or equal lists would compare as different.
std::string shown(const std::vector<expected_warning>& warnings) {
  std::string text;
  for (const expected_warning& w : warnings) {
    text +=
        std::string(warning_kind_name(w.kind)) + "@" + std::to_string(w.line) + "[" + w.detail + "|" + w.other + "] ";
  }
  return text;
}

using enum warning_kind;

// Every shape of the table in the command's manual page, and the others.
const std::vector<warning_case> shapes = {
    {"a line of one space between the sections",
     "A,B\n \nA->B\n\n",
     {{no_dependencies, 1}, {blank_schema_line, 2}, {arrow_in_schema, 3}}},
    {"a tab-only line among the dependencies", "A,B\n\nA->B\n\t\nB->A\n\n", {{blank_dependency_line, 4}}},
    {"a blank first line", "\nA,B\nA->B\n\nB->A\n\n", {{blank_first_line, 1}, {text_after_end, 5, "4"}}},
    {"textbook notation",
     "AB\nBC\n\nA->C\n\n",
     {{joined_letters, 1, "AB", "A,B"},
      {joined_letters, 2, "BC", "B,C"},
      {unheld_left_name, 4, "A"},
      {unheld_name, 4, "C"}}},
    {"textbook notation in a dependency",
     "A,B,C\n\nAB->C\n\n",
     {{joined_letters, 3, "AB", "A,B"}, {unheld_left_name, 3, "AB"}}},
    {"a byte-order mark",
     "\xEF\xBB\xBF"
     "A,B\n\nB->A\n\n",
     {{byte_order_mark, 1}, {unheld_name, 3, "A"}}},
    {"=> instead of an arrow", "A,B\n\nA=>B\n\n", {{arrow_lookalike, 3, "=>"}, {unheld_name, 3, "A=>B"}}},
    {"a Unicode arrow",
     "A,B\n\nA\xE2\x86\x92"
     "B\n\n",
     {{arrow_lookalike, 3, "\xE2\x86\x92"},
      {unheld_name, 3,
       "A\xE2\x86\x92"
       "B"}}},
    {"CR-only line ends", "A,B\rB,C\r\rA->C\r\r", {{carriage_return, 1}, {arrow_in_schema, 1}, {no_dependencies, 1}}},
    {"a CR inside a dependency", "A,B\n\nA->B\rB->A\n\n", {{carriage_return, 3}, {unheld_left_name, 3, "B\rB"}}},
    {"A -> B", "A,B\n\nA -> B\n\n", {{space_variant, 3, "A ", "A"}, {space_variant, 3, " B", "B"}}},
    {"spaces around names no other name shares", "X\n\n A -> B\n\n", {{spaced_name, 3, " A "}}},
    {"a left-side name that no schema holds",
     "Name,Street\nStreet,City\n\nStreet,Zip->City\n\n",
     {{unheld_left_name, 4, "Zip"}}},
    {"a right-side name that no schema holds, on a left side after",
     "A,B\n\nA->C\nA,C->B\n\n",
     {{unheld_name, 3, "C"}}},
    {"an empty file", "", {{no_schemas, 1}, {no_dependencies, 1}}},
    {"schemas and no dependency", "A,B\nB,C\n\n", {{no_dependencies, 1}}},
    {"a blank first line and nothing after it", "\n\n", {{blank_first_line, 1}, {no_dependencies, 1}}},
    {"text after the second section", "A,B\n\nA->B\n\n\nmore\n", {{text_after_end, 6, "4"}}},
    {"an empty name in a schema", "A,,B\n\nA->B\n\n", {{empty_name, 1}}},
    {"\"->\" at the start: the empty name on the left",
     "A\n\n->A\n\n",
     {{arrow_at_start, 3}, {unheld_left_name, 3, ""}}},
    {"a comma right before the arrow", "A,B,C\n\nA,B,->C\n\n", {{comma_before_arrow, 3}, {unheld_left_name, 3, ""}}},
    {"two commas in a row", "A,B,C\n\nA,,B->C\n\n", {{empty_name, 3}, {unheld_left_name, 3, ""}}},
    {"a trailing comma on a dependency line without an arrow: A,B->",
     "A,B,C\n\nA,B,\n\n",
     {{trailing_comma, 3, "A,B"}}},
    {"a trailing comma after an arrow adds nothing", "A,B\n\nA->B,\n\n", {}},
    {"names separated by spaces",
     "A B C\n\nA->B\n\n",
     {{separator_in_name, 1, "A B C", "A,B,C"}, {unheld_left_name, 3, "A"}, {unheld_name, 3, "B"}}},
    {"names separated by a semicolon",
     "A,B\n\nA;B->B\n\n",
     {{separator_in_name, 3, "A;B", "A,B"}, {unheld_left_name, 3, "A;B"}}},
    {"names separated by a tab",
     "A,B\n\nA->A\tB\n\n",
     {{separator_in_name, 3, "A\tB", "A,B"}, {unheld_name, 3, "A\tB"}}},
    {"a name of two words is left alone", "Street Name,City\n\nStreet Name->City\n\n", {}},
    {"letters run together among single letters",
     "a,b,c\n\nab->c\n\n",
     {{joined_letters, 3, "ab", "a,b"}, {unheld_left_name, 3, "ab"}}},
    {"a word among words is not letters run together", "abc,de\n\nabc->de\n\n", {}},
    {"an empty right side", "A,B\n\nA->\n\n", {{empty_right_side, 3}}},
    {"variants across sections: the first one is the reference",
     " A,B\n\nA->B\n\n",
     {{spaced_name, 1, " A"}, {space_variant, 3, "A", " A"}}},
};

// Runs the whole table even after a mismatch, since EXPECT_EQ does not stop the test; the text in
// `what` tells which shape failed.
TEST(InputWarnings, EachShapeGivesItsWarnings) {
  for (const warning_case& shape : shapes) {
    const read_result read = read_design(shape.input);
    // Takes the raw bytes beside what was read from them; both must come from the same input, or
    // the line numbers would not match.
    const std::vector<input_warning> found = find_warnings(shape.input, read);
    EXPECT_EQ(shown(found), shown(shape.expected)) << shape.what;
  }
}

// Inputs written as intended: the documented forms stay silent.
TEST(InputWarnings, InputThatReadsAsItLooksIsSilent) {
  // The hex escapes here need no split literal, because the letters after them (r, z, k) are not
  // hex digits. Before a letter from A to F the literal must be broken in two, as the table above
  // does after the byte-order mark.
  const std::vector<std::string> silent = {
      "A,B\nB,C\n\nA->B\nB->C\n\n",
      "A,B\r\nB,C\r\n\r\nA->B\r\nB->C\r\n\r\n",  // CR LF line ends
      "A,B\nB,C\n\nA,B\nB,C\n",                  // dependencies without an arrow, no final empty line
      "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n\n\n\n",  // trailing empty lines
      "SSN,Name\n\nSSN->Name\n\n",                                    // capitals with a repeated letter are a word
      "A,B,\n\nA->B\n\n",                                             // a comma at the end adds nothing
      "\xC1rv\xEDz,T\xFCk\xF6r\n\n\xC1rv\xEDz->T\xFCk\xF6r\n\n",      // ISO 8859-2 names
      "A-B,C\n\nA-B->C\n\n",                                          // a dash inside a name
  };
  for (const std::string& input : silent) {
    const read_result read = read_design(input);
    // No warnings flatten to "", while a single one leaves at least its "@" and brackets, so a
    // failure shows which warnings were given.
    EXPECT_EQ(shown(find_warnings(input, read)), "") << input;
  }
}

TEST(InputWarnings, EveryKindHasTextAndName) {
  // Counts on the kinds being numbered from 0 without gaps and on no_dependencies being the last.
  // A kind added after it would not be visited, so new ones belong before it.
  for (int k = 0; k <= static_cast<int>(warning_kind::no_dependencies); ++k) {
    const auto kind = static_cast<warning_kind>(k);
    // The number is printed on failure, as the kind's name may be the very thing that is missing.
    EXPECT_FALSE(std::string_view(warning_format(kind)).empty()) << k;
    EXPECT_FALSE(warning_kind_name(kind).empty()) << k;
  }
}

TEST(FillFormat, FillsInOrderByPositionAndKeepsEveryByte) {
  using namespace std::string_literals;
  EXPECT_EQ(fill_format("%s and %s", {"a", "b"}), "a and b");
  // Positions count from 1, so %2$s takes "b" although it comes first in the format.
  EXPECT_EQ(fill_format("%2$s before %1$s", {"a", "b"}), "b before a");
  // "%%" gives one percent sign and uses up no argument: "x" is still there for the %s.
  EXPECT_EQ(fill_format("100%% of %s", {"x"}), "100% of x");
  // The s suffix on both literals keeps the NUL and what follows it; as plain C strings they would
  // end at "a".
  EXPECT_EQ(fill_format("[%s]", {"a\0b"s}), "[a\0b]"s);
  EXPECT_EQ(fill_format("%s %s", {"only"}), "only ");  // a missing argument fills nothing
  // A %d is no placeholder here: it stays as written, and the argument goes unused.
  EXPECT_EQ(fill_format("%d stays", {"x"}), "%d stays");
}

}  // namespace
}  // namespace fdp
