// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_PRESERVATION_H
#define FDPRESERVE_ANALYSIS_PRESERVATION_H

#include "analysis/tests_on_tasks.h"
#include "model/design.h"
#include "model/relational_model.h"

namespace fdp {

// Whether the decomposition `schemas` preserves `dependencies`: whether
// every dependency follows from the dependencies that hold within the
// single schemas. The projected dependencies are never computed. For X->Y,
// z starts as X and grows by closure(z ∩ R) ∩ R for each schema R, the
// closures taken under the whole list, until nothing more is added; X->Y is
// preserved exactly when Y lies within the final z.
[[nodiscard]] bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies);
// The same over lists it may use up: the names that no dependency holds
// are dropped from them in place, not from a copy.
[[nodiscard]] bool preserves_dependencies(schema_list&& schemas, dependency_list&& dependencies);
// The same over a design read, handed over whole: the verdict needs its two
// lists alone, so the names and the line numbers go before the analysis
// takes its own memory.
[[nodiscard]] bool preserves_dependencies(design&& read);
// The same, the tests spread over pieces of work as `how` says: the same
// verdict, in its time over several threads when the runner has them.
[[nodiscard]] bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies,
                                          const test_tasks& how);
[[nodiscard]] bool preserves_dependencies(design&& read, const test_tasks& how);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_PRESERVATION_H
