// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_LOSSLESS_JOIN_H
#define FDPRESERVE_ANALYSIS_LOSSLESS_JOIN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/cell_table.h"
#include "analysis/chase_step.h"
#include "analysis/closure_counterexample.h"
#include "model/relational_model.h"

namespace fdp {

struct lossless_answer;

// The tableau as the chase left it. It has a column per name of the union
// of the schemas, then one per name that only the dependencies hold (fresh
// in every row, so that what follows through such a name is used), and a
// row per schema: at first the distinguished value in that schema's
// columns, a fresh one elsewhere. Values are the classes of a union–find
// over the cells that the chase equated; a cell it never touched keeps a
// value of its own, which costs nothing. When no schema's closure holds the
// union, the rows are instead those of closure_counterexample, a tableau
// of the same shape that is a counterexample too, read row by row.
class chase_tableau {
 public:
  [[nodiscard]] const attribute_list& columns() const { return columns_; }
  // How many columns belong to the union of the schemas (the first ones).
  [[nodiscard]] std::size_t union_columns() const { return union_columns_; }
  [[nodiscard]] std::size_t rows() const { return rows_; }

  // The values of row `row`, a number per column: 0 the column's
  // distinguished value, k > 0 the k-th fresh value read so far. Read the
  // rows in order and the fresh values are numbered row by row.
  void read_row(std::uint32_t row, std::vector<std::uint32_t>& values);

 private:
  friend class chase_run;
  friend lossless_answer chase_lossless(const schema_list& schemas, const dependency_list& dependencies);
  static constexpr std::uint32_t none = 0xFFFFFFFFU;
  [[nodiscard]] static std::uint64_t cell_key(std::uint32_t row, std::uint32_t column) {
    return (std::uint64_t{row} << 32) | column;
  }
  [[nodiscard]] std::uint32_t element_at(std::uint32_t row, std::uint32_t column) const {
    return cells_.find(cell_key(row, column));
  }
  [[nodiscard]] std::uint32_t find(std::uint32_t element) const {
    while (parent_[element] != element) element = parent_[element];
    return element;
  }

  attribute_list columns_;
  std::size_t union_columns_ = 0;
  std::size_t rows_ = 0;
  // The cells that hold a shared value, by cell_key, each an element of the
  // union–find: a schema's own cells, in their column's distinguished
  // class (whose distinguished value is element c for column c), and each
  // fresh cell the chase equated.
  cell_table cells_;
  std::vector<std::uint32_t> parent_;        // union–find, by element
  std::vector<std::uint8_t> distinguished_;  // by root: the class holds its column's distinguished value
  std::unordered_map<std::uint32_t, std::uint32_t> numbers_;  // read_row's numbering, by root
  std::uint32_t next_number_ = 1;
  std::unique_ptr<closure_counterexample> closures_;  // set: the rows are read from it
};

// The chase's answer.
struct lossless_answer {
  bool lossless = false;
  // lossless: the schema whose row became distinguished in every column of
  // the union, and the steps that made it so, in the order the chase took
  // them. Replayed in that order, each step's two rows agree on the left
  // side by the steps before it; no step can be left out.
  std::uint32_t row = 0;
  std::vector<chase_step> steps;
  // lossy: a counterexample (the chase's final tableau, or the tableau of
  // closures where no schema's closure holds the union): it satisfies every
  // dependency, no row is distinguished in every column of the union, and
  // each row is distinguished in its schema's columns.
  chase_tableau tableau;
};

// Decides by the chase whether the natural join of the projections on the
// schemas gives back every relation over their union that satisfies the
// dependencies. First toward the goal (goal_directed_chase.h): lossy at
// once when no schema's closure holds the union (the tableau is then
// closure_counterexample's), lossless when a candidate row gets there by
// steps with rows distinguished where the step reads them from the start
// or after one step of their own. Otherwise the full chase:
// values are classes of a union–find; a dependency is applied again only
// when a column of its left side gained an equality, and then only to the
// rows whose class there changed. Stops as soon as a row is distinguished
// everywhere. A full chase may equate a cell in every row and column (a
// chain of n two-name schemas equates n^2 / 2), so that is its cost in the
// worst case.
[[nodiscard]] lossless_answer chase_lossless(const schema_list& schemas, const dependency_list& dependencies);

// The rule for two schemas R1 and R2: lossless exactly when their common
// names determine R1 or R2.
struct two_schema_rule {
  attribute_list common;                    // R1 ∩ R2, in R1's order
  attribute_list reached;                   // the closure of `common`, kept to R1 ∪ R2
  std::optional<std::uint32_t> determined;  // 0 or 1: the schema wholly reached
};
[[nodiscard]] two_schema_rule two_schema_test(const schema_list& schemas, const dependency_list& dependencies);

// A key of the union of the schemas: a set of its names whose closure
// holds the union, none of which can be left out; names of the union in
// order, dropped last to first.
[[nodiscard]] attribute_list union_key(const schema_list& schemas, const dependency_list& dependencies);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_LOSSLESS_JOIN_H
