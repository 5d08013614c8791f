#ifndef FDPRESERVE_ANALYSIS_NAME_ORDER_H
#define FDPRESERVE_ANALYSIS_NAME_ORDER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fdp {

// The strongly connected components of a graph of `nodes` nodes, where
// `degree(v)` is the number of v's edges and `successor(v, i)` the target
// of the i-th. Tarjan's method without recursion (a chain of millions of
// names must not exhaust the call stack). Returns each node's component,
// numbered in the order the components complete: every edge leads to a
// component of the same or a smaller number.
template <typename Degree, typename Successor>
[[nodiscard]] std::vector<std::uint32_t> strong_components(std::size_t nodes, Degree degree, Successor successor) {
  constexpr std::uint32_t unvisited = 0xffffffffU;
  std::vector<std::uint32_t> component(nodes, unvisited);
  std::vector<std::uint32_t> order(nodes, unvisited);  // visit number
  std::vector<std::uint32_t> low(nodes, 0);
  std::vector<std::uint32_t> stack;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // node, next edge
  std::uint32_t visited = 0;
  std::uint32_t components = 0;
  for (std::size_t root = 0; root < nodes; ++root) {
    if (order[root] != unvisited) continue;
    const auto enter = [&](std::uint32_t v) {
      order[v] = low[v] = visited++;
      stack.push_back(v);
      calls.emplace_back(v, 0);
    };
    enter(static_cast<std::uint32_t>(root));
    while (!calls.empty()) {
      auto& [v, next] = calls.back();
      if (next < degree(v)) {
        const std::uint32_t w = successor(v, next++);
        if (order[w] == unvisited) {
          enter(w);
        } else if (component[w] == unvisited && order[w] < low[v]) {
          low[v] = order[w];
        }
        continue;
      }
      const std::uint32_t done = v;
      calls.pop_back();
      if (!calls.empty() && low[done] < low[calls.back().first]) low[calls.back().first] = low[done];
      if (low[done] == order[done]) {
        std::uint32_t w = unvisited;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = components;
        } while (w != done);
        ++components;
      }
    }
  }
  return component;
}

// For each node, the length of the longest path from a source of the
// graph of components to its component: an edge between two components
// always leads to a larger layer, an edge within one keeps it. So no
// derivation of a name passes a name of a larger layer.
template <typename Degree, typename Successor>
[[nodiscard]] std::vector<std::uint32_t> layers(std::size_t nodes, Degree degree, Successor successor) {
  const std::vector<std::uint32_t> component = strong_components(nodes, degree, successor);
  std::uint32_t count = 0;
  for (const std::uint32_t c : component) count = std::max(count, c + 1);
  // The nodes grouped by component, by a counting sort.
  std::vector<std::uint32_t> begin(std::size_t{count} + 1, 0);
  for (const std::uint32_t c : component) ++begin[c + 1];
  for (std::size_t c = 0; c < count; ++c) begin[c + 1] += begin[c];
  std::vector<std::uint32_t> members(nodes);
  {
    std::vector<std::uint32_t> fill(begin.begin(), begin.end() - 1);
    for (std::size_t v = 0; v < nodes; ++v) members[fill[component[v]]++] = static_cast<std::uint32_t>(v);
  }
  std::vector<std::uint32_t> depth(count, 0);
  // Sources complete last: the largest numbers come first in topological order.
  for (std::size_t c = count; c-- > 0;) {
    for (std::uint32_t m = begin[c]; m < begin[c + 1]; ++m) {
      const std::uint32_t v = members[m];
      for (std::uint32_t i = 0; i < degree(v); ++i) {
        const std::uint32_t w = successor(v, i);
        if (component[w] != c) depth[component[w]] = std::max(depth[component[w]], depth[c] + 1);
      }
    }
  }
  std::vector<std::uint32_t> layer(nodes);
  for (std::size_t v = 0; v < nodes; ++v) layer[v] = depth[component[v]];
  return layer;
}

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_NAME_ORDER_H
