// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_LIST_OPERATIONS_H
#define FDPRESERVE_TESTS_SUPPORT_LIST_OPERATIONS_H

// Set operations and a record type that only tests need: the tool itself
// keeps its lists in collections and looks at records through views.

#include "model/relational_model.h"

namespace fdp {

// The names of `a` that `b` holds, each once, in the order of `a`.
inline attribute_list intersection(attribute_span a, attribute_span b) {
  attribute_list result;
  for (const name_id name : a) {
    if (contains(b, name) && !contains(result, name)) result.push_back(name);
  }
  return result;
}

// The names of `a` that `b` does not hold, in the order of `a`.
inline attribute_list difference(attribute_span a, attribute_span b) {
  attribute_list result;
  for (const name_id name : a) {
    if (!contains(b, name)) result.push_back(name);
  }
  return result;
}

// A functional dependency as a value, usable wherever a view is.
struct dependency {
  attribute_list left;
  attribute_list right;

  // NOLINTNEXTLINE(google-explicit-constructor): a record is usable wherever a view is.
  operator dependency_view() const { return {left, right}; }
};

}  // namespace fdp

#endif  // FDPRESERVE_TESTS_SUPPORT_LIST_OPERATIONS_H
