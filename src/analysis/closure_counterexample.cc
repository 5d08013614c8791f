// SPDX-License-Identifier: MIT
#include "analysis/closure_counterexample.h"

#include <algorithm>

namespace fdp {

namespace {

// Computes each row on demand by closing its schema, then numbering the columns. One closure state
// serves every read, while shared numbers persist between reads, so rows fit together only under
// one running next_number.
std::size_t bound_of(const schema_list& schemas, const dependency_list& dependencies, const attribute_list& columns) {
  std::size_t bound = name_bound(schemas, dependencies);
  for (const name_id name : columns) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
  return bound;
}

}  // namespace

// The index points to its list, so it takes the member copy, declared before it.
closure_counterexample::closure_counterexample(const schema_list& schemas, const dependency_list& dependencies,
                                               const attribute_list& columns, std::size_t union_columns)
    : schemas_(schemas),
      dependencies_(dependencies),
      columns_(columns),
      union_columns_(union_columns),
      index_(dependencies_, bound_of(schemas, dependencies, columns)),
      state_(index_),
      shared_number_(columns.size(), 0) {
  // No name starts these, so counting never queues them; read_row must.
  for (std::uint32_t d = 0; d < dependencies_.size(); ++d) {
    if (dependencies_[d].left.empty()) empty_left_.push_back(d);
  }
}

void closure_counterexample::read_row(std::uint32_t row, std::vector<std::uint32_t>& values,
                                      std::uint32_t& next_number) {
  state_.clear();
  for (const name_id name : schemas_[row]) state_.add(name, true);
  for (const std::uint32_t d : empty_left_) state_.queue(d);
  state_.run([](name_id) { return false; });
  values.assign(columns_.size(), 0);
  // With two union columns of three and next_number 1, a closure holding columns 0 and 2 gives 0,
  // 1, 2.
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (!state_.is_present(columns_[column])) {
      values[column] = next_number++;
    } else if (column >= union_columns_) {
      // Zero means unnumbered, so next_number must start above 0.
      if (shared_number_[column] == 0) shared_number_[column] = next_number++;
      values[column] = shared_number_[column];
    }
  }
}

}  // namespace fdp
