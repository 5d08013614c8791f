// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_WARNINGS_H
#define FDPRESERVE_INPUT_WARNINGS_H

// Input that reads differently than it looks. Every file is accepted as some
// design, so a slip (a blank that is not empty, a textbook `AB`, a byte-order
// mark) gives a confident verdict about something the user did not mean.
// These checks look at the raw bytes and at what the reader made of them and
// say where the two part ways. Pure: standard library only, no exceptions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/design_reader.h"

namespace fdp {

enum class warning_kind {
  byte_order_mark,        // the file starts with a UTF-8 byte-order mark: it is part of the first name
  carriage_return,        // a CR inside a line: CR alone (old Mac line ends) does not end a line
  blank_first_line,       // line 1 is empty: no schemas, the schemas are read as dependencies
  blank_schema_line,      // only blanks: it does not end the schemas, it is a schema of one name
  blank_dependency_line,  // only blanks: it does not end the dependencies
  arrow_in_schema,        // a schema line holds "->": the dependencies are read as schemas
  arrow_lookalike,        // "=>", "→" and the like are not arrows: the line has none (detail: the look-alike)
  joined_letters,         // a name of capitals like "AB" on a comma-free line (detail: the name, other: "A,B")
  spaced_name,            // a name that begins or ends with a blank (detail: the name)
  space_variant,          // a name equal to another but for surrounding blanks (detail, other: the two names)
  empty_name,             // an empty name, none of the causes below: a leading comma, two commas in a row
  comma_before_arrow,     // ",->": an empty name ends the left side
  arrow_at_start,         // "->" starts the line: the left side is the empty name, not empty
  trailing_comma,         // a line without "->" ends with a comma: every name is on the left (detail: the left)
  separator_in_name,      // "A B", "A;B", "A\tB": one name holding a separator (detail: it, other: "A,B")
  empty_right_side,       // a dependency with names on the left and none on the right: it always holds
  unheld_name,            // a name on some right side that no schema holds: no closing adds it (detail: the name)
  unheld_left_name,       // a name only on left sides that no schema holds: no closing starts from it (detail)
  text_after_end,         // text after the line that ended the dependencies (detail: that line's number)
  no_schemas,             // the design has no schema (line 1); not given after a blank first line, which says it
  no_dependencies,        // the design has no dependency (line 1): the verdict holds of an empty list
};

struct input_warning {
  warning_kind kind;
  std::size_t line;    // 1-based line number in the file
  std::string detail;  // the name or text the warning is about, as bytes of the file; may be empty
  std::string other;   // a second name or text, for the kinds that compare two; usually empty
};

// Every warning of one file, ordered by line (kinds in enum order within a
// line, but the two kinds of names that no schema holds in the order the
// names first stand). `read` must be read_design(bytes). No warning on a file that reads
// as it looks.
[[nodiscard]] std::vector<input_warning> find_warnings(std::string_view bytes, const read_result& read);

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_WARNINGS_H
