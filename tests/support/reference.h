#ifndef FDPRESERVE_TESTS_SUPPORT_REFERENCE_H
#define FDPRESERVE_TESTS_SUPPORT_REFERENCE_H

// The textbook definitions, computed the slow and obvious way, for checking
// the fast inside of the tool on small inputs (name ids below 64).

#include <cstdint>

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

}  // namespace fdp::reference

#endif  // FDPRESERVE_TESTS_SUPPORT_REFERENCE_H
