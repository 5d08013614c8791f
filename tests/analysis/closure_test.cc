// SPDX-License-Identifier: MIT
// The attribute closure: which names it reaches, that a dependency needs its
// whole left side, and the order in which the names are added.
#include "analysis/closure.h"

#include <gtest/gtest.h>

#include <string>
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

struct closure_case {
  const char* what;
  std::vector<named_dependency> dependencies;
  names_list start;
  names_list expected;  // in the order the closure lists its names
};

TEST(attribute_closure, reaches_what_the_dependencies_determine) {
  const std::vector<closure_case> cases = {
      {"no dependencies", {}, {"B", "A"}, {"B", "A"}},
      {"no dependencies, empty start", {}, {}, {}},
      {"start with a repeat", {}, {"A", "B", "A"}, {"A", "B"}},
      {"an empty left side fires", {{{}, {"C"}}}, {"A"}, {"A", "C"}},
      {"an empty left side fires from an empty start", {{{}, {"C", "D"}}}, {}, {"C", "D"}},
      {"a left side inside the start fires", {{{"A", "B"}, {"C"}}}, {"B", "A", "D"}, {"B", "A", "D", "C"}},
      {"A->B, B->C from A", {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, {"A"}, {"A", "B", "C"}},
      {"B->C, A->B from A", {{{"B"}, {"C"}}, {{"A"}, {"B"}}}, {"A"}, {"A", "B", "C"}},
      {"A->B, B->C from B", {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, {"B"}, {"B", "C"}},
      // A name that no start and no fired dependency holds is missing,
      // wherever else it occurs.
      {"A,E->B from A", {{{"A", "E"}, {"B"}}}, {"A"}, {"A"}},
      {"A,E->B, C->E from C", {{{"A", "E"}, {"B"}}, {{"C"}, {"E"}}}, {"C"}, {"C", "E"}},
      {"A,E->B, C->E from A,C", {{{"A", "E"}, {"B"}}, {{"C"}, {"E"}}}, {"A", "C"}, {"A", "C", "E", "B"}},
      // ->A and a left side of only the empty name: each record counts for
      // itself, so only the first fires from an empty start.
      {"->A and (empty name)->A from nothing", {{{}, {"A"}}, {{""}, {"A"}}}, {}, {"A"}},
      {"(empty name)->A from nothing", {{{""}, {"A"}}}, {}, {}},
      {"(empty name)->A from the empty name", {{{""}, {"A"}}}, {""}, {"", "A"}},
      {"(empty name)->B and B->A from nothing", {{{""}, {"B"}}, {{"B"}, {"A"}}}, {}, {}},
      {"no name twice",
       {{{"A"}, {"B", "C"}}, {{}, {"C", "A"}}, {{"B"}, {"A", "D"}}, {{"C", "D"}, {"B", "D", "E"}}},
       {"A", "B"},
       {"A", "B", "C", "D", "E"}},
      {"a left side completed by two dependencies fires once",
       {{{"A"}, {"B"}}, {{"A"}, {"C"}}, {{"B", "C"}, {"D"}}},
       {"A"},
       {"A", "B", "C", "D"}},
      {"a cycle", {{{"A"}, {"B"}}, {{"B"}, {"A"}}}, {"A"}, {"A", "B"}},
      {"names outside any start", {{{"A"}, {"X"}}, {{"X"}, {"B"}}}, {"A"}, {"A", "X", "B"}},
      {"an empty right side", {{{"A"}, {}}, {{"A"}, {"B"}}}, {"A"}, {"A", "B"}},
      // The order: the dependencies complete from the start fire in list
      // order; each then adds its new right-side names in order, and every
      // name completes the dependencies waiting for it in list order.
      {"complete ones fire in list order", {{{"A"}, {"C"}}, {{}, {"D"}}, {{"A"}, {"B"}}}, {"A"}, {"A", "C", "D", "B"}},
      {"completed ones queue in the order of the added names",
       {{{"A"}, {"B", "C"}}, {{"C"}, {"D"}}, {{"B"}, {"E"}}},
       {"A"},
       {"A", "B", "C", "E", "D"}},
      {"one name completes several in list order",
       {{{"B"}, {"D"}}, {{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"A", "B"}, {"E"}}},
       {"A"},
       {"A", "B", "D", "C", "E"}},
      {"first in, first out",
       {{{"A"}, {"B"}}, {{"A"}, {"C"}}, {{"B"}, {"D"}}, {{"C"}, {"E"}}, {{"D"}, {"F"}}},
       {"A"},
       {"A", "B", "C", "D", "E", "F"}},
  };
  for (const closure_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    dependency_list dependencies;
    for (const named_dependency& record : c.dependencies) {
      dependencies.add(intern_all(names, record.left), intern_all(names, record.right));
    }
    const attribute_list start = intern_all(names, c.start);
    EXPECT_EQ(texts_of(attribute_closure(dependencies, start), names), c.expected);
  }
}

// A chain far longer than any table above: N0->N1->...->N2000, listed
// backwards so that each step waits for the one before.
TEST(attribute_closure, follows_a_long_chain) {
  constexpr name_id length = 2000;
  dependency_list dependencies;
  for (name_id i = length; i-- > 0;) dependencies.add(attribute_list{i}, attribute_list{i + 1});
  attribute_list expected;
  for (name_id i = 0; i <= length; ++i) expected.push_back(i);
  EXPECT_EQ(attribute_closure(dependencies, attribute_list{0}), expected);
  EXPECT_EQ(attribute_closure(dependencies, attribute_list{length}), attribute_list{length});
}

TEST(attribute_closure, name_bound_is_one_past_the_largest_id) {
  dependency_list dependencies;
  EXPECT_EQ(name_bound(dependencies), 0U);
  dependencies.add(attribute_list{3}, attribute_list{1});
  dependencies.add(attribute_list{}, attribute_list{7, 2});
  EXPECT_EQ(name_bound(dependencies), 8U);
}

}  // namespace
}  // namespace fdp
