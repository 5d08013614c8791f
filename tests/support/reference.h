// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_REFERENCE_H
#define FDPRESERVE_TESTS_SUPPORT_REFERENCE_H

// The textbook definitions, computed the slow and obvious way, for checking
// the fast inside of the tool on small inputs (name ids below 64).

#include <cstdint>
#include <vector>

#include "model/relational_model.h"

namespace fdp::reference {

using name_mask = std::uint64_t;

[[nodiscard]] name_mask mask_of(attribute_span names);

// The closure of `start` under `dependencies`: apply every dependency whose
// left side is present until nothing changes.
[[nodiscard]] name_mask closure(const dependency_list& dependencies, name_mask start);

// Preservation by the definition: project the closure of the dependencies
// onto each schema by closing every subset of it, unite the projections
// into G, and check that every X->Y follows from G.
[[nodiscard]] bool preserves(const schema_list& schemas, const dependency_list& dependencies);
// The same for each record on its own: [r] says whether record r follows
// from G.
[[nodiscard]] std::vector<bool> preserved_records(const schema_list& schemas, const dependency_list& dependencies);

// The final z of the iterative test for the left side `start`, done
// literally with masks: pass over the schemas, adding
// closure(z ∩ R) ∩ R, until a pass adds nothing.
[[nodiscard]] name_mask reached_by_passes(const schema_list& schemas, const dependency_list& dependencies,
                                          name_mask start);

// Preservation by the iterative test, done literally and for any number of
// names: for X->Y, z starts as X and passes over the schemas, adding
// closure(z ∩ R) ∩ R for each schema R, until a pass adds nothing; X->Y is
// preserved when Y lies within z. It agrees with `preserves` (checked on
// small designs) and serves where schemas are too wide to enumerate.
[[nodiscard]] bool preserves_by_passes(const schema_list& schemas, const dependency_list& dependencies);

// The textbook's trace of X->Y, with masks: result := X; pass after pass
// over the schemas in order, result |= closure(result & R) & R, noting
// each closing that adds something, until Y lies within the result (at
// once after the closing that brings it) or a pass adds nothing.
struct trace_step {
  std::size_t pass;    // 1 for the first
  std::size_t schema;  // index into the schema list
  name_mask adds;
};
struct trace_result {
  std::vector<trace_step> steps;
  std::size_t passes = 0;
  bool reached = false;
};
[[nodiscard]] trace_result textbook_trace(const schema_list& schemas, const dependency_list& dependencies,
                                          name_mask left, name_mask right);

}  // namespace fdp::reference

#endif  // FDPRESERVE_TESTS_SUPPORT_REFERENCE_H
