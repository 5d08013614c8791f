// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_DESIGN_H
#define FDPRESERVE_MODEL_DESIGN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/dependency_list.h"
#include "model/hash.h"
#include "model/name_table.h"
#include "model/schema_list.h"

namespace fdp {

// An input file as the tool reads it: its names, its decomposition, its
// dependencies, and where each kept entry stands in the input, so that an
// explanation can point at the line.
struct design {
  design() = default;
  explicit design(hash_key key) : names(key), schemas(key), dependencies(key) {}

  name_table names;
  schema_list schemas;
  dependency_list dependencies;
  std::vector<std::uint32_t> schema_lines;      // [s]: 1-based line where schema s first stands
  std::vector<std::uint32_t> dependency_lines;  // [r]: 1-based line of record r

  // The line of schema s, or of record r; 0 where the design kept no lines.
  [[nodiscard]] std::uint32_t schema_line(std::size_t s) const { return line_in(schema_lines, s); }
  [[nodiscard]] std::uint32_t dependency_line(std::size_t r) const { return line_in(dependency_lines, r); }

 private:
  static std::uint32_t line_in(const std::vector<std::uint32_t>& lines, std::size_t index) {
    return index < lines.size() ? lines[index] : 0;
  }
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DESIGN_H
