// SPDX-License-Identifier: MIT
// Dependency records: equality, the text form, and the list that holds no
// two equal records.
#include "model/dependency.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/dependency_list.h"
#include "model/name_table.h"
#include "support/list_operations.h"
#include "support/named_lists.h"

namespace fdp {
namespace {

using namespace std::string_view_literals;

using testing::intern_all;
using testing::named_dependency;

// Checks how dependency records compare, print and collect without repeats. Each table-driven case
// spells its records as names, and make interns both sides into the case's own name_table, so
// records can be compared by id. That holds only for records made with the same table: the two
// sides of a comparison, or a list's additions and its expected contents, must share one. The last
// test skips names and feeds bare ids to dependency_list to reach sizes the small tables do not.
dependency make(name_table& names, const named_dependency& record) {
  return {intern_all(names, record.left), intern_all(names, record.right)};
}

struct same_case {
  const char* what;
  named_dependency x;
  named_dependency y;
  bool expected;
};

// Order within a side must not matter, while the side a name stands on, its letter case and any
// extra name must.
TEST(dependency, same_dependency) {
  const std::vector<same_case> cases = {
      {"A,B->C and B,A->C", {{"A", "B"}, {"C"}}, {{"B", "A"}, {"C"}}, true},
      {"A->B,C and A->C,B", {{"A"}, {"B", "C"}}, {{"A"}, {"C", "B"}}, true},
      {"both empty", {{}, {}}, {{}, {}}, true},
      {"A->B and A->C", {{"A"}, {"B"}}, {{"A"}, {"C"}}, false},
      {"A->B and B->A", {{"A"}, {"B"}}, {{"B"}, {"A"}}, false},
      {"A,B->C and A->C", {{"A", "B"}, {"C"}}, {{"A"}, {"C"}}, false},
      {"A->B and A->B,C", {{"A"}, {"B"}}, {{"A"}, {"B", "C"}}, false},
      {"A-> and ->A", {{"A"}, {}}, {{}, {"A"}}, false},
      // Both have the text ->A, yet the left sides have lengths 0 and 1.
      {"->A and the empty name ->A", {{}, {"A"}}, {{""}, {"A"}}, false},
      {"a and A", {{"a"}, {"B"}}, {{"A"}, {"B"}}, false},
  };
  for (const same_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shared by x and y, so an equal name gets the same id in both; a new table per case keeps ids
    // from carrying over.
    name_table names;
    const dependency x = make(names, c.x);
    const dependency y = make(names, c.y);
    EXPECT_EQ(same_dependency(x, y), c.expected);
    // Equality has to hold both ways round, and each record must equal itself.
    EXPECT_EQ(same_dependency(y, x), c.expected);
    EXPECT_TRUE(same_dependency(x, x));
  }
}

struct text_case {
  named_dependency record;
  // Needs an explicit length where the text contains a NUL, hence the sv literal in the last case;
  // a plain literal would end at that NUL.
  std::string_view expected;
};

TEST(dependency, dependency_text_follows_list_order) {
  const std::vector<text_case> cases = {
      {{{"A", "B"}, {"C"}}, "A,B->C"},
      {{{"B", "A"}, {"C"}}, "B,A->C"},
      {{{}, {"A"}}, "->A"},
      {{{""}, {"A"}}, "->A"},
      {{{"A"}, {}}, "A->"},
      {{{}, {}}, "->"},
      {{{"A"}, {"", "B"}}, "A->,B"},
      {{{"A", "", "B"}, {"C", "D"}}, "A,,B->C,D"},
      {{{"A "}, {" B"}}, "A -> B"},
      {{{"A-B"}, {"C>D"}}, "A-B->C>D"},
      {{{"A\0B"sv}, {"\xFC"}}, "A\0B->\xFC"sv},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.expected);
    name_table names;
    const dependency record = make(names, c.record);
    EXPECT_EQ(dependency_text(record, names), c.expected);
  }
}

struct dependency_add {
  named_dependency record;
  // What add must return: true when the record is stored, false when an equal one is already
  // listed.
  bool added;
};

struct dependency_list_case {
  const char* what;
  std::vector<dependency_add> adds;
  // The records left at the end, in order of first addition and with the first spelling kept:
  // A,B->C, then B,A->C, then A->C leaves A,B->C and A->C.
  std::vector<named_dependency> expected;
};

TEST(dependency_list, keeps_one_record_per_equal_pair_of_sides) {
  const std::vector<dependency_list_case> cases = {
      {"B,A->C after A,B->C is dropped; A->C is kept",
       {{{{"A", "B"}, {"C"}}, true}, {{{"B", "A"}, {"C"}}, false}, {{{"A"}, {"C"}}, true}},
       {{{"A", "B"}, {"C"}}, {{"A"}, {"C"}}}},
      {"->A and the empty name ->A are both kept",
       {{{{""}, {"A"}}, true}, {{{}, {"A"}}, true}, {{{}, {"A"}}, false}, {{{""}, {"A"}}, false}},
       {{{""}, {"A"}}, {{}, {"A"}}}},
      {"sides are stored without repeats",
       {{{{"A", "B", "A"}, {"C", "C"}}, true}, {{{"B", "A"}, {"C"}}, false}},
       {{{"A", "B"}, {"C"}}}},
      {"the same sides swapped are another record",
       {{{{"A"}, {"B"}}, true}, {{{"B"}, {"A"}}, true}},
       {{{"A"}, {"B"}}, {{"B"}, {"A"}}}},
      {"the empty record once", {{{{}, {}}, true}, {{{}, {}}, false}}, {{{}, {}}}},
  };
  for (const dependency_list_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    dependency_list dependencies;
    for (const dependency_add& add : c.adds) {
      const dependency record = make(names, add.record);
      EXPECT_EQ(dependencies.add(record.left, record.right), add.added);
    }
    // Must stop the test on a mismatch, because the loop below indexes c.expected by the list's
    // own size.
    ASSERT_EQ(dependencies.size(), c.expected.size());
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      SCOPED_TRACE(i);
      // These names were interned by the additions above, so they resolve to the same ids and the
      // sides compare exactly, order included.
      const dependency expected = make(names, c.expected[i]);
      EXPECT_EQ(attribute_list(dependencies[i].left.begin(), dependencies[i].left.end()), expected.left);
      EXPECT_EQ(attribute_list(dependencies[i].right.begin(), dependencies[i].right.end()), expected.right);
    }
  }
}

