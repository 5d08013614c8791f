// SPDX-License-Identifier: MIT
// The arrays that grow by realloc and the records stored as one list with
// a byte for the left side's length, each against a simple model on random
// operations.
#include "model/flat_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "model/dependency_list.h"

namespace fdp {
namespace {

template <typename T>
std::vector<T> contents(const flat_array<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

TEST(flat_array, does_what_a_vector_does) {
  std::mt19937 random(5);
  flat_array<std::uint32_t> array;
  std::vector<std::uint32_t> model;
  for (int step = 0; step < 20000; ++step) {
    const auto value = static_cast<std::uint32_t>(random());
    switch (random() % 8) {
      case 0:
      case 1:
      case 2:
        array.push_back(value);
        model.push_back(value);
        break;
      case 3:
        if (!model.empty()) {
          array.pop_back();
          model.pop_back();
        }
        break;
      case 4: {
        const std::vector<std::uint32_t> more(random() % 40, value);
        array.append(more);
        model.insert(model.end(), more.begin(), more.end());
        break;
      }
      case 5: {
        const std::size_t size = random() % (2 * model.size() + 50);
        array.resize(size, value);
        model.resize(size, value);
        break;
      }
      case 6:
        array.shrink_to_fit();
        EXPECT_EQ(array.capacity(), array.size());
        break;
      default: {
        // Copies and moves keep the elements, and leave the source usable.
        flat_array<std::uint32_t> copy(array);
        flat_array<std::uint32_t> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved from, and left empty
        copy = moved;
        array = std::move(moved);
        EXPECT_EQ(contents(copy), model);
        break;
      }
    }
    ASSERT_EQ(contents(array), model) << "after step " << step;
    ASSERT_GE(array.capacity(), array.size());
  }
}

// Left sides of every length around the byte's limit (255 and more are
// kept apart), records dropped as repeats between them.
TEST(dependency_list, keeps_every_side_whatever_its_length) {
  std::mt19937 random(11);
  dependency_list list;
  std::vector<std::pair<attribute_list, attribute_list>> model;
  for (int step = 0; step < 3000; ++step) {
    const std::size_t lengths[] = {0, 1, 2, 254, 255, 256, 600};
    const std::size_t left_size = lengths[random() % std::size(lengths)];
    attribute_list left(left_size);
    for (std::size_t i = 0; i < left_size; ++i) left[i] = static_cast<name_id>(i);
    if (left_size > 0) left[0] = static_cast<name_id>(100000 + random() % 64);
    attribute_list right = {static_cast<name_id>(random() % 8), static_cast<name_id>(8 + random() % 8)};
    const bool repeat = std::find(model.begin(), model.end(), std::make_pair(left, right)) != model.end();
    ASSERT_EQ(list.add_unique(left, right), !repeat) << "step " << step;
    if (!repeat) model.emplace_back(left, right);
  }
  ASSERT_EQ(list.size(), model.size());
  for (std::size_t r = 0; r < model.size(); ++r) {
    const dependency_view record = list[r];
    ASSERT_EQ(attribute_list(record.left.begin(), record.left.end()), model[r].first) << "record " << r;
    ASSERT_EQ(attribute_list(record.right.begin(), record.right.end()), model[r].second) << "record " << r;
  }
}

}  // namespace
}  // namespace fdp
