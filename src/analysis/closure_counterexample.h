// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_CLOSURE_COUNTEREXAMPLE_H
#define FDPRESERVE_ANALYSIS_CLOSURE_COUNTEREXAMPLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/closure.h"
#include "model/relational_model.h"

namespace fdp {

// The counterexample of a lossy join when no schema's closure holds the
// union of the schemas, built without the chase: row s holds one value
// shared by every row in each column of the closure of its schema S_s (the
// distinguished value in a column of the union), and a value of its own in
// every other column.
//
// It is a counterexample. Each row is distinguished in its schema's columns,
// since S_s lies in its closure, so each schema's projection holds t0's
// projection, and no row is distinguished in every column of the union,
// since no closure holds it. Every dependency X->Y holds: two rows s and t
// that agree on X share its values, which only columns in both closures
// do, so X lies within both closures, and so does Y, where the two rows
// then share every value too. (The chase's own final tableau would do, but
// a chain of n schemas equates n^2 / 2 of its cells on the way; this one
// costs a closure per row, read when the row is written.)
//
// The rows are computed when read: the tableau keeps copies of the
// schemas and the dependencies, never the caller's.
class closure_counterexample {
 public:
  // `columns`: the tableau's names, the first `union_columns` of them the
  // union of the schemas.
  closure_counterexample(const schema_list& schemas, const dependency_list& dependencies, const attribute_list& columns,
                         std::size_t union_columns);
  closure_counterexample(const closure_counterexample&) = delete;
  closure_counterexample& operator=(const closure_counterexample&) = delete;

  // The values of row `row`, numbered as chase_tableau::read_row numbers
  // them: 0 a distinguished value, the shared value of a column beyond
  // the union numbered when first read, every other value a new number
  // from `next_number`.
  void read_row(std::uint32_t row, std::vector<std::uint32_t>& values, std::uint32_t& next_number);

 private:
  schema_list schemas_;
  dependency_list dependencies_;
  attribute_list columns_;
  std::size_t union_columns_;
  dependency_index index_;
  closure_state state_;
  std::vector<std::uint32_t> empty_left_;
  std::vector<std::uint32_t> shared_number_;  // by column beyond the union, 0 until read
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_CLOSURE_COUNTEREXAMPLE_H
