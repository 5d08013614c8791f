// SPDX-License-Identifier: MIT
#include "analysis/preservation.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/relevant_names.h"

namespace fdp {

namespace {

// The names and the line numbers serve the report only: freed before the
// analysis takes its own memory.
void drop_what_only_the_report_reads(design& read) {
  read.names = name_table{};
  read.schema_lines = std::vector<std::uint32_t>();
  read.dependency_lines = std::vector<std::uint32_t>();
}

bool preserves_moved(schema_list&& schemas, dependency_list&& dependencies, const test_tasks& how) {
  if (dependencies.empty()) return true;
  return preserves_on_tasks(relevant_design(std::move(schemas), std::move(dependencies)), how);
}

// The same where every name lies below `bound`.
bool preserves_moved(schema_list&& schemas, dependency_list&& dependencies, std::size_t bound, const test_tasks& how) {
  if (dependencies.empty()) return true;
  // Over many records their names are counted in pieces, as the index of
  // schemas is built (see preserves_on_tasks).
  const std::size_t pieces = dependencies.size() >= how.least_in_pieces ? how.pieces : 1;
  return preserves_on_tasks(relevant_design(std::move(schemas), std::move(dependencies), bound, how.runner, pieces),
                            how);
}

}  // namespace

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  return preserves_dependencies(schemas, dependencies, test_tasks{});
}

bool preserves_dependencies(schema_list&& schemas, dependency_list&& dependencies) {
  return preserves_moved(std::move(schemas), std::move(dependencies), test_tasks{});
}

bool preserves_dependencies(design&& read) { return preserves_dependencies(std::move(read), test_tasks{}); }

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies, const test_tasks& how) {
  if (dependencies.empty()) return true;
  return preserves_on_tasks(relevant_design(schemas, dependencies), how);
}

bool preserves_dependencies(design&& read, const test_tasks& how) {
  // Every name of the lists is one of the table's: its size bounds them
  // without a pass over the lists.
  const std::size_t bound = read.names.size();
  drop_what_only_the_report_reads(read);
  return preserves_moved(std::move(read.schemas), std::move(read.dependencies), bound, how);
}

}  // namespace fdp
