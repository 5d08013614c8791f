#ifndef FDPRESERVE_INPUT_LINE_GRAMMAR_H
#define FDPRESERVE_INPUT_LINE_GRAMMAR_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/relational_model.h"

namespace fdp {

// What one line did to its collection.
enum class line_effect {
  added,      // a new schema or record, appended
  duplicate,  // equal to one listed already: dropped
  too_large,  // a size limit would be passed (see name_table, list_store): nothing changed
};

// What the parsers keep from line to line of a run: the names of the line
// being read and one mark per name id, so that a line's repeats are dropped
// in one pass, at a byte per name, however long the line is.
class line_scratch {
 public:
  // Interns `text` and keeps it in `side` (0 or 1) unless that side holds it
  // already; false when the name table is full.
  bool take(std::string_view text, name_table& names, unsigned side);
  [[nodiscard]] const attribute_list& side(unsigned s) const { return sides_[s]; }
  [[nodiscard]] std::size_t names() const { return sides_[0].size() + sides_[1].size(); }

  // Marks `id` as seen in the line; false when it was seen already. For
  // lines whose names are kept elsewhere (a schema built in place).
  bool first_sight(name_id id, std::size_t name_count);
  // Clears the marks of `ids`, names marked by `first_sight`.
  void forget(attribute_span ids);

  // Forgets the line: the marks are cleared through the sides' names.
  void clear();

 private:
  attribute_list sides_[2];
  std::vector<std::uint8_t> marks_;  // bit s set: the name is in side s
};

// The two line grammars of the input file. Neither rejects anything: every
// line is some schema or some dependency. Names are the bytes between the
// separators, spaces included; they are interned in `names`.

// A decomposition line: names separated by commas, as in "A,B". A comma
// always ends a name, even an empty one, so ",A" and "A,,B" hold the empty
// name; a comma at the end adds nothing. The schema is appended to
// `schemas` unless an equal set is listed already.
line_effect parse_schema_line(std::string_view line, name_table& names, schema_list& schemas, line_scratch& scratch);

// A dependency line: left names, "->", right names, as in "A,B->C". A lone
// "-" is kept only when an ordinary byte follows it, a ">" not preceded by
// "-" is an ordinary byte, and every "->" ends a left-side name (so
// "A->B->C" is A,B->C). Without an arrow the names ended by commas form the
// left side and the last name the right side: "A,B" is A->B, "A" is ->A.
// The record is appended to `dependencies` unless an equal one is listed.
line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies,
                                  line_scratch& scratch);

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_LINE_GRAMMAR_H
