// SPDX-License-Identifier: MIT
// The strongly connected components and the layers of a graph, checked
// against their definitions (mutual reach, the longest path from a source)
// on small graphs of every shape and on many random ones.
#include "analysis/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fdp {
namespace {

using graph = std::vector<std::vector<std::uint32_t>>;  // [v]: v's successors, in edge order

struct ordered {
  std::vector<std::uint32_t> component;
  std::vector<std::uint32_t> members;  // as the components completed
};

ordered components_of(const graph& g) {
  ordered result;
  result.component = strong_components(
      g.size(), [&g](std::uint32_t v) { return static_cast<std::uint32_t>(g[v].size()); },
      [&g](std::uint32_t v, std::uint32_t i) { return g[v][i]; },
      [&result](std::uint32_t v) { result.members.push_back(v); });
  return result;
}

std::vector<std::uint32_t> layers_of(const graph& g) {
  return layers(
      g.size(), [&g](std::uint32_t v) { return static_cast<std::uint32_t>(g[v].size()); },
      [&g](std::uint32_t v, std::uint32_t i) { return g[v][i]; });
}

// reach[u][v]: a path (possibly empty) leads from u to v.
std::vector<std::vector<bool>> reach_of(const graph& g) {
  const std::size_t n = g.size();
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (std::size_t u = 0; u < n; ++u) {
    std::vector<std::uint32_t> todo = {static_cast<std::uint32_t>(u)};
    reach[u][u] = true;
    while (!todo.empty()) {
      const std::uint32_t v = todo.back();
      todo.pop_back();
      for (const std::uint32_t w : g[v]) {
        if (!reach[u][w]) {
          reach[u][w] = true;
          todo.push_back(w);
        }
      }
    }
  }
  return reach;
}

// Checks the components and the layers of `g` against the definitions.
void check(const graph& g) {
  const std::size_t n = g.size();
  const ordered found = components_of(g);
  const std::vector<std::vector<bool>> reach = reach_of(g);
  ASSERT_EQ(found.component.size(), n);
  std::uint32_t count = 0;
  for (const std::uint32_t c : found.component) count = std::max(count, c + 1);
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t v = 0; v < n; ++v) {
      EXPECT_EQ(found.component[u] == found.component[v], reach[u][v] && reach[v][u]) << u << " and " << v;
    }
    for (const std::uint32_t w : g[u]) EXPECT_LE(found.component[w], found.component[u]) << u << " -> " << w;
  }
  // Every number below the count is a component, and each node is named
  // once, its component's members together, in the components' order.
  ASSERT_EQ(found.members.size(), n);
  std::vector<bool> named(n, false);
  for (std::size_t m = 0; m < n; ++m) {
    const std::uint32_t v = found.members[m];
    ASSERT_LT(v, n);
    EXPECT_FALSE(named[v]) << v;
    named[v] = true;
    if (m > 0) {
      const std::uint32_t before = found.component[found.members[m - 1]];
      EXPECT_TRUE(found.component[v] == before || found.component[v] == before + 1) << "at " << m;
    }
  }
  if (n > 0) {
    EXPECT_EQ(found.component[found.members.front()], 0U);
    EXPECT_EQ(found.component[found.members.back()], count - 1);
  }

  // The layer of v: the most components a path from a source passes before
  // v's, found by relaxing the edges between components until nothing
  // changes (the graph of components has no cycle).
  std::vector<std::uint32_t> longest(n, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t u = 0; u < n; ++u) {
      for (const std::uint32_t w : g[u]) {
        const std::uint32_t step = found.component[w] != found.component[u] ? 1 : 0;
        if (longest[u] + step > longest[w]) {
          longest[w] = longest[u] + step;
          changed = true;
        }
      }
    }
  }
  EXPECT_EQ(layers_of(g), longest);
}

TEST(name_order, small_graphs_of_every_shape) {
  const std::vector<std::pair<const char*, graph>> cases = {
      {"no node", {}},
      {"one node", {{}}},
      {"a loop", {{0}}},
      {"two apart", {{}, {}}},
      {"an edge", {{1}, {}}},
      {"an edge backwards", {{}, {0}}},
      {"a cycle of two", {{1}, {0}}},
      {"a chain", {{1}, {2}, {3}, {}}},
      {"a cycle of four", {{1}, {2}, {3}, {0}}},
      {"two cycles in a row", {{1}, {0, 2}, {3}, {2}}},
      {"a diamond", {{1, 2}, {3}, {3}, {}}},
      {"a long and a short way", {{1, 3}, {2}, {3}, {}}},
      {"a cycle reached from two sides", {{2}, {3}, {3}, {2, 4}, {}}},
      {"nested cycles", {{1}, {2, 0}, {3, 1}, {0}}},
      {"an edge into a finished component", {{1, 2}, {}, {1}}},
      {"repeated edges", {{1, 1}, {0, 0}, {1}}},
  };
  for (const auto& [what, g] : cases) {
    SCOPED_TRACE(what);
    check(g);
  }
}

TEST(name_order, random_graphs_match_the_definitions) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + random() % 24;
    const std::size_t edges = random() % (3 * n);
    graph g(n);
    for (std::size_t e = 0; e < edges; ++e) g[random() % n].push_back(static_cast<std::uint32_t>(random() % n));
    SCOPED_TRACE(round);
    check(g);
    if (::testing::Test::HasFailure()) return;
  }
}

// A chain of a million nodes is walked without recursion, and its layers
// count along it.
TEST(name_order, a_long_chain_needs_no_call_stack) {
  constexpr std::uint32_t n = 1000000;
  const auto degree = [](std::uint32_t v) { return v + 1 < n ? 1U : 0U; };
  const auto successor = [](std::uint32_t v, std::uint32_t) { return v + 1; };
  const std::vector<std::uint32_t> layer = layers(n, degree, successor);
  ASSERT_EQ(layer.size(), n);
  for (std::uint32_t v = 0; v < n; v += 99991) EXPECT_EQ(layer[v], v);
  // Closed into one cycle, it is one component.
  const auto around = [](std::uint32_t v, std::uint32_t) { return (v + 1) % n; };
  const std::vector<std::uint32_t> component = strong_components(
      n, [](std::uint32_t) { return 1U; }, around);
  EXPECT_TRUE(std::all_of(component.begin(), component.end(), [](std::uint32_t c) { return c == 0; }));
}

}  // namespace
}  // namespace fdp
