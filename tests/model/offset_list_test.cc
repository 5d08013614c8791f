// SPDX-License-Identifier: MIT
// The 4-byte offset list must give back every offset exactly, also past
// 4 GiB, where only the low 32 bits are stored per entry.
#include "model/offset_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fdp {
namespace {

constexpr std::size_t four_gib = std::size_t{1} << 32U;

struct offsets_case {
  const char* what;
  std::vector<std::size_t> offsets;  // non-decreasing
};

TEST(offset_list, gives_back_every_offset) {
  const std::vector<offsets_case> cases = {
      {"small", {0, 0, 3, 7, 7, 100}},
      {"just below and at 4 GiB", {four_gib - 5, four_gib - 1, four_gib, four_gib + 1}},
      {"one step skips a whole 4 GiB", {1, 2 * four_gib + 5, 2 * four_gib + 5, 3 * four_gib}},
      {"equal low bits in different steps", {7, four_gib + 7, 2 * four_gib + 7}},
  };
  for (const offsets_case& c : cases) {
    SCOPED_TRACE(c.what);
    offset_list list;
    for (const std::size_t offset : c.offsets) list.push_back(offset);
    ASSERT_EQ(list.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(list[i], c.offsets[i]) << "entry " << i;
    EXPECT_EQ(list.back(), c.offsets.back());
    // Taking entries off and putting others on keeps the rest exact.
    while (list.size() > 1) {
      list.pop_back();
      EXPECT_EQ(list.back(), c.offsets[list.size() - 1]);
    }
    // New entries in place of removed ones that had passed a step.
    for (std::size_t i = 1; i <= 3; ++i) list.push_back(c.offsets[0] + i);
    for (std::size_t i = 0; i <= 3; ++i) EXPECT_EQ(list[i], c.offsets[0] + i) << "new entry " << i;
  }
}

}  // namespace
}  // namespace fdp
