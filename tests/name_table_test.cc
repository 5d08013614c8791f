// Interning of attribute names: one id per distinct byte string, whatever
// the bytes are, stable while the table grows.
#include "model/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace fdp {
namespace {

using namespace std::string_view_literals;

TEST(name_table, ids_are_dense_in_order_of_first_appearance) {
  name_table names;
  EXPECT_EQ(names.size(), 0U);
  EXPECT_EQ(names.intern("B"), 0U);
  EXPECT_EQ(names.intern("A"), 1U);
  EXPECT_EQ(names.intern("B"), 0U);
  EXPECT_EQ(names.intern("C"), 2U);
  EXPECT_EQ(names.size(), 3U);
  EXPECT_EQ(names.text(0), "B");
  EXPECT_EQ(names.text(1), "A");
  EXPECT_EQ(names.text(2), "C");
}

// Names that differ in any byte, in length, or only after a NUL are
// different names; each keeps its exact bytes.
TEST(name_table, names_are_compared_byte_for_byte) {
  const std::vector<std::string_view> distinct = {
      "A"sv, "a"sv, "A "sv, " A"sv, "A\0"sv, "A\0B"sv, "A\0C"sv, "\0"sv, ""sv, "AB"sv, "A\tB"sv, "\xFC"sv, "-"sv, ">"sv,
  };
  name_table names;
  std::vector<name_id> ids;
  ids.reserve(distinct.size());
  for (const std::string_view name : distinct) ids.push_back(names.intern(name));
  ASSERT_EQ(names.size(), distinct.size());
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ids[i], i);
    EXPECT_EQ(names.text(ids[i]), distinct[i]);
    EXPECT_EQ(names.text(ids[i]).size(), distinct[i].size());
    EXPECT_EQ(names.intern(std::string(distinct[i])), ids[i]);  // a copy of the bytes finds the same id
    EXPECT_EQ(names.find(distinct[i]), ids[i]);
  }
  EXPECT_EQ(names.size(), distinct.size());
}

TEST(name_table, the_empty_name_is_a_name_like_any_other) {
  name_table names;
  EXPECT_EQ(names.find(""), std::nullopt);
  const name_id a = names.intern("A");
  EXPECT_EQ(names.find(""), std::nullopt);
  const name_id empty = names.intern("");
  EXPECT_NE(empty, a);
  EXPECT_EQ(names.intern(""), empty);
  EXPECT_EQ(names.find(""), empty);
  EXPECT_EQ(names.text(empty), "");
  EXPECT_EQ(names.text(a), "A");  // the empty name does not disturb its neighbour's bytes
  EXPECT_EQ(names.intern("B"), 2U);
  EXPECT_EQ(names.text(2), "B");
}

TEST(name_table, find_does_not_add) {
  name_table names;
  EXPECT_EQ(names.find("A"), std::nullopt);  // on a table that has no slots yet
  names.intern("A");
  EXPECT_EQ(names.find("B"), std::nullopt);
  EXPECT_EQ(names.find("A "), std::nullopt);
  EXPECT_EQ(names.size(), 1U);
}

// Far more names than the first hash table holds: every growth must keep
// every id and every text.
TEST(name_table, many_names_keep_their_ids_through_growth) {
  constexpr std::size_t count = 100000;
  const auto name_of = [](std::size_t i) { return "name" + std::to_string(i); };
  name_table names;
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(names.intern(name_of(i)), i);
    ASSERT_EQ(names.intern(name_of(i / 2)), i / 2);  // earlier names are found while the table grows
  }
  ASSERT_EQ(names.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(names.text(static_cast<name_id>(i)), name_of(i));
    ASSERT_EQ(names.find(name_of(i)), i);
  }
  EXPECT_EQ(names.find(name_of(count)), std::nullopt);
}

}  // namespace
}  // namespace fdp
