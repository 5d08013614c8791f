// SPDX-License-Identifier: MIT
// The names of a derivation step, two in place and more in a block whose
// address takes their place, against a vector on random operations: the
// growths past two and past each power of two, the erases back within two,
// copies and moves of either kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "analysis/explanation.h"

namespace fdp {
namespace {

std::vector<name_id> contents(const step_names& names) { return {names.begin(), names.end()}; }

TEST(step_names, does_what_a_vector_does) {
  std::mt19937 random(11);
  // Two of each, so that copies and moves go between them.
  std::vector<step_names> held(2);
  std::vector<std::vector<name_id>> model(2);
  for (int op = 0; op < 40000; ++op) {
    const std::size_t k = random() % 2;
    step_names& names = held[k];
    std::vector<name_id>& expected = model[k];
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const auto name = static_cast<name_id>(random());
        names.push_back(name);
        expected.push_back(name);
        break;
      }
      case 4:
      case 5:
        if (!expected.empty()) {
          const std::size_t at = random() % expected.size();
          const name_id* next = names.erase(names.begin() + at);
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
          ASSERT_EQ(next, names.begin() + at) << op;
        }
        break;
      case 6:
        held[1 - k] = names;
        model[1 - k] = expected;
        break;
      case 7:
        held[1 - k] = std::move(names);
        model[1 - k] = std::move(expected);
        names = step_names();
        expected.clear();
        break;
      case 8: {
        step_names copied(names);
        ASSERT_EQ(contents(copied), expected) << op;
        step_names moved(std::move(copied));
        ASSERT_EQ(contents(moved), expected) << op;
        ASSERT_TRUE(moved == names) << op;
        break;
      }
      default:
        // Left small now and then, so that the growths past two recur.
        if (random() % 4 == 0) {
          names = step_names{1, 2};
          expected = {1, 2};
        }
        break;
    }
    ASSERT_EQ(contents(names), expected) << op;
    ASSERT_EQ(names.size(), expected.size()) << op;
    ASSERT_EQ(names.empty(), expected.empty()) << op;
    const attribute_span span = names;
    ASSERT_EQ(std::vector<name_id>(span.begin(), span.end()), expected) << op;
  }
}

}  // namespace
}  // namespace fdp
