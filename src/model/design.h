// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_DESIGN_H
#define FDPRESERVE_MODEL_DESIGN_H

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
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DESIGN_H
