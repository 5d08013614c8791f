// SPDX-License-Identifier: MIT
// The numbering of marked entries against its definition: on random
// choices of which entries are marked, a marked entry's number is the
// count of marked entries before it.
#include "analysis/marked_numbering.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fdp {
namespace {

TEST(marked_numbering, numbers_each_marked_entry_by_the_marked_ones_before_it) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 500; ++trial) {
    SCOPED_TRACE(trial);
    // Lengths around the words' edges, and densities from none to all.
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 300)(random);
    const std::size_t per_eight = std::uniform_int_distribution<std::size_t>(0, 8)(random);
    std::vector<bool> marked(count);
    for (std::size_t s = 0; s < count; ++s)
      marked[s] = std::uniform_int_distribution<std::size_t>(1, 8)(random) <= per_eight;
    const marked_numbering numbers(count, [&marked](std::size_t s) { return marked[s]; });
    std::uint32_t before = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if (!marked[s]) continue;
      EXPECT_EQ(numbers.number(static_cast<std::uint32_t>(s)), before) << "entry " << s;
      ++before;
    }
    EXPECT_EQ(numbers.size(), before);
  }
}

}  // namespace
}  // namespace fdp
