#ifndef FDPRESERVE_INPUT_LINE_GRAMMAR_H
#define FDPRESERVE_INPUT_LINE_GRAMMAR_H

#include <algorithm>
#include <cstddef>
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
// being read, and one mark per name id, so that a line's repeats are
// dropped in one pass, at a byte per name, however long the line is.
class line_scratch {
 public:
  // Adds a name of the line, `length` bytes at `begin` of `bytes`, for side
  // 0 (left, or the schema) or 1 (right). Every `window` names, and at
  // `flush`, the names gathered so far are interned together, and each
  // name's id and side go to `keep(id, side)` the first time the name
  // occurs on that side. False, with nothing kept past that point, when
  // the name table is full. `bytes` must hold the names until they are
  // interned: `add` returns with none pending when it has interned.
  template <typename Keep>
  bool add(std::string_view bytes, std::size_t begin, std::size_t length, unsigned side, name_table& names, Keep keep) {
    pending_[count_++] = {begin, length, side};
    return count_ < window ? true : flush(bytes, names, keep);
  }
  template <typename Keep>
  bool flush(std::string_view bytes, name_table& names, Keep keep);
  [[nodiscard]] bool none_pending() const { return count_ == 0; }

  // Names gathered in the dependency parser, which may drop a dash of the
  // line within a name, so that its names are not stretches of the line.
  std::string pool;

  // The two sides as `keep_in_sides` keeps them.
  [[nodiscard]] const attribute_list& side(unsigned s) const { return sides_[s]; }
  [[nodiscard]] std::size_t names() const { return sides_[0].size() + sides_[1].size(); }
  [[nodiscard]] auto keep_in_sides() {
    return [this](name_id id, unsigned side) { sides_[side].push_back(id); };
  }
  // Clears the marks of `ids` on `side`.
  void forget(attribute_span ids, unsigned side);
  // Forgets the line: its pending names, its sides and their marks.
  void clear();

 private:
  static constexpr std::size_t window = 16;  // names whose lookups overlap

  struct token {
    std::size_t begin;
    std::size_t length;
    unsigned side;
  };

  // Marks `id` on `side`; false when it was marked already.
  bool first_on(name_id id, unsigned side, std::size_t name_count);

  attribute_list sides_[2];
  std::vector<std::uint8_t> marks_;  // bit s set: the name is on side s
  token pending_[window] = {};
  std::uint64_t hashes_[window] = {};
  std::size_t count_ = 0;
};

template <typename Keep>
bool line_scratch::flush(std::string_view bytes, name_table& names, Keep keep) {
  const std::size_t count = count_;
  count_ = 0;
  const auto text = [&](std::size_t i) { return bytes.substr(pending_[i].begin, pending_[i].length); };
  for (std::size_t i = 0; i < count; ++i) {
    hashes_[i] = names.hash(text(i));
    names.prefetch_slot(hashes_[i]);
  }
  for (std::size_t i = 0; i < count; ++i) names.prefetch_offsets(hashes_[i]);
  for (std::size_t i = 0; i < count; ++i) names.prefetch_text(hashes_[i]);
  for (std::size_t i = 0; i < count; ++i) {
    if (names.full()) return false;
    const name_id id = names.intern_hashed(text(i), hashes_[i]);
    if (first_on(id, pending_[i].side, names.size())) keep(id, pending_[i].side);
  }
  return true;
}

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
