// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_DEPENDENCY_H
#define FDPRESERVE_MODEL_DEPENDENCY_H

#include <string>

#include "model/attribute_list.h"
#include "model/name_table.h"

namespace fdp {

// A look at the two sides of a functional dependency left -> right, owned
// by a `dependency_list` or by the caller. Each side holds a name at most
// once; either side may be empty.
struct dependency_view {
  attribute_span left;
  attribute_span right;
};

// Equal sides as sets, with equal side lengths.
[[nodiscard]] bool same_dependency(dependency_view x, dependency_view y);

// The text form "A,B->C": the left names joined by commas, "->", the right
// names joined by commas. It follows list order, so two equal records that
// list their names differently have different texts, and the empty name
// leaves no trace (->A is both an empty left side and a left side holding
// only the empty name).
[[nodiscard]] std::string dependency_text(dependency_view record, const name_table& names);

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DEPENDENCY_H
