// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_LINE_GRAMMAR_H
#define FDPRESERVE_INPUT_LINE_GRAMMAR_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/layered_names.h"
#include "model/relational_model.h"

namespace fdp {

// What one line did to its collection.
enum class line_effect {
  added,      // a new schema or record, appended
  duplicate,  // equal to one listed already: dropped
  too_large,  // a size limit would be passed (see name_table, list_store): nothing changed
};

// What the parsers keep from call to call of a run, so that no line
// allocates: the names of the lines being read with their hashes and ids,
// the names a dependency line assembles, the two sides of a record, and one
// mark per name id, which drops the repeats of a long line in one pass at a
// byte per name however long the line is. Only the parsers below use it.
struct line_scratch {
  struct token {
    const char* base;  // the line's bytes, or null for a name assembled in `pool`
    std::size_t begin;
    std::size_t length;
    unsigned side;  // 0: the schema, or a left side; 1: a right side
  };

  std::vector<token> tokens;
  std::vector<std::uint64_t> hashes;
  std::vector<name_id> ids;
  std::vector<std::size_t> line_ends;  // for each complete line pending, the token count at its end
  std::vector<std::uint64_t> line_hashes;
  std::string pool;  // the names of dependency lines, which may drop a dash of the line
  attribute_list sides[2];
  attribute_list line_sides[2];     // a pending record's sides, for its hash
  std::vector<std::uint8_t> marks;  // bit s set: the name is on side s of the line being kept
};

// The two line grammars of the input file. Neither rejects anything: every
// line is some schema or some dependency. Names are the bytes between the
// separators, spaces included; they are interned in `names`.
//
// Each function parses the non-empty `lines`, all of one section, in order,
// exactly as one line at a time would, and appends to `effects` what each
// line did, stopping after the first line whose effect is too_large. The
// names of many short lines are looked up together, so that their cache
// misses overlap; a long line is taken a few hundred names at a time.
//
// Decomposition lines: names separated by commas, as in "A,B". A comma
// always ends a name, even an empty one, so ",A" and "A,,B" hold the empty
// name; a comma at the end adds nothing. A schema is appended to `schemas`
// unless an equal set is listed already.
void parse_schema_lines(std::span<const std::string_view> lines, name_table& names, schema_list& schemas,
                        line_scratch& scratch, std::vector<line_effect>& effects);

// Dependency lines: left names, "->", right names, as in "A,B->C". A lone
// "-" is kept only when an ordinary byte follows it, a ">" not preceded by
// "-" is an ordinary byte, and every "->" ends a left-side name (so
// "A->B->C" is A,B->C). Without an arrow the names ended by commas form the
// left side and the last name the right side: "A,B" is A->B, "A" is ->A.
// A record is appended to `dependencies` unless an equal one is listed.
void parse_dependency_lines(std::span<const std::string_view> lines, name_table& names, dependency_list& dependencies,
                            line_scratch& scratch, std::vector<line_effect>& effects);

// The same against names known already (see layered_names): a name among
// them keeps its id.
void parse_dependency_lines(std::span<const std::string_view> lines, layered_names& names,
                            dependency_list& dependencies, line_scratch& scratch, std::vector<line_effect>& effects);

// One line of each grammar.
line_effect parse_schema_line(std::string_view line, name_table& names, schema_list& schemas, line_scratch& scratch);
line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies,
                                  line_scratch& scratch);

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_LINE_GRAMMAR_H
