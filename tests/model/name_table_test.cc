// SPDX-License-Identifier: MIT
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

// A name of at most 8 bytes whose last byte is not NUL is kept in its head
// and compared as one word; any other name is kept apart and its head holds
// its number among those. Names on both sides of that line, and short
// names whose padded bytes equal a long name's number, stay distinct, keep
// their bytes and are found again by every way of interning.
TEST(name_table, short_and_long_names_meet_without_mixing) {
  const std::vector<std::string_view> names_in_order = {
      "abcdefgh"sv,            // 8 bytes: short
      "abcdefghi"sv,           // 9 bytes: long number 0
      "abcdefg"sv,             // 7 bytes
      "abcdefg\0"sv,           // 8 bytes ending in NUL: long number 1
      "\x01"sv,                // pads to the word 1, long number 1's head
      "\0"sv,                  // one NUL: long number 2
      "\x02"sv,                // long number 2's head
      "\0\0\0\0\0\0\0\x03"sv,  // 8 bytes, NULs then a byte: short
      "\0\0\0\0\0\0\0"sv,      // 7 NULs: long
      "a\0b"sv,                // a NUL inside: short
      "a\0b\0"sv,              // and at the end too: long
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
      "abcd"sv,
      "abc"sv,
      "ab"sv,
      "a"sv,
      ""sv,
      "bcd"sv,
      "abce"sv,
      "abcdefgi"sv,
      "bbcdefgh"sv,
  };
  name_table names;
  for (std::size_t i = 0; i < names_in_order.size(); ++i) ASSERT_EQ(names.intern(names_in_order[i]), i);
  for (std::size_t i = 0; i < names_in_order.size(); ++i) {
    const std::string_view name = names_in_order[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(names.text(static_cast<name_id>(i)), name);
    EXPECT_EQ(names.find(std::string(name)), i);
    EXPECT_EQ(names.intern(std::string(name)), i);
    // The staged lookup, with the right candidate, a wrong one and none.
    const std::uint64_t hash = names.hash(name);
    EXPECT_EQ(names.intern_hashed(name, hash, names.candidate(hash)), i);
    for (std::size_t other = 0; other < names_in_order.size(); ++other) {
      names.prefetch_text(static_cast<name_id>(other));
      EXPECT_EQ(names.intern_hashed(name, hash, static_cast<name_id>(other)), i) << other;
    }
    EXPECT_EQ(names.intern_hashed(name, hash, no_entry), i);
  }
  EXPECT_EQ(names.size(), names_in_order.size());
  EXPECT_EQ(names.find("abcdefgh\0"sv), std::nullopt);
  EXPECT_EQ(names.find("\x03"sv), std::nullopt);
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

// A table whose index was released still finds every name, short and long,
// and takes new ones, building its index again.
TEST(name_table, names_are_found_after_the_index_is_released) {
  const std::vector<std::string> texts = {"A", "", "12345678", "123456789", std::string("B\0", 2), "long name here"};
  name_table names;
  for (const std::string& text : texts) names.intern(text);
  names.release_index();
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(names.find(texts[i]), i) << i;
  EXPECT_EQ(names.find("B"), std::nullopt);
  EXPECT_EQ(names.find("1234567"), std::nullopt);
  EXPECT_EQ(names.intern("long name here"), 5U);
  EXPECT_EQ(names.intern("C"), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(names.find(texts[i]), i) << i;
  EXPECT_EQ(names.find("C"), texts.size());
  EXPECT_GE(names.probe_count(), names.size());
}

}  // namespace
}  // namespace fdp
