// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_CITATION_CYCLE_H
#define FDPRESERVE_TESTS_SUPPORT_CITATION_CYCLE_H

// The check, shared by the explanation tests and the explanation fuzzer,
// that derivations citing records shown preserved never lean on each other
// in a circle: the citations must be a proof, not a loop.

#include <string>
#include <vector>

#include "analysis/explanation.h"

namespace fdp::reference {

// A cycle among the citations of a design's answers, "" when there is
// none: a record citing itself, or citing one that cites it, and so on.
// A citation of a record outside `answers` is not followed.
[[nodiscard]] std::string citation_cycle(const std::vector<dependency_answer>& answers);

}  // namespace fdp::reference

#endif  // FDPRESERVE_TESTS_SUPPORT_CITATION_CYCLE_H
