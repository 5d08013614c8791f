// SPDX-License-Identifier: MIT
// The preservation test on designs small enough to check by hand, and the
// two verdict lines byte for byte.
#include "analysis/preservation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/relational_model.h"
#include "report/verdict_text.h"
#include "support/named_lists.h"

namespace fdp {
namespace {

using testing::intern_all;
using testing::named_dependency;
using testing::names_list;

struct preservation_case {
  const char* what;
  std::vector<names_list> schemas;
  std::vector<named_dependency> dependencies;
  bool expected;
};

TEST(preserves_dependencies, decides_by_the_schemas_alone) {
  const std::vector<preservation_case> cases = {
      {"A,B and B,C with A->B, B->C", {{"A", "B"}, {"B", "C"}}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, true},
      {"no dependencies", {{"A", "B"}}, {}, true},
      {"nothing at all", {}, {}, true},
      {"no schemas: right sides inside left sides", {}, {{{"A", "B"}, {"A"}}, {{"C"}, {}}, {{}, {}}}, true},
      {"no schemas: A->B", {}, {{{"A"}, {"B"}}}, false},
      {"no schemas: A->A and then A->B", {}, {{{"A"}, {"A"}}, {{"A"}, {"B"}}}, false},
      {"an empty right side", {{"A"}, {"B"}}, {{{"A", "X"}, {}}}, true},
      {"a right side inside the left side", {{"B", "C"}}, {{{"A", "B"}, {"B"}}}, true},
      {"S,Z and C,Z with C,S->Z, Z->C", {{"S", "Z"}, {"C", "Z"}}, {{{"C", "S"}, {"Z"}}, {{"Z"}, {"C"}}}, false},
      {"A,B and B,C with A->B, B->C, C->A",
       {{"A", "B"}, {"B", "C"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"A"}}},
       true},
      {"a right-side name in no schema", {{"A", "B"}}, {{{"A"}, {"B", "Q"}}}, false},
      {"a right-side name in no schema, after a preserved one", {{"A", "B"}}, {{{"A"}, {"B"}}, {{"A"}, {"Q"}}}, false},
      // z needs a second pass: (C, D) is closed before B and C are in z.
      {"a second pass",
       {{"C", "D"}, {"A", "B"}, {"B", "C"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"D"}}, {{"A"}, {"D"}}},
       true},
      {"A,C and B,C with A,B->C, C->B", {{"A", "C"}, {"B", "C"}}, {{{"A", "B"}, {"C"}}, {{"C"}, {"B"}}}, false},
      // A left-side name that is in no schema is never present in a closure.
      {"B,C with A,B->C", {{"B", "C"}}, {{{"A", "B"}, {"C"}}}, false},
      {"A,B and B,C with A,E->B", {{"A", "B"}, {"B", "C"}}, {{{"A", "E"}, {"B"}}}, false},
      {"A,B and C,E with A,E->B, C->E", {{"A", "B"}, {"C", "E"}}, {{{"A", "E"}, {"B"}}, {{"C"}, {"E"}}}, false},
      // The closure of the empty set is in every closure.
      {"->B, B->C, A->C", {{"A", "B"}, {"B", "C"}}, {{{}, {"B"}}, {{"B"}, {"C"}}, {{"A"}, {"C"}}}, true},
      {"->B with B in no schema", {{"A"}}, {{{}, {"B"}}}, false},
      {"a dependency inside one schema", {{"A", "B", "C"}, {"D"}}, {{{"C", "A"}, {"B"}}}, true},
      {"the empty name is a name", {{"", "A"}}, {{{""}, {"A"}}, {{}, {""}}}, true},
      {"A differs from A with a space", {{"A", "B"}}, {{{"A "}, {"B"}}}, false},
  };
  for (const preservation_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    schema_list schemas;
    for (const names_list& schema : c.schemas) schemas.add(intern_all(names, schema));
    dependency_list dependencies;
    for (const named_dependency& record : c.dependencies) {
      dependencies.add(intern_all(names, record.left), intern_all(names, record.right));
    }
    EXPECT_EQ(preserves_dependencies(schemas, dependencies), c.expected);
  }
}

// A chain of 300 two-name schemas: N0->N300 is reached one schema at a
// time, listed backwards, and is lost when one link is missing.
TEST(preserves_dependencies, follows_a_long_chain_of_schemas) {
  constexpr name_id length = 300;
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "one link missing" : "whole chain");
    schema_list schemas;
    dependency_list dependencies;
    for (name_id i = length; i-- > 0;) {
      schemas.add(attribute_list{i, i + 1});
      if (!broken || i != length / 2) dependencies.add(attribute_list{i}, attribute_list{i + 1});
    }
    dependencies.add(attribute_list{0}, attribute_list{length});
    // Without the link the chain's own dependencies still hold; only
    // N0->N300 is lost.
    EXPECT_EQ(preserves_dependencies(schemas, dependencies), !broken);
  }
}

TEST(verdict_text, is_iso_8859_2) {
  const std::string preserving = {'\x66', '\xFC', '\x67', '\x67', '\xF5', '\x73',
                                  '\xE9', '\x67', '\xF5', '\x72', '\x7A', '\xF5'};
  EXPECT_EQ(verdict_text(true), preserving);
  const std::string negation = {'\x6E', '\x65', '\x6D', '\x20'};
  EXPECT_EQ(verdict_text(false), negation + preserving);
  EXPECT_EQ(verdict_text(true).size(), 12U);
  EXPECT_EQ(verdict_text(false).size(), 16U);
}

}  // namespace
}  // namespace fdp
