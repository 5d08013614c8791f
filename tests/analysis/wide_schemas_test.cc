// SPDX-License-Identifier: MIT
// The numbering of the wide schemas against its definition: on random
// choices of which schemas are wide, a wide schema's number is the count
// of wide schemas before it.
#include "analysis/wide_schemas.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fdp {
namespace {

TEST(wide_schemas, numbers_each_wide_schema_by_the_wide_ones_before_it) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 500; ++trial) {
    SCOPED_TRACE(trial);
    // Lengths around the words' edges, and densities from none to all.
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 300)(random);
    const std::size_t per_eight = std::uniform_int_distribution<std::size_t>(0, 8)(random);
    std::vector<bool> wide(count);
    for (std::size_t s = 0; s < count; ++s)
      wide[s] = std::uniform_int_distribution<std::size_t>(1, 8)(random) <= per_eight;
    const wide_schemas numbers(count, [&wide](std::size_t s) { return wide[s]; });
    std::uint32_t before = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if (!wide[s]) continue;
      EXPECT_EQ(numbers.number(static_cast<std::uint32_t>(s)), before) << "schema " << s;
      ++before;
    }
    EXPECT_EQ(numbers.size(), before);
  }
}

}  // namespace
}  // namespace fdp