// Enough records to make the index grow several times, and to be placed
// again all at once after its release.
TEST(dependency_list, finds_equal_records_among_many) {
  constexpr name_id count = 3000;
  dependency_list dependencies;
  EXPECT_TRUE(dependencies.empty());
  for (name_id i = 0; i < count; ++i) ASSERT_TRUE(dependencies.add(attribute_list{i, i + 1}, attribute_list{i + 2}));
  // Released, the index is built again for every record by the next add.
  dependencies.release_index();
  // The test runs before the decrement, so the body sees 2999 down to 0.
  for (name_id i = count; i-- > 0;) {
    // The left side is reversed, so for i = 5 the record {6, 5}->{7} must be recognised as the
    // stored {5, 6}->{7}.
    ASSERT_FALSE(dependencies.add(attribute_list{i + 1, i}, attribute_list{i + 2}));
    ASSERT_TRUE(dependencies.add(attribute_list{i + 2}, attribute_list{i + 1, i}));  // sides swapped: new
  }
  // 3000 first records plus 3000 swapped ones make 6000; the refused additions leave no trace.
  ASSERT_EQ(dependencies.size(), 2 * std::size_t{count});
  // The swapped records went in behind the first 3000, which must keep their positions and the
  // order of their left sides.
  for (name_id i = 0; i < count; ++i) {
    ASSERT_EQ(attribute_list(dependencies[i].left.begin(), dependencies[i].left.end()), (attribute_list{i, i + 1}));
  }
}

}  // namespace
}  // namespace fdp
