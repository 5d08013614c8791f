// SPDX-License-Identifier: MIT
// The names' layers with single records folded into their names' edges,
// against layers() on the whole graph of names and records, on random
// records: one-name left sides (folded, on cycles and off them), longer
// ones and empty ones (nodes of their own), and names on no record.
#include "analysis/name_layers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/name_order.h"

namespace fdp {
namespace {

TEST(name_layers, match_the_layers_of_the_graph_of_names_and_records) {
  std::mt19937 random(20261223);
  const auto draw = [&random](std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t names = 1 + draw(12);
    dependency_list dependencies;
    const std::size_t records = draw(16);
    for (std::size_t r = 0; r < records; ++r) {
      // Mostly one left-side name, so that folded records meet each other.
      attribute_list left(draw(4) == 0 ? draw(4) : 1);
      for (name_id& name : left) name = static_cast<name_id>(draw(names));
      attribute_list right(draw(4));
      for (name_id& name : right) name = static_cast<name_id>(draw(names));
      dependencies.add(left, right);
    }
    const dependency_index index(dependencies, names);
    // The whole graph: names, then one node a record.
    const auto n = static_cast<std::uint32_t>(names);
    const auto degree = [&](std::uint32_t v) {
      return static_cast<std::uint32_t>(v < n ? index.started_by(v).size() : dependencies[v - n].right.size());
    };
    const auto successor = [&](std::uint32_t v, std::uint32_t i) {
      return v < n ? n + index.started_by(v)[i] : dependencies[v - n].right[i];
    };
    std::vector<std::uint32_t> expected = layers(names + dependencies.size(), degree, successor);
    expected.resize(names);
    EXPECT_EQ(name_layers(index, names), expected);
  }
}

}  // namespace
}  // namespace fdp
