// SPDX-License-Identifier: MIT
// The set operations on attribute lists and the decomposition that holds no
// two equal schemas. Every table has short lists (a linear scan) and lists
// of more than 16 names (a hash set), since the two paths differ.
#include "model/attribute_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/name_table.h"
#include "model/schema_list.h"
#include "support/list_operations.h"

namespace fdp {
namespace {

// The set operations work on plain ids, so most tests use these constants without a name_table.
// They overlap with the ranges below: range(0, 39) holds A to E as 0 to 4, which is why {E, 99, A,
// 100} intersected with it gives {E, A}.
constexpr name_id A = 0;
constexpr name_id B = 1;
constexpr name_id C = 2;
constexpr name_id D = 3;
constexpr name_id E = 4;

// The names first, first + 1, ..., last.
attribute_list range(name_id first, name_id last) {
  // Both ends are included, so range(0, 39) has 40 names, and a first above last gives an empty
  // list. The loop ends only when name passes last, so last must stay below the largest name_id.
  attribute_list list;
  for (name_id name = first; name <= last; ++name) list.push_back(name);
  return list;
}

attribute_list reversed(attribute_list list) {
  // The list is taken by value, so the caller's list keeps its order and one case can hold both a
  // list and its reverse.
  std::reverse(list.begin(), list.end());
  return list;
}

attribute_list concat(attribute_list a, const attribute_list& b) {
  // Repeats are kept on purpose: the cases build raw lists with this, such as range(0, 29) twice
  // over.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 100, 98, ..., 60: 21 names, none of them below 60.
const attribute_list long_evens = [] {
  // The names descend while range() ascends, so a result shows which argument gave it its order.
  attribute_list list;
  for (name_id name = 100; name >= 60; name -= 2) list.push_back(name);
  return list;
}();

struct contains_case {
  const char* what;
  attribute_list list;
  name_id name;
  bool expected;
};

TEST(attribute_list, contains) {
  const std::vector<contains_case> cases = {
      {"empty list", {}, A, false},
      {"first", {A, B, C}, A, true},
      {"last", {A, B, C}, C, true},
      {"absent", {A, B, C}, D, false},
      {"long, present at the end", range(0, 39), 39, true},
      {"long, absent", range(0, 39), 40, false},
  };
  for (const contains_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(contains(c.list, c.name), c.expected);
  }
}

// For is_subset the direction counts: expected tells whether a lies within b. For same_schema the
// pair has no direction, and each case is asked both ways round.
struct pair_case {
  const char* what;
  attribute_list a;
  attribute_list b;
  bool expected;
};

TEST(attribute_list, is_subset) {
  // The negative cases put the missing name last, so that a check which stops early would wrongly
  // accept them. In the long one, 0 to 20 are all found in b and only the final 40 is not.
  const std::vector<pair_case> cases = {
      {"both empty", {}, {}, true},
      {"empty of any list", {}, {A, B}, true},
      {"non-empty of empty", {A}, {}, false},
      {"equal in another order", {B, A}, {A, B}, true},
      {"proper subset", {C, A}, {A, B, C}, true},
      {"superset", {A, B, C}, {A, B}, false},
      {"one name missing at the end", {A, B, D}, {A, B, C}, false},
      {"long b, short a", {5, 30}, range(0, 39), true},
      {"long b, long a", reversed(range(0, 39)), range(0, 39), true},
      {"long b, long a missing one", concat(range(0, 20), {40}), range(0, 39), false},
      {"long a, short b", range(0, 39), {A, B}, false},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_subset(c.a, c.b), c.expected);
  }
}

// Equal as sets; the lengths are not compared.
TEST(attribute_list, same_schema) {
  // {A, B} and {B, A, B} are equal although their lengths are 2 and 3, so unequal lengths alone
  // cannot settle the answer. Equal lengths cannot either: the replaced-name case has 40 names on
  // both sides, 39 of them shared.
  const std::vector<pair_case> cases = {
      {"both empty", {}, {}, true},
      {"empty and non-empty", {}, {A}, false},
      {"A,B and B,A", {A, B}, {B, A}, true},
      {"A and A,B", {A}, {A, B}, false},
      {"A,B and A,C", {A, B}, {A, C}, false},
      {"a raw list with a repeat", {A, B}, {B, A, B}, true},
      {"long, reversed", range(0, 39), reversed(range(0, 39)), true},
      {"long, one name replaced", range(0, 39), concat(range(0, 38), {40}), false},
      {"long and one shorter", range(0, 39), range(0, 38), false},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(same_schema(c.a, c.b), c.expected);
    // A test of inclusion in one direction only would take {A} and {A, B} as equal; the swapped
    // call catches that.
    EXPECT_EQ(same_schema(c.b, c.a), c.expected);
  }
}

TEST(attribute_list, set_hash_ignores_the_order) {
  // Both sides of each comparison must use the same key, since hashes made under different keys do
  // not match for equal sets.
  const hash_key key;
  EXPECT_EQ(set_hash(attribute_list{A, B, C}, key), set_hash(attribute_list{C, A, B}, key));
  EXPECT_EQ(set_hash(range(0, 39), key), set_hash(reversed(range(0, 39)), key));
}

// The key changes every hash: what collides under one key is apart under
// another, so an input cannot be made to collide without knowing the key.
TEST(attribute_list, set_hash_depends_on_the_key) {
  const hash_key one{1, 2};
  const hash_key other{3, 4};
  EXPECT_NE(set_hash(attribute_list{A, B}, one), set_hash(attribute_list{A, B}, other));
  // Under one key the hash must still depend on the names, here with B replaced by C.
  EXPECT_NE(set_hash(attribute_list{A, B}, one), set_hash(attribute_list{A, C}, one));
}

// Shared by four tests. unite_into takes a as the target and b as the source, unique_copy reads
// only a, and expected gives the names in the order the result must have.
struct list_case {
  const char* what;
  attribute_list a;
  attribute_list b;
  attribute_list expected;
};

TEST(attribute_list, unite_into_appends_new_names_in_source_order) {
  // In the growing case the target starts with 0 to 9, skips 5 to 9 and appends 10 to 29, passing
  // 16 names when it takes 16. The repeats that follow include 0, there from the start, and 25,
  // added after the crossing, so both kinds must still be recognised. Only 30 and 31 are then new.
  const std::vector<list_case> cases = {
      {"both empty", {}, {}, {}},
      {"into empty", {}, {B, A}, {B, A}},
      {"from empty", {A, B}, {}, {A, B}},
      {"A,C with C,B,A,D", {A, C}, {C, B, A, D}, {A, C, B, D}},
      {"a source with repeats", {A}, {B, B, A, C, B}, {A, B, C}},
      // The target passes 16 names during the call, then meets repeats.
      {"growing past 16 names", range(0, 9), concat(concat(range(5, 29), {0, 25, 29}), range(28, 31)), range(0, 31)},
      {"long target", range(0, 39), {39, 41, 0, 40, 41}, concat(range(0, 39), {41, 40})},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    // unite_into changes its target in place, so it gets a copy of the case's list.
    attribute_list target = c.a;
    // A separate copy, so that the last check compares the source after the call with the
    // untouched original.
    const attribute_list source = c.b;
    unite_into(target, source);
    EXPECT_EQ(target, c.expected);
    EXPECT_EQ(source, c.b);
  }
}

TEST(attribute_list, unique_copy_keeps_first_occurrences) {
  // The long case shrinks 55 names to 25: the reversed part adds nothing, and of 10 to 24 only 20
  // to 24 are new.
  const std::vector<list_case> cases = {
      {"empty", {}, {}, {}},
      {"A,B,A,C,B", {A, B, A, C, B}, {}, {A, B, C}},
      {"no repeats", {C, A, B}, {}, {C, A, B}},
      {"long with repeats", concat(concat(range(0, 19), reversed(range(0, 19))), range(10, 24)), {}, range(0, 24)},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unique_copy(c.a), c.expected);
  }
}

TEST(attribute_list, intersection_keeps_the_order_of_the_first_list) {
  // A repeat in a appears once in the result: {B, A, B, C, A} with {A, B} gives {B, A}. With b as
  // {30, 2, 50} the result is {2, 30}, in the order of a, and 50 drops out because a lacks it.
  const std::vector<list_case> cases = {
      {"empty a", {}, {A}, {}},
      {"empty b", {A, B}, {}, {}},
      {"C,A,B and B,C", {C, A, B}, {B, C}, {C, B}},
      {"disjoint", {A, B}, {C, D}, {}},
      {"a raw list with repeats", {B, A, B, C, A}, {A, B}, {B, A}},
      {"long a, short b", range(0, 39), {30, 2, 50}, {2, 30}},
      {"short a, long b", {E, 99, A, 100}, range(0, 39), {E, A}},
      {"both long", range(50, 100), long_evens, reversed(long_evens)},
      // The result itself passes 16 names while repeats of a keep coming.
      {"long result from a raw list", concat(range(0, 29), range(0, 29)), range(0, 39), range(0, 29)},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(intersection(c.a, c.b), c.expected);
  }
}

TEST(attribute_list, difference_keeps_the_order_of_the_first_list) {
  // {45, A, 39, 40} less range(0, 39) tests the edge of the range: 39 is its last name and goes,
  // 40 is just past it and stays. In the last case 41 names lose the 21 even ones, leaving 20 odd
  // names, still descending.
  const std::vector<list_case> cases = {
      {"empty a", {}, {A}, {}},
      {"empty b", {B, A}, {}, {B, A}},
      {"C,A,B and B,C", {C, A, B}, {B, C}, {A}},
      {"all removed", {A, B}, {B, A, C}, {}},
      {"long a, short b", range(0, 19), {19, 0, 7}, concat(range(1, 6), range(8, 18))},
      {"short a, long b", {45, A, 39, 40}, range(0, 39), {45, 40}},
      {"both long", reversed(range(60, 100)), long_evens, {99, 97, 95, 93, 91, 89, 87, 85, 83, 81,
                                                           79, 77, 75, 73, 71, 69, 67, 65, 63, 61}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(difference(c.a, c.b), c.expected);
  }
}

// Names are interned by their bytes, so the set operations see a and A,
// and A and "A ", as different names.
TEST(attribute_list, names_that_differ_in_a_byte_are_different_members) {
  // The ids come from a real table here because the test is about bytes. It relies on intern
  // giving the same id when the same bytes are interned again.
  name_table names;
  const attribute_list list = {names.intern("A"), names.intern("")};
  EXPECT_TRUE(contains(list, names.intern("")));
  EXPECT_FALSE(contains(list, names.intern("a")));
  EXPECT_FALSE(contains(list, names.intern("A ")));
  EXPECT_EQ(intersection(list, attribute_list{names.intern("a"), names.intern("")}), attribute_list{names.intern("")});
}

// added is the result add() must return, which depends on the schemas added before it in the same
// case.
struct schema_add {
  attribute_list schema;
  bool added;
};

struct schema_list_case {
  const char* what;
  std::vector<schema_add> adds;
  std::vector<attribute_list> expected;
};

TEST(schema_list, keeps_one_schema_per_set_in_input_order) {
  const std::vector<schema_list_case> cases = {
      {"B,A after A,B is dropped; the earlier keeps its order", {{{A, B}, true}, {{B, A}, false}}, {{A, B}}},
      {"A,B,C after A,B is kept", {{{A, B}, true}, {{A, B, C}, true}}, {{A, B}, {A, B, C}}},
      {"A,B after A,B,C is kept", {{{A, B, C}, true}, {{A, B}, true}}, {{A, B, C}, {A, B}}},
      {"a schema is stored without repeats", {{{B, A, B}, true}, {{A, B}, false}}, {{B, A}}},
      {"the empty schema once", {{{}, true}, {{}, false}, {{A}, true}}, {{}, {A}}},
      {"long, reversed", {{range(0, 29), true}, {reversed(range(0, 29)), false}}, {range(0, 29)}},
  };
  for (const schema_list_case& c : cases) {
    SCOPED_TRACE(c.what);
    schema_list schemas;
    // The order of the adds matters: {B, A, B} is stored first as {B, A}, and that entry is what
    // makes the later {A, B} a duplicate.
    for (const schema_add& add : c.adds) EXPECT_EQ(schemas.add(add.schema), add.added);
    // Stops the test on a wrong size, so that the loop below never indexes past the end of
    // c.expected.
    ASSERT_EQ(schemas.size(), c.expected.size());
    for (std::size_t i = 0; i < schemas.size(); ++i) {
      EXPECT_EQ(attribute_list(schemas[i].begin(), schemas[i].end()), c.expected[i]);
    }
  }
}

// Enough schemas to make the index grow several times; every one of them
// must still be found, whatever order its names are given in.
TEST(schema_list, finds_equal_sets_among_many) {
  // The schemas are {0, 1}, {1, 2} and so on up to {2999, 3000}. Neighbours share a name, so a
  // match on one name must not count as equality.
  constexpr name_id count = 3000;
  schema_list schemas;
  for (name_id i = 0; i < count; ++i) ASSERT_TRUE(schemas.add(attribute_list{i, i + 1}));
  // The test comes before the decrement, so i runs from 2999 down to 0 and the loop also ends
  // properly for an unsigned name_id.
  for (name_id i = count; i-- > 0;) ASSERT_FALSE(schemas.add(attribute_list{i + 1, i}));
  ASSERT_EQ(schemas.size(), count);
  // The rejected adds must have left both the order of the schemas and the order of names within
  // each as first given.
  for (name_id i = 0; i < count; ++i)
    ASSERT_EQ(attribute_list(schemas[i].begin(), schemas[i].end()), (attribute_list{i, i + 1}));
  EXPECT_FALSE(schemas.empty());
}

// A list whose index was released finds its schemas again when it takes
// more: the index is built anew for all of them, at the size they need.
TEST(schema_list, finds_equal_sets_after_releasing_its_index) {
  constexpr name_id count = 3000;
  schema_list schemas;
  for (name_id i = 0; i < count; ++i) ASSERT_TRUE(schemas.add(attribute_list{i, i + 1}));
  schemas.release_index();
  // Only the index is gone; the 3000 schemas remain, as the rejected adds below show.
  EXPECT_EQ(schemas.probe_count(), 0U);
  for (name_id i = count; i-- > 0;) ASSERT_FALSE(schemas.add(attribute_list{i + 1, i}));
  // 3001 occurs in no earlier schema, so this set is new even though 0 is already in use, and it
  // brings the size to 3001.
  EXPECT_TRUE(schemas.add(attribute_list{count + 1, 0}));
  ASSERT_EQ(schemas.size(), std::size_t{count} + 1);
  EXPECT_GE(schemas.probe_count(), schemas.size());
}

}  // namespace
}  // namespace fdp
