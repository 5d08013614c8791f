#include "analysis/preservation.h"

#include <optional>

#include "analysis/preservation_engine.h"
#include "analysis/relevant_names.h"

namespace fdp {

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  const relevant_design view(schemas, dependencies);
  preservation_engine test(view.schemas(), view.dependencies(), view.name_bound());
  while (const std::optional<std::uint32_t> record = test.next_record()) {
    if (!test.preserved(*record)) return false;
  }
  return true;
}

}  // namespace fdp
