// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_CHASE_STEP_H
#define FDPRESERVE_ANALYSIS_CHASE_STEP_H

#include <cstdint>

#include "model/attribute_list.h"

namespace fdp {

// One equating of the chase: `dependency` applied to two rows that agree on
// its left side made their values in `column` equal.
struct chase_step {
  std::uint32_t dependency;  // index into the dependency_list
  std::uint32_t first_row;   // rows are schemas: indexes into the schema_list
  std::uint32_t second_row;
  name_id column;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_CHASE_STEP_H
