#include "analysis/preservation.h"

#include "analysis/preservation_engine.h"

namespace fdp {

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  preservation_engine test(schemas, dependencies);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (!test.preserved(dependencies[r])) return false;
  }
  return true;
}

}  // namespace fdp
