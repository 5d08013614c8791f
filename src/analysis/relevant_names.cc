// SPDX-License-Identifier: MIT
#include "analysis/relevant_names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "analysis/closure.h"

namespace fdp {

relevant_design::relevant_design(const schema_list& schemas, const dependency_list& dependencies)
    : schemas_(&schemas), dependencies_(&dependencies) {
  const std::size_t bound = fdp::name_bound(schemas, dependencies);
  bound_ = bound;
  // A byte a name to count the relevant ones first: where most names are,
  // the view is not made and costs no more than that.
  std::vector<std::uint8_t> relevant(bound, 0);
  std::size_t count = 0;
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    for (const attribute_span side : {dependencies[r].left, dependencies[r].right}) {
      for (const name_id name : side) {
        count += relevant[name] == 0 ? 1U : 0U;
        relevant[name] = 1;
      }
    }
  }
  if (2 * count > bound) return;
  // The view's ids in order of first use; a name is found again by a binary
  // search among the relevant ones, sorted, so that the view costs a few
  // bytes a relevant name and the one byte a name above.
  original_.reserve(count);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    for (const attribute_span side : {dependencies[r].left, dependencies[r].right}) {
      for (const name_id name : side) {
        if (relevant[name] != 1) continue;
        relevant[name] = 2;  // numbered
        original_.push_back(name);
      }
    }
  }
  std::vector<std::pair<name_id, name_id>> sorted;  // (design id, view id)
  sorted.reserve(count);
  for (std::size_t v = 0; v < original_.size(); ++v) sorted.emplace_back(original_[v], static_cast<name_id>(v));
  std::sort(sorted.begin(), sorted.end());
  const auto renamed = [&sorted](name_id name) {
    return std::lower_bound(sorted.begin(), sorted.end(), std::pair<name_id, name_id>{name, 0})->second;
  };
  compact_ = true;
  bound_ = count;
  attribute_list list;
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    list.clear();
    for (const name_id name : schemas[s]) {
      if (relevant[name] != 0) list.push_back(renamed(name));
    }
    compact_schemas_.append_as_is(list);
  }
  attribute_list left;
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    left.clear();
    list.clear();
    for (const name_id name : dependencies[r].left) left.push_back(renamed(name));
    for (const name_id name : dependencies[r].right) list.push_back(renamed(name));
    compact_dependencies_.add_unique(left, list);
  }
  compact_dependencies_.release_index();  // the view takes no more records
}

std::size_t names_held(const dependency_list& dependencies, std::size_t bound, const task_runner& run,
                       std::size_t pieces) {
  pieces = std::max<std::size_t>(pieces, 1);
  const std::size_t words = (bound + 63) / 64;
  std::vector<std::vector<std::uint64_t>> marked(pieces);
  const std::size_t count = dependencies.size();
  run(pieces, [&](std::size_t piece) {
    std::vector<std::uint64_t>& bits = marked[piece];
    bits.assign(words, 0);
    for (std::size_t r = count * piece / pieces; r < count * (piece + 1) / pieces; ++r) {
      for (const attribute_span side : {dependencies[r].left, dependencies[r].right}) {
        for (const name_id name : side) bits[name / 64] |= std::uint64_t{1} << (name % 64);
      }
    }
  });
  std::vector<std::size_t> held(pieces, 0);
  run(pieces, [&](std::size_t range) {
    for (std::size_t w = words * range / pieces; w < words * (range + 1) / pieces; ++w) {
      std::uint64_t any = 0;
      for (const std::vector<std::uint64_t>& bits : marked) any |= bits[w];
      held[range] += static_cast<std::size_t>(std::popcount(any));
    }
  });
  std::size_t all = 0;
  for (const std::size_t h : held) all += h;
  return all;
}

relevant_design::relevant_design(schema_list&& schemas, dependency_list&& dependencies, std::size_t bound,
                                 const task_runner* run, std::size_t pieces)
    : bound_(bound),
      owned_(true),
      compact_schemas_(std::move(schemas)),
      compact_dependencies_(std::move(dependencies)) {
  // The lists take no more entries: the indexes that found repeats go.
  compact_schemas_.release_index();
  compact_dependencies_.release_index();
  // Counted first at a byte a name, as above: a view that is not made
  // costs no more than that.
  std::size_t count = 0;
  if (run != nullptr && pieces > 1) {
    count = names_held(compact_dependencies_, bound_, *run, pieces);
  } else {
    std::vector<std::uint8_t> relevant(bound_, 0);
    for (std::size_t r = 0; r < compact_dependencies_.size(); ++r) {
      for (const name_id name : compact_dependencies_[r].left) {
        count += relevant[name] == 0 ? 1U : 0U;
        relevant[name] = 1;
      }
      for (const name_id name : compact_dependencies_[r].right) {
        count += relevant[name] == 0 ? 1U : 0U;
        relevant[name] = 1;
      }
    }
  }
  if (4 * count > 3 * bound_) return;
  // The view's ids in order of first use, as above, found again directly.
  std::vector<name_id> view_id(bound_, no_entry);
  original_.reserve(count);
  for (std::size_t r = 0; r < compact_dependencies_.size(); ++r) {
    for (const attribute_span side : {compact_dependencies_[r].left, compact_dependencies_[r].right}) {
      for (const name_id name : side) {
        if (view_id[name] != no_entry) continue;
        view_id[name] = static_cast<name_id>(original_.size());
        original_.push_back(name);
      }
    }
  }
  compact_ = true;
  bound_ = original_.size();
  const auto renamed = [&view_id](name_id name) { return view_id[name]; };
  compact_schemas_.rename_all(renamed);
  compact_dependencies_.rename_all(renamed);
}

}  // namespace fdp
