#include "analysis/preservation.h"

#include "analysis/preservation_engine.h"

namespace fdp {

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  preservation_engine test(schemas, dependencies);
  for (const std::uint32_t record : test.test_order()) {
    if (!test.preserved(record)) return false;
  }
  return true;
}

}  // namespace fdp
