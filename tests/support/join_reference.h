// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_JOIN_REFERENCE_H
#define FDPRESERVE_TESTS_SUPPORT_JOIN_REFERENCE_H

// The lossless join and the repair by their definitions, the slow and
// obvious way, and checkers that replay an answer against them. Each
// checker returns what is wrong with an answer, or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/relational_model.h"

namespace fdp::reference {

// A dense tableau: a row per schema, a column per name of the union of the
// schemas and then per name that only the dependencies hold, values as
// numbers (0 for a distinguished value).
struct tableau {
  attribute_list columns;
  std::size_t union_columns = 0;
  std::vector<std::vector<std::uint64_t>> rows;
};

// The starting tableau: distinguished in each schema's columns, a value of
// its own in every other cell.
[[nodiscard]] tableau starting_tableau(const schema_list& schemas, const dependency_list& dependencies);

// The chase, literally: while two rows agree on a dependency's left side
// and differ in a right-side column, the larger value becomes the smaller
// everywhere in that column. Lossless when some row is then 0 in every
// column of the union.
[[nodiscard]] bool chase_lossless(const schema_list& schemas, const dependency_list& dependencies);

struct step {
  std::uint32_t dependency;
  std::uint32_t first_row;
  std::uint32_t second_row;
  name_id column;
};

// Replays `steps` from the starting tableau: each step's rows must agree on
// its dependency's left side by the steps before it, and after the last,
// row `row` must be distinguished in every column of the union; leaving out
// any one step must break that.
[[nodiscard]] std::optional<std::string> check_lossless_steps(const schema_list& schemas,
                                                              const dependency_list& dependencies, std::uint32_t row,
                                                              const std::vector<step>& steps);

// A counterexample: `columns` the union's names then the names only the
// dependencies hold, a row per schema, 0 the distinguished value. It must
// satisfy every dependency, be distinguished in each row's own schema, and
// have no row distinguished in every column of the union.
[[nodiscard]] std::optional<std::string> check_counterexample(const schema_list& schemas,
                                                              const dependency_list& dependencies,
                                                              const attribute_list& columns,
                                                              const std::vector<std::vector<std::uint64_t>>& rows);

// A repair: the design with `added` preserves (by reference::preserves),
// loses a dependency with any one schema or name of `added` left out,
// `added` is empty when the design preserves already; `lossless` is the
// chase's answer on the repaired design, and when false `key` is a key of
// the union (closure holds it, no name can go) whose schema makes it
// lossless.
[[nodiscard]] std::optional<std::string> check_repair(const schema_list& schemas, const dependency_list& dependencies,
                                                      const std::vector<attribute_list>& added, bool lossless,
                                                      const attribute_list& key);

}  // namespace fdp::reference

#endif  // FDPRESERVE_TESTS_SUPPORT_JOIN_REFERENCE_H
