// SPDX-License-Identifier: MIT
#include "analysis/preservation.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/preservation_engine.h"
#include "analysis/relevant_names.h"

namespace fdp {

namespace {

bool preserves(const relevant_design& view) {
  preservation_engine test(view.schemas(), view.dependencies(), view.name_bound());
  while (const std::optional<std::uint32_t> record = test.next_record()) {
    if (!test.preserved(*record)) return false;
  }
  return true;
}

}  // namespace

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  return preserves(relevant_design(schemas, dependencies));
}

bool preserves_dependencies(schema_list&& schemas, dependency_list&& dependencies) {
  if (dependencies.empty()) return true;
  return preserves(relevant_design(std::move(schemas), std::move(dependencies)));
}

bool preserves_dependencies(design&& read) {
  read.names = name_table{};
  read.schema_lines = std::vector<std::uint32_t>();
  read.dependency_lines = std::vector<std::uint32_t>();
  return preserves_dependencies(std::move(read.schemas), std::move(read.dependencies));
}

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies, const test_tasks& how) {
  if (dependencies.empty()) return true;
  return preserves_on_tasks(relevant_design(schemas, dependencies), how);
}

bool preserves_dependencies(design&& read, const test_tasks& how) {
  read.names = name_table{};
  read.schema_lines = std::vector<std::uint32_t>();
  read.dependency_lines = std::vector<std::uint32_t>();
  if (read.dependencies.empty()) return true;
  return preserves_on_tasks(relevant_design(std::move(read.schemas), std::move(read.dependencies)), how);
}

}  // namespace fdp
