// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_RELEVANT_NAMES_H
#define FDPRESERVE_ANALYSIS_RELEVANT_NAMES_H

#include <cstddef>
#include <utility>
#include <vector>

#include "analysis/closure.h"
#include "input/task_runner.h"
#include "model/relational_model.h"

namespace fdp {

// The design seen through the names that some dependency holds. z starts
// as a left side and gains only what closures add, which are right-side
// names, so no other name of a schema is ever in z: dropping those names
// from every schema changes no verdict, no step and no reach. The analysis
// then keeps its per-name arrays for these names alone, which matters when
// schemas hold many names that no dependency mentions (one line of
// millions of attributes). The view is made only when it saves: when at
// most half of the names are relevant; else it is the design itself.
//
// Schemas keep their numbers (a schema left empty stays, and two that
// became equal both stay); records keep theirs, since renaming the
// relevant names one to one keeps them apart.
// How many of the names below `bound` some record holds (every name of
// the records lies below it), counted in `pieces` tasks of `run`: each
// piece of records marks its names in a bit set of its own, then each
// range of names counts those marked in any set. A byte a name, counted
// in order, was a cache miss a name on one thread over a million.
[[nodiscard]] std::size_t names_held(const dependency_list& dependencies, std::size_t bound, const task_runner& run,
                                     std::size_t pieces);

class relevant_design {
 public:
  relevant_design(const schema_list& schemas, const dependency_list& dependencies);
  // The same over lists the view takes over: it renames their names in
  // place, with no copy, so it is made whenever a quarter of the names or
  // more are left out. The lists take no more entries, and their indexes
  // are freed.
  relevant_design(schema_list&& schemas, dependency_list&& dependencies)
      : relevant_design(std::move(schemas), std::move(dependencies), fdp::name_bound(schemas, dependencies)) {}
  // The same when every name of the lists is known to lie below `bound`
  // (the size of the name table they were read with), so that the lists
  // need not be read for it. The view's arrays are `bound` names long.
  // With `run`, the names the records hold are counted in `pieces` tasks
  // of it (see names_held).
  relevant_design(schema_list&& schemas, dependency_list&& dependencies, std::size_t bound,
                  const task_runner* run = nullptr, std::size_t pieces = 1);

  [[nodiscard]] const schema_list& schemas() const { return compact_ || owned_ ? compact_schemas_ : *schemas_; }
  [[nodiscard]] const dependency_list& dependencies() const {
    return compact_ || owned_ ? compact_dependencies_ : *dependencies_;
  }
  // name_bound of the view's schemas and dependencies.
  [[nodiscard]] std::size_t name_bound() const { return bound_; }
  // Turns names of the view back into the design's.
  template <typename Names>
  void restore(Names& names) const {
    if (!compact_) return;
    for (name_id& name : names) name = original_[name];
  }

 private:
  const schema_list* schemas_ = nullptr;
  const dependency_list* dependencies_ = nullptr;
  std::size_t bound_ = 0;
  bool compact_ = false;
  bool owned_ = false;  // the compact lists are the design's own, renamed or not
  schema_list compact_schemas_;
  dependency_list compact_dependencies_;
  std::vector<name_id> original_;  // [view id]: the design's id
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_RELEVANT_NAMES_H
