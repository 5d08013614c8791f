// SPDX-License-Identifier: MIT
// The explanation of each status on designs small enough to check by hand:
// the pruned steps, the implicit closure of the empty set, and what a lost
// record reports.
#include "analysis/explanation.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "model/relational_model.h"
#include "support/named_lists.h"

namespace fdp {
namespace {

using testing::intern_all;
using testing::named_dependency;
using testing::names_list;
using testing::texts_of;

struct named_step {
  std::uint32_t schema;
  names_list adds;
};

struct explanation_case {
  const char* what;
  std::vector<names_list> schemas;
  std::vector<named_dependency> dependencies;  // the last one is explained
  dependency_status status;
  std::uint32_t schema;  // embedded
  std::vector<named_step> steps;
  names_list reached;
  names_list missing;
  names_list unheld;
};

TEST(explain_dependencies, gives_each_status_with_its_reason) {
  using enum dependency_status;
  const std::vector<explanation_case> cases = {
      {"right side within the left", {{"A", "B"}}, {{{"A", "B"}, {"B"}}}, trivial, 0, {}, {}, {}, {}},
      {"an empty right side", {}, {{{"A"}, {}}}, trivial, 0, {}, {}, {}, {}},
      {"the first schema holding both sides",
       {{"C"}, {"B", "A", "C"}, {"A", "B"}},
       {{{"A"}, {"B"}}},
       embedded,
       1,
       {},
       {},
       {},
       {}},
      // (A,D) is closed between (A,B) and (B,C), but D leads nowhere.
      {"a step that leads nowhere is dropped",
       {{"A", "B"}, {"B", "C"}, {"A", "D"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"A"}, {"D"}}, {{"A"}, {"C"}}},
       derived,
       0,
       {{0, {"B"}}, {1, {"C"}}},
       {},
       {},
       {}},
      // B is in every closure; replayed from z = {A} it still needs a step.
      {"a name of the closure of the empty set",
       {{"A", "C"}, {"B", "D"}},
       {{{}, {"B"}}, {{"A"}, {"B"}}},
       derived,
       0,
       {{1, {"B"}}},
       {},
       {},
       {}},
      {"lost: z, the missing names, the left names in no schema",
       {{"A", "B"}, {"C", "D"}},
       {{{"A"}, {"B"}}, {{"X", "A"}, {"D", "B"}}},
       lost,
       0,
       {},
       {"X", "A", "B"},
       {"D"},
       {"X"}},
      {"lost: a right-side name in no schema, z still complete",
       {{"A", "B"}, {"B", "C"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{}, {"C"}}, {{"A"}, {"Q", "C"}}},
       lost,
       0,
       {},
       {"A", "C", "B"},
       {"Q"},
       {}},
  };
  for (const explanation_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    schema_list schemas;
    for (const names_list& schema : c.schemas) schemas.add(intern_all(names, schema));
    dependency_list dependencies;
    for (const named_dependency& record : c.dependencies) {
      dependencies.add(intern_all(names, record.left), intern_all(names, record.right));
    }
    const dependency_answer answer = explain_dependencies(schemas, dependencies).back();
    EXPECT_EQ(answer.status, c.status);
    if (c.status == embedded) {
      EXPECT_EQ(answer.schema, c.schema);
    }
    ASSERT_EQ(answer.steps.size(), c.steps.size());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      EXPECT_EQ(answer.steps[k].schema, c.steps[k].schema) << "step " << k;
      EXPECT_EQ(texts_of(answer.steps[k].adds, names), c.steps[k].adds) << "step " << k;
    }
    EXPECT_EQ(texts_of(answer.reached, names), c.reached);
    EXPECT_EQ(texts_of(answer.missing, names), c.missing);
    EXPECT_EQ(texts_of(answer.unheld, names), c.unheld);
  }
}

// Derivations a student reads: no step and no name that the replay can do
// without. Both designs gave a step that was not needed (the two
// reported); what is left of the engine's steps is below.
TEST(explain_dependencies, derivations_hold_no_needless_step) {
  struct needless_case {
    const char* what;
    std::vector<names_list> schemas;
    std::vector<named_dependency> dependencies;
    std::size_t explained;
    std::vector<named_step> steps;
  };
  const std::vector<needless_case> cases = {
      // One closing of line 1 from F,C gives A: B, which it gave first, is not needed.
      {"a name the closure gained on the way",
       {{"A", "B", "F"}},
       {{{"F"}, {"C"}}, {{"F", "C"}, {"A"}}, {{"F"}, {"B"}}},
       1,
       {{0, {"A"}}}},
      // The textbook case: from C, line 3 gives E at once, so D is not needed.
      {"a step before the one that gives the name",
       {{"B", "F"}, {"A", "C", "B"}, {"C", "D", "E"}},
       {{{"A", "B"}, {"C", "E"}}, {{"C"}, {"E", "B"}}, {{"E"}, {"D"}}, {{"C"}, {"D"}}},
       1,
       {{1, {"B"}}, {2, {"E"}}}},
  };
  for (const needless_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    schema_list schemas;
    for (const names_list& schema : c.schemas) schemas.add(intern_all(names, schema));
    dependency_list dependencies;
    for (const named_dependency& record : c.dependencies) {
      dependencies.add(intern_all(names, record.left), intern_all(names, record.right));
    }
    const dependency_answer answer = explain_dependencies(schemas, dependencies)[c.explained];
    EXPECT_EQ(answer.status, dependency_status::derived);
    ASSERT_EQ(answer.steps.size(), c.steps.size());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      EXPECT_EQ(answer.steps[k].schema, c.steps[k].schema) << "step " << k;
      EXPECT_EQ(texts_of(answer.steps[k].adds, names), c.steps[k].adds) << "step " << k;
    }
  }
}

}  // namespace
}  // namespace fdp
