#include "analysis/preservation.h"

#include "analysis/preservation_engine.h"

namespace fdp {

std::string_view verdict_text(bool preserving) {
  // "nem függőségőrző" in ISO 8859-2; the true verdict is its tail.
  static constexpr std::string_view negative = "nem f\xFCgg\xF5s\xE9g\xF5rz\xF5";
  return preserving ? negative.substr(4) : negative;
}

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  preservation_engine test(schemas, dependencies);
  for (const std::uint32_t record : test.test_order()) {
    if (!test.preserved(record)) return false;
  }
  return true;
}

}  // namespace fdp
