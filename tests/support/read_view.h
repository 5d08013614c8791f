// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_READ_VIEW_H
#define FDPRESERVE_TESTS_SUPPORT_READ_VIEW_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "input/design_reader.h"

namespace fdp::testing {

// What a read gave, in plain values, so that two reads compare whole.
struct read_view {
  read_status status = read_status::more;
  std::size_t lines = 0;
  std::size_t consumed = 0;  // 0 where the read does not count its bytes
  // The text at index n belongs to name id n, so the ids in the lists below can be looked up here.
  std::vector<std::string> names;
  std::vector<std::vector<name_id>> schemas;
  std::vector<std::pair<std::vector<name_id>, std::vector<name_id>>> dependencies;
  std::vector<std::uint32_t> schema_lines;
  std::vector<std::uint32_t> dependency_lines;

  // Ids are compared as numbers, so two reads are equal only if they also numbered their names
  // alike. The byte count takes part too: a read that leaves it at 0 differs from one that counted
  // some.
  bool operator==(const read_view&) const = default;
};

// Failures show where two reads part.
inline void PrintTo(const read_view& v, std::ostream* out) {
  *out << "status " << static_cast<int>(v.status) << ", " << v.lines << " lines, " << v.consumed
       << " bytes consumed, names";
  for (const std::string& name : v.names) *out << " \"" << name << "\"";
  *out << "; schemas at lines";
  for (const std::uint32_t line : v.schema_lines) *out << " " << line;
  *out << " as";
  for (const auto& schema : v.schemas) {
    *out << " (";
    for (const name_id id : schema) *out << " " << id;
    *out << " )";
  }
  *out << "; dependencies at lines";
  for (const std::uint32_t line : v.dependency_lines) *out << " " << line;
  *out << " as";
  // A record with left ids 0 and 1 and right id 2 prints as ( 0 1 -> 2 ), and one with an empty
  // left side as ( -> 2 ).
  for (const auto& [left, right] : v.dependencies) {
    *out << " (";
    for (const name_id id : left) *out << " " << id;
    *out << " ->";
    for (const name_id id : right) *out << " " << id;
    *out << " )";
  }
}

inline read_view view_of(const design& d, read_status status, std::size_t lines, std::size_t consumed = 0) {
  // The values follow the order of the fields; the three empty ones are names, schemas and
  // dependencies, which the loops below fill.
  read_view v{status, lines, consumed, {}, {}, {}, d.schema_lines, d.dependency_lines};
  // Going through the ids in rising order is what makes each index equal its id.
  for (std::size_t n = 0; n < d.names.size(); ++n) v.names.emplace_back(d.names.text(static_cast<name_id>(n)));
  for (std::size_t s = 0; s < d.schemas.size(); ++s) v.schemas.emplace_back(d.schemas[s].begin(), d.schemas[s].end());
  for (std::size_t r = 0; r < d.dependencies.size(); ++r) {
    const dependency_view record = d.dependencies[r];
    v.dependencies.emplace_back(std::vector<name_id>(record.left.begin(), record.left.end()),
                                std::vector<name_id>(record.right.begin(), record.right.end()));
  }
  return v;
}

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_READ_VIEW_H
