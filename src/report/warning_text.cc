// SPDX-License-Identifier: MIT
#include "report/warning_text.h"

namespace fdp {

// Marks a string for the message catalog (xgettext -kN_) without translating
// it here: the command translates it where it prints it.
#define N_(text) text

// Gives each kind of warning two fixed texts: an English sentence for people and a short name. The
// sentence is also what warning_sentence passes to the catalog for translation, before it puts the
// warning's details in place of the %s marks. The two switches cover the same kinds and must be
// kept in step, since a kind without a case gets an empty text. Everything returned is a string
// literal, so callers may keep it without copying.
const char* warning_format(warning_kind kind) {
  switch (kind) {
    case warning_kind::byte_order_mark:
      return N_(
          "the file starts with a byte-order mark, which becomes part of the first name; save the file "
          "without it");
    case warning_kind::blank_first_line:
      return N_(
          "the first line is empty, so there are no schemas: the lines after it are read as dependencies, "
          "and the lines after the next empty line are not read");
    case warning_kind::blank_schema_line:
      return N_(
          "this line holds only blanks, so it does not end the schemas: it is a schema of one blank name, "
          "and the lines after it are schemas too; only an empty line ends a section");
    case warning_kind::blank_dependency_line:
      return N_(
          "this line holds only blanks, so it does not end the dependencies: it is a dependency of a blank "
          "name; only an empty line ends a section");
    case warning_kind::arrow_in_schema:
      return N_(
          "this schema line holds \"->\": the schemas end only at an empty line, so this line and the "
          "ones after it are read as schemas");
    // Without an arrow the commas alone divide the line: "A,B=>C" gives the names "A" and "B=>C",
    // so the left side is A and the right side is the single name "B=>C".
    case warning_kind::arrow_lookalike:
      return N_(
          "\"%s\" is not an arrow (only \"->\" is), so this line has none: its last name is the right "
          "side and the names before it the left side");
    case warning_kind::carriage_return:
      return N_(
          "this line holds a carriage return that does not end it: only a line feed ends a line, so "
          "files with CR line ends (old Mac files) read as one line");
    case warning_kind::joined_letters:
      // The first %s is the name as it was read, the second the spelling with commas, as in "AB"
      // and "A,B". Swapping them would advise the user to write what is already there.
      return N_(
          "names are separated by commas: \"%s\" is one name; if these are single attributes, write "
          "\"%s\"");
    case warning_kind::spaced_name:
      return N_(
          "the name \"%s\" begins or ends with a blank: blanks belong to names, so it is another name "
          "than the one without them");
    // Two names are shown here, not a name and a correction: " A" and "A", for instance, which
    // differ only in the blank.
    case warning_kind::space_variant:
      return N_(
          "the name \"%s\" differs from \"%s\" only by surrounding blanks: the program reads two "
          "different names");
    case warning_kind::empty_name:
      return N_(
          "this line holds an empty name: nothing stands between two of its separators (commas and "
          "\"->\"), or before the first");
    // "A,->B" has the left side "A" and "", because the comma separates A from an empty name that
    // ends at the arrow.
    case warning_kind::comma_before_arrow:
      return N_(
          "a comma right before \"->\" leaves an empty name at the end of the left side; write the names "
          "of the left side without it");
    // "->B" has one name on its left side, the empty one, while a line with just "B" has no left
    // side at all. The two give different answers, since no names to start from is not the same as
    // a name that is empty.
    case warning_kind::arrow_at_start:
      return N_(
          "the line starts with \"->\", so its left side is the empty name, not an empty left side; a "
          "dependency with an empty left side is written as its right side alone, without the arrow");
    // The format adds the arrow itself, so the detail must be the names without it: "A,B" is shown
    // as "A,B->".
    case warning_kind::trailing_comma:
      return N_(
          "this line has no \"->\" and ends with a comma, so it reads as \"%s->\": every name is on the "
          "left side and none on the right, so it always holds");
    case warning_kind::separator_in_name:
      return N_(
          "\"%s\" is one name: names are separated by commas only, not by spaces, tabs or semicolons; if "
          "these are separate attributes, write \"%s\"");
    case warning_kind::empty_right_side:
      return N_("this dependency has no name on its right side, so it always holds");
    case warning_kind::unheld_name:
      // The exception at the end is the trivial case: "X->X" holds although no schema has X,
      // because its right side lies within its left.
      return N_(
          "no schema holds the name \"%s\", so no schema's closing can add it: a dependency with it on its "
          "right side is lost unless it is on its left side too");
    case warning_kind::unheld_left_name:
      // With the left side A, X and no schema holding X, the closings have only A to work from, so
      // A alone must reach the right side.
      return N_(
          "no schema holds the name \"%s\", so no schema's closing starts from it: a dependency with it on "
          "its left side is preserved only if the rest of its left side reaches its right side");
    case warning_kind::no_schemas:
      return N_(
          "the design has no schema: no closing adds a name, so every dependency that is not trivial is "
          "lost");
    case warning_kind::no_dependencies:
      // This agrees with summary_sentence, which gives the preserving verdict for 0 lost of 0.
      return N_(
          "the design has no dependency: there is nothing to lose, so it is dependency-preserving whatever "
          "its schemas are");
    case warning_kind::text_after_end:
      // Here %s stands for a line number, not a name, so the detail has to carry it as text. It is
      // not the warning's own line, which is printed in front of the sentence.
      return N_("the dependencies ended at line %s: this text and the rest of the file are not read");
  }
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // without a case. A value that matches none ends here.
  return "";
}

// The names are the enumerators with hyphens for underscores, such as "spaced-name" for
// spaced_name. They are not marked with N_, so they stay out of the catalog and are the same in
// every language, unlike the sentences above.
std::string_view warning_kind_name(warning_kind kind) {
  switch (kind) {
    case warning_kind::byte_order_mark:
      return "byte-order-mark";
    case warning_kind::blank_first_line:
      return "blank-first-line";
    case warning_kind::blank_schema_line:
      return "blank-schema-line";
    case warning_kind::blank_dependency_line:
      return "blank-dependency-line";
    case warning_kind::arrow_in_schema:
      return "arrow-in-schema";
    case warning_kind::arrow_lookalike:
      return "arrow-lookalike";
    case warning_kind::carriage_return:
      return "carriage-return";
    case warning_kind::joined_letters:
      return "joined-letters";
    case warning_kind::spaced_name:
      return "spaced-name";
    case warning_kind::space_variant:
      return "space-variant";
    case warning_kind::empty_name:
      return "empty-name";
    case warning_kind::comma_before_arrow:
      return "comma-before-arrow";
    case warning_kind::arrow_at_start:
      return "arrow-at-start";
    case warning_kind::trailing_comma:
      return "trailing-comma";
    case warning_kind::separator_in_name:
      return "separator-in-name";
    case warning_kind::empty_right_side:
      return "empty-right-side";
    case warning_kind::unheld_name:
      return "unheld-name";
    case warning_kind::text_after_end:
      return "text-after-end";
    case warning_kind::unheld_left_name:
      return "unheld-left-name";
    case warning_kind::no_schemas:
      return "no-schemas";
    case warning_kind::no_dependencies:
      return "no-dependencies";
  }
  return "";
}

}  // namespace fdp
