// SPDX-License-Identifier: MIT
#include "analysis/name_layers.h"

#include <algorithm>
#include <memory>

#include "analysis/marked_numbering.h"
#include "analysis/name_order.h"

namespace fdp {

std::vector<std::uint32_t> name_layers(const dependency_index& index, std::size_t name_count) {
  const dependency_list& dependencies = index.dependencies();
  const auto names = static_cast<std::uint32_t>(name_count);
  const auto single = [&dependencies](std::uint32_t r) { return dependencies[r].left.size() == 1; };
  // Nodes 0..names-1 are the names; names + k is the k-th record that is
  // not single (a record of no left-side name is a source of its own).
  const marked_numbering kept(dependencies.size(),
                              [&](std::size_t r) { return !single(static_cast<std::uint32_t>(r)); });
  std::vector<std::uint32_t> kept_record;
  kept_record.reserve(kept.size());
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (!single(static_cast<std::uint32_t>(r))) kept_record.push_back(static_cast<std::uint32_t>(r));
  }
  const std::size_t nodes = name_count + kept.size();

  ordered_components ordered;
  {
    // The names' edges as arrays: a single record's right-side names, or
    // another record's node. Gone before the layers take their memory.
    std::vector<std::uint32_t> begin(name_count + 1, 0);
    for (std::uint32_t v = 0; v < names; ++v) {
      std::size_t edges = 0;
      for (const std::uint32_t r : index.started_by(v)) edges += single(r) ? dependencies[r].right.size() : 1;
      begin[v + 1] = begin[v] + static_cast<std::uint32_t>(edges);
    }
    std::vector<std::uint32_t> targets(begin[names]);
    std::size_t at = 0;
    for (std::uint32_t v = 0; v < names; ++v) {
      for (const std::uint32_t r : index.started_by(v)) {
        if (!single(r)) {
          targets[at++] = names + kept.number(r);
          continue;
        }
        for (const name_id name : dependencies[r].right) targets[at++] = name;
      }
    }
    const auto degree = [&](std::uint32_t x) {
      return x < names ? begin[x + 1] - begin[x]
                       : static_cast<std::uint32_t>(dependencies[kept_record[x - names]].right.size());
    };
    const auto successor = [&](std::uint32_t x, std::uint32_t i) {
      return x < names ? targets[begin[x] + i] : dependencies[kept_record[x - names]].right[i];
    };
    ordered = strong_components_in_order(nodes, degree, successor);
  }
  const std::vector<std::uint32_t>& component = ordered.component;
  std::uint32_t count = 0;
  for (const std::uint32_t c : component) count = std::max(count, c + 1);
  std::vector<std::uint32_t> depth(count, 0);
  const auto reach = [&](std::uint32_t from, std::uint32_t to, std::uint32_t steps) {
    if (component[to] != from) depth[component[to]] = std::max(depth[component[to]], depth[from] + steps);
  };
  // Sources complete last: from the end, each component comes after every
  // component with an edge into it, so its depth is final when reached.
  for (std::size_t m = nodes; m-- > 0;) {
    const std::uint32_t x = ordered.members[m];
    const std::uint32_t c = component[x];
    if (x >= names) {
      for (const name_id name : dependencies[kept_record[x - names]].right) reach(c, name, 1);
      continue;
    }
    for (const std::uint32_t r : index.started_by(x)) {
      if (!single(r)) {
        reach(c, names + kept.number(r), 1);
        continue;
      }
      // The record lies in x's component when one of its names does; else
      // it is a component of its own between x and its names.
      const attribute_span right = dependencies[r].right;
      const bool on_cycle = std::any_of(right.begin(), right.end(), [&](name_id name) { return component[name] == c; });
      for (const name_id name : right) reach(c, name, on_cycle ? 1 : 2);
    }
  }
  ordered.members.reset();
  std::vector<std::uint32_t> layer(name_count);
  for (std::uint32_t v = 0; v < names; ++v) layer[v] = depth[component[v]];
  return layer;
}

}  // namespace fdp
