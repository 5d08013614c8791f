// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_NAME_ORDER_H
#define FDPRESERVE_ANALYSIS_NAME_ORDER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace fdp {

// The strongly connected components of a graph of `nodes` nodes, where
// `degree(v)` is the number of v's edges and `successor(v, i)` the target
// of the i-th. Returns each node's component, numbered in the order the
// components complete: every edge leads to a component of the same or a
// smaller number. `on_member(v)` is called for each node as its component
// completes, the members of one component one after another.
//
// Tarjan's method in the form that keeps one word a node: a node's visit
// number while it is open, lowered to the smallest one it reaches, and its
// component once done. Components take numbers from `nodes` down, above
// every visit number still in use, so a done node never lowers an open
// one. Without recursion: a chain of millions of names must not exhaust
// the call stack. On designs of millions of entries this is the analysis's
// largest moment, so every word a node counts.
namespace name_order_detail {

// strong_components, with `order` made to hold `nodes` entries: the open
// nodes lie at its end, and with `keep_order` the nodes in the order their
// components complete at its start. A node is open or done, never both,
// so the two never meet: one word a node for both.
template <typename Degree, typename Successor, typename OnMember>
[[nodiscard]] std::vector<std::uint32_t> components(std::size_t nodes, Degree degree, Successor successor,
                                                    OnMember on_member, std::unique_ptr<std::uint32_t[]>& order,
                                                    bool keep_order) {
  constexpr std::uint32_t unvisited = 0;
  std::vector<std::uint32_t> rank(nodes, unvisited);
  // Made without its words being touched (make_unique would clear them):
  // only as much as the walk uses is ever in memory.
  order = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[nodes]);
  std::size_t open = nodes;  // order[open..nodes): walked, waiting for the root of their component, last on top
  std::size_t done = 0;      // order[0..done): the members so far, with keep_order
  struct call {
    std::uint32_t node;
    std::uint32_t next;   // its next edge
    std::uint32_t given;  // its visit number: it roots a component if its rank stays so
  };
  std::vector<call> calls;
  // Room for the deepest walk, reserved but touched only as deep as the
  // walk goes: a stack of millions of frames that grew by copies would
  // hold the old and the new one at once.
  calls.reserve(nodes);
  std::uint32_t visit = 1;
  auto component = static_cast<std::uint32_t>(nodes);
  const auto enter = [&](std::uint32_t v) {
    rank[v] = visit;
    calls.push_back({v, 0, visit});
    ++visit;
  };
  for (std::size_t root = 0; root < nodes; ++root) {
    if (rank[root] != unvisited) continue;
    enter(static_cast<std::uint32_t>(root));
    while (!calls.empty()) {
      call& top = calls.back();
      const std::uint32_t v = top.node;
      if (top.next < degree(v)) {
        const std::uint32_t w = successor(v, top.next++);
        if (rank[w] == unvisited) {
          enter(w);
        } else if (rank[w] < rank[v]) {
          rank[v] = rank[w];
        }
        continue;
      }
      const bool roots = rank[v] == top.given;
      calls.pop_back();
      if (roots) {
        // v and the open nodes visited after it form its component.
        --visit;
        while (open < nodes && rank[v] <= rank[order[open]]) {
          const std::uint32_t w = order[open++];
          rank[w] = component;
          --visit;
          if (keep_order) order[done++] = w;
          on_member(w);
        }
        rank[v] = component;
        if (keep_order) order[done++] = v;
        on_member(v);
        --component;
      } else {
        order[--open] = v;
      }
      if (!calls.empty() && rank[v] < rank[calls.back().node]) rank[calls.back().node] = rank[v];
    }
  }
  // Numbers from 0 in the order of completion.
  for (std::uint32_t& c : rank) c = static_cast<std::uint32_t>(nodes) - c;
  return rank;
}

}  // namespace name_order_detail

template <typename Degree, typename Successor, typename OnMember>
[[nodiscard]] std::vector<std::uint32_t> strong_components(std::size_t nodes, Degree degree, Successor successor,
                                                           OnMember on_member) {
  std::unique_ptr<std::uint32_t[]> order;
  return name_order_detail::components(nodes, degree, successor, on_member, order, false);
}

// The components, and the nodes in the order their components complete
// (grouped by component, the components' numbers ascending), in one word
// a node besides the components (the open nodes of the walk share it).
struct ordered_components {
  std::vector<std::uint32_t> component;
  std::unique_ptr<std::uint32_t[]> members;  // as many as the nodes
};
template <typename Degree, typename Successor>
[[nodiscard]] ordered_components strong_components_in_order(std::size_t nodes, Degree degree, Successor successor) {
  ordered_components result;
  result.component = name_order_detail::components(
      nodes, degree, successor, [](std::uint32_t) {}, result.members, true);
  return result;
}

template <typename Degree, typename Successor>
[[nodiscard]] std::vector<std::uint32_t> strong_components(std::size_t nodes, Degree degree, Successor successor) {
  return strong_components(nodes, degree, successor, [](std::uint32_t) {});
}

// For each node, the length of the longest path from a source of the
// graph of components to its component: an edge between two components
// always leads to a larger layer, an edge within one keeps it. So no
// derivation of a name passes a name of a larger layer.
template <typename Degree, typename Successor>
[[nodiscard]] std::vector<std::uint32_t> layers(std::size_t nodes, Degree degree, Successor successor) {
  // The nodes in the order their components complete, so grouped by
  // component: the components' numbers ascend along it.
  ordered_components ordered = strong_components_in_order(nodes, degree, successor);
  std::vector<std::uint32_t> component = std::move(ordered.component);
  const std::unique_ptr<std::uint32_t[]> members = std::move(ordered.members);
  std::uint32_t count = 0;
  for (const std::uint32_t c : component) count = std::max(count, c + 1);
  std::vector<std::uint32_t> depth(count, 0);
  // Sources complete last: from the end, each component comes after every
  // component with an edge into it, so its depth is final when reached.
  for (std::size_t m = nodes; m-- > 0;) {
    const std::uint32_t v = members[m];
    const std::uint32_t c = component[v];
    for (std::uint32_t i = 0; i < degree(v); ++i) {
      const std::uint32_t w = successor(v, i);
      if (component[w] != c) depth[component[w]] = std::max(depth[component[w]], depth[c] + 1);
    }
  }
  // The components' array becomes the layers'.
  for (std::uint32_t& c : component) c = depth[c];
  return component;
}

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_NAME_ORDER_H
