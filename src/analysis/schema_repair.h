// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_SCHEMA_REPAIR_H
#define FDPRESERVE_ANALYSIS_SCHEMA_REPAIR_H

#include <vector>

#include "model/relational_model.h"

namespace fdp {

// What to add to a design so that it preserves every dependency, and then
// whether its join is lossless.
struct repair_answer {
  // Schemas to add, each checked by the preservation test: with them the
  // design preserves every dependency, and it no longer does when any one
  // of them, or any one name of one of them, is left out. Empty when the
  // design preserves its dependencies already.
  std::vector<attribute_list> added;
  // Whether the design with `added` preserves every dependency, as the
  // test found it: a proposal is shown only then.
  bool preserving = false;
  // Whether the design with `added` has a lossless join (by the chase).
  bool lossless = false;
  // When it has not: a key of the union of its schemas (its closure holds
  // the union, no name can be left out), checked by the chase to make the
  // join lossless as one more schema. Empty when the union is empty.
  attribute_list key;
};

// Starts from each lost dependency's names, those with the same left side
// merged into one schema, and leaves out every schema, then every name,
// that the test shows is not needed.
[[nodiscard]] repair_answer propose_repair(const schema_list& schemas, const dependency_list& dependencies);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_SCHEMA_REPAIR_H
