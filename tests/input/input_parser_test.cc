// SPDX-License-Identifier: MIT
// The two line grammars, row by row, and the dropping of lines that repeat
// an earlier schema or record as a set.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/line_grammar.h"
#include "model/relational_model.h"
#include "support/named_lists.h"
#include "support/parse_line.h"

namespace fdp {
namespace {

using namespace std::string_view_literals;
using testing::names_list;
using testing::texts_of;

// A schema line and the names it must give, in order of first appearance and without repeats.
struct schema_case {
  std::string_view line;
  names_list schema;
};

// A comma ends a name, even an empty one, while the text after the last comma counts only if it is
// not empty. So "A," gives just A, and "A,," gives A and the empty name. In ",," both commas end
// an empty name, and the repeat is dropped, which leaves one.
TEST(parse_schema_line, splits_at_every_comma) {
  const std::vector<schema_case> cases = {
      {"A,B,A", {"A", "B"}},
      {"A,,B", {"A", "", "B"}},
      {"A,", {"A"}},
      {",A", {"", "A"}},
      {",", {""}},
      {"A B", {"A B"}},
      // Beyond the table: nothing else separates or is dropped.
      {"A,B", {"A", "B"}},
      {",,", {""}},
      {"A,,", {"A", ""}},
      {"A->B,C", {"A->B", "C"}},
      {" A ,\tB", {" A ", "\tB"}},
      {"A\0B,C"sv, {"A\0B"sv, "C"}},
      {"\xFC,\xF5", {"\xFC", "\xF5"}},
  };
  for (const schema_case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    // A fresh table and list for each row, so that no earlier row's schema can make this one count
    // as a repeat.
    name_table names;
    schema_list schemas;
    parse_schema_line(c.line, names, schemas);
    ASSERT_EQ(schemas.size(), 1U);
    EXPECT_EQ(texts_of(schemas[0], names), c.schema);
  }
}

// A dependency line and the two sides it must give. An empty list is a side without names, which
// differs from {""}, a side that holds the empty name.
struct dependency_case {
  std::string_view line;
  names_list left;
  names_list right;
};

// In these rows a name goes left when an arrow ends it, or a comma before the first arrow; it goes
// right when a later comma or the end of the line ends it. So in "A->B,C->D" the arrows send A and
// C left, while the comma sends B right and the end sends D. In "A,B" the comma sends A left and
// the end sends B right. Nothing is added for an empty rest at the end, as in "A->". A "-" that
// ends a name is dropped, and "--" inside a name leaves one.
TEST(parse_dependency_line, reads_both_sides) {
  const std::vector<dependency_case> cases = {
      {"A,B->C,D", {"A", "B"}, {"C", "D"}},
      {"A->B", {"A"}, {"B"}},
      {"A-B->C", {"A-B"}, {"C"}},
      {"A--B->C", {"A-B"}, {"C"}},
      {"A>B->C", {"A>B"}, {"C"}},
      {"A-,B->C", {"A", "B"}, {"C"}},
      {"A -> B", {"A "}, {" B"}},
      {"->A", {""}, {"A"}},
      {"A->", {"A"}, {}},
      {"A->B,", {"A"}, {"B"}},
      {"A->,B", {"A"}, {"", "B"}},
      {"A->B-", {"A"}, {"B"}},
      {"A->B->C", {"A", "B"}, {"C"}},
      {"A,A->B,B", {"A"}, {"B"}},
      {"A,B", {"A"}, {"B"}},
      {"A", {}, {"A"}},
      // Beyond the table.
      {"-", {}, {}},
      {">", {}, {">"}},
      {"A-", {}, {"A"}},
      {"A-->B", {"A"}, {"B"}},
      {"A->B-C", {"A"}, {"B-C"}},
      {"A->B,C->D", {"A", "C"}, {"B", "D"}},  // a second arrow adds to the left side too
      {"A,B,->C", {"A", "B", ""}, {"C"}},
      {"A,", {"A"}, {}},
      {",", {""}, {}},
      {"A\0B->C"sv, {"A\0B"sv}, {"C"}},
  };
  for (const dependency_case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    name_table names;
    dependency_list dependencies;
    parse_dependency_line(c.line, names, dependencies);
    // Even "-", which names nothing, must append a record, one with both sides empty.
    ASSERT_EQ(dependencies.size(), 1U);
    EXPECT_EQ(texts_of(dependencies[0].left, names), c.left);
    EXPECT_EQ(texts_of(dependencies[0].right, names), c.right);
  }
}

// A line without ",", "-" or ">" is one name: the right side of a record
// with an empty left side, spaces, tabs and all.
TEST(parse_dependency_line, a_line_of_ordinary_bytes_is_one_right_side_name) {
  const std::string_view line = " name with spaces\tand a tab; <= \xFC ";
  name_table names;
  dependency_list dependencies;
  parse_dependency_line(line, names, dependencies);
  ASSERT_EQ(dependencies.size(), 1U);
  EXPECT_TRUE(dependencies[0].left.empty());
  EXPECT_EQ(texts_of(dependencies[0].right, names), names_list{line});
}

// Lines parsed in order into one list, and those among them that must leave an entry. Both
// grammars' repeat tests use it.
struct section_case {
  const char* what;
  std::vector<std::string_view> lines;
  std::vector<std::string_view> kept;  // the lines whose parse was appended
};

// Schemas are compared as sets, so "A,B,B,A" and "A,B," both repeat "B,A". A schema that merely
// contains an earlier one is kept, as "A,B,C" is after "A,B".
TEST(parse_schema_line, drops_a_schema_equal_to_an_earlier_one) {
  const std::vector<section_case> cases = {
      {"B,A after A,B", {"A,B", "B,A"}, {"A,B"}},
      {"A,B,C after A,B", {"A,B", "A,B,C"}, {"A,B", "A,B,C"}},
      {"A,B,B,A after B,A", {"B,A", "A,B,B,A", "A,B,"}, {"B,A"}},
      {"A after A B", {"A B", "A"}, {"A B", "A"}},
  };
  for (const section_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    schema_list schemas;
    for (const std::string_view line : c.lines) parse_schema_line(line, names, schemas);
    // The expected entries come from parsing the kept lines alone, into a table of their own. Ids
    // mean something only within their table, so the two lists are compared by the names' texts.
    name_table expected_names;
    schema_list expected;
    for (const std::string_view line : c.kept) parse_schema_line(line, expected_names, expected);
    ASSERT_EQ(schemas.size(), c.kept.size());
    for (std::size_t i = 0; i < schemas.size(); ++i) {
      EXPECT_EQ(texts_of(schemas[i], names), texts_of(expected[i], expected_names));
    }
  }
}

// Two records are equal only if both their left sides and their right sides are equal as sets.
// "A,B" reads as A->B and so repeats it, but "->A" and "A" are both kept: the left side of the
// first holds the empty name, that of the second holds nothing.
TEST(parse_dependency_line, drops_a_record_equal_to_an_earlier_one) {
  const std::vector<section_case> cases = {
      {"B,A->C after A,B->C", {"A,B->C", "B,A->C"}, {"A,B->C"}},
      {"A->C after A,B->C", {"A,B->C", "A->C"}, {"A,B->C", "A->C"}},
      {"->A and A", {"->A", "A"}, {"->A", "A"}},
      {"A and ->A", {"A", "->A"}, {"A", "->A"}},
      {"A,A->B,B after A->B", {"A->B", "A,A->B,B", "A->B,"}, {"A->B"}},
      {"A,B after A->B", {"A->B", "A,B"}, {"A->B"}},
  };
  for (const section_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    dependency_list dependencies;
    for (const std::string_view line : c.lines) parse_dependency_line(line, names, dependencies);
    name_table expected_names;
    dependency_list expected;
    for (const std::string_view line : c.kept) parse_dependency_line(line, expected_names, expected);
    ASSERT_EQ(expected.size(), c.kept.size());  // the kept lines are distinct among themselves
    ASSERT_EQ(dependencies.size(), c.kept.size());
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      EXPECT_EQ(texts_of(dependencies[i].left, names), texts_of(expected[i].left, expected_names));
      EXPECT_EQ(texts_of(dependencies[i].right, names), texts_of(expected[i].right, expected_names));
    }
  }
}

// Names are shared between the two sections through one table.
TEST(input_parser, both_grammars_intern_into_one_table) {
  name_table names;
  schema_list schemas;
  dependency_list dependencies;
  parse_schema_line("A,B", names, schemas);
  parse_dependency_line("B->A", names, dependencies);
  // The dependency line finds both its names already in the table and adds none.
  EXPECT_EQ(names.size(), 2U);
  // Equal ids show the sharing: B is the second name of the schema and the left side of the
  // record, and A is the first name and the right side.
  EXPECT_EQ(dependencies[0].left[0], schemas[0][1]);
  EXPECT_EQ(dependencies[0].right[0], schemas[0][0]);
}

}  // namespace
}  // namespace fdp
