// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_PARSE_LINE_H
#define FDPRESERVE_TESTS_SUPPORT_PARSE_LINE_H

// The line grammars called on one line at a time, each call with a scratch
// of its own, as tests write them.

#include <string_view>

#include "input/line_grammar.h"

namespace fdp {

inline line_effect parse_schema_line(std::string_view line, name_table& names, schema_list& schemas) {
  line_scratch scratch;
  return parse_schema_line(line, names, schemas, scratch);
}

inline line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies) {
  line_scratch scratch;
  return parse_dependency_line(line, names, dependencies, scratch);
}

}  // namespace fdp

#endif  // FDPRESERVE_TESTS_SUPPORT_PARSE_LINE_H
