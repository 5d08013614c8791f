#ifndef FDPRESERVE_DRIVER_INPUT_PARSER_H
#define FDPRESERVE_DRIVER_INPUT_PARSER_H

#include <string_view>

#include "model/relational_model.h"

namespace fdp {

// The two line grammars of the input file. Neither rejects anything: every
// line is some schema or some dependency. Names are the bytes between the
// separators, spaces included; they are interned in `names`.

// A decomposition line: names separated by commas, as in "A,B". A comma
// always ends a name, even an empty one, so ",A" and "A,,B" hold the empty
// name; a comma at the end adds nothing. The schema is appended to
// `schemas` unless an equal set is listed already.
void parse_schema_line(std::string_view line, name_table& names, schema_list& schemas);

// A dependency line: left names, "->", right names, as in "A,B->C". A lone
// "-" is kept only when an ordinary byte follows it, a ">" not preceded by
// "-" is an ordinary byte, and every "->" ends a left-side name (so
// "A->B->C" is A,B->C). Without an arrow the names ended by commas form the
// left side and the last name the right side: "A,B" is A->B, "A" is ->A.
// The record is appended to `dependencies` unless an equal one is listed.
void parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies);

}  // namespace fdp

#endif  // FDPRESERVE_DRIVER_INPUT_PARSER_H
