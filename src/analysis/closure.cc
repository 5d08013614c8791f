// SPDX-License-Identifier: MIT
#include "analysis/closure.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace fdp {

std::size_t name_bound(const dependency_list& dependencies) {
  std::size_t bound = 0;
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    for (const attribute_span side : {dependencies[i].left, dependencies[i].right}) {
      for (const name_id name : side) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
    }
  }
  return bound;
}

std::size_t name_bound(const schema_list& schemas, const dependency_list& dependencies) {
  std::size_t bound = name_bound(dependencies);
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
  }
  return bound;
}

dependency_index::dependency_index(const dependency_list& dependencies, std::size_t name_count)
    : dependencies_(&dependencies),
      left_sides_(dependencies.size(), name_count, [&dependencies](std::size_t r) { return dependencies[r].left; }) {}

dependency_index::dependency_index(const dependency_list& dependencies, std::size_t name_count,
                                   const task_runner& runner, std::size_t pieces)
    : dependencies_(&dependencies),
      left_sides_(
          dependencies.size(), name_count, [&dependencies](std::size_t r) { return dependencies[r].left; },
          [&dependencies](std::size_t r) { return dependencies[r].left.size(); }, runner, pieces) {}

closure_state::closure_state(const dependency_index& index)
    : index_(&index), name_generation_(index.name_count(), 0), in_base_(index.name_count(), 0) {}

void closure_state::start_counting() {
  const dependency_list& dependencies = index_->dependencies();
  counter_generation_.assign(dependencies.size(), 0);
  counters_.assign(dependencies.size(), 0);
  if (!base_counters_.empty()) return;
  // No base counted a record: each starts with its whole left side missing.
  base_counters_.resize(dependencies.size());
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    base_counters_[i] = static_cast<std::int32_t>(dependencies[i].left.size());
  }
}

void closure_state::clear() {
  ready_.clear();
  if (generation_ == std::numeric_limits<std::uint32_t>::max()) {
    // After four billion closures the stamps wrap: forget them all once.
    std::fill(name_generation_.begin(), name_generation_.end(), 0);
    std::fill(counter_generation_.begin(), counter_generation_.end(), 0);
    generation_ = 0;
  }
  ++generation_;
}

std::int32_t& closure_state::counter(std::uint32_t record) {
  if (counters_.empty()) start_counting();
  if (counter_generation_[record] != generation_) {
    counter_generation_[record] = generation_;
    counters_[record] = base_counters_[record];
  }
  return counters_[record];
}

bool closure_state::add(name_id name, bool queue_completed) {
  if (is_present(name)) return false;
  name_generation_[name] = generation_;
  for (const std::uint32_t record : index_->started_by(name)) {
    // Only the step from 1 to 0 queues: a record fires once per closure.
    if (--counter(record) == 0 && queue_completed) ready_.push_back(record);
  }
  return true;
}

void closure_state::keep_as_base() {
  for (std::size_t n = 0; n < name_generation_.size(); ++n) {
    if (name_generation_[n] == generation_) in_base_[n] = 1;
  }
  // Without counters no record was counted: the base leaves every one whole.
  for (std::size_t r = 0; r < counters_.size(); ++r) {
    base_counters_[r] = counter(static_cast<std::uint32_t>(r));
  }
  clear();
}

void closure_state::keep_base_alone() {
  keep_as_base();
  name_generation_ = std::vector<std::uint32_t>();
  counter_generation_ = std::vector<std::uint32_t>();
  counters_ = std::vector<std::int32_t>();
  base_counters_ = std::vector<std::int32_t>();
  ready_ = std::vector<std::uint32_t>();
}

namespace {

constexpr std::uint32_t no_watcher = 0xffffffffU;

// The left-side name of `record` that starts the fewest records, among
// those not in the base; a record whose left side lies in the base fired
// there, and is listed nowhere.
std::optional<name_id> rarest_left(const dependency_index& index, const closure_state& base, std::uint32_t record) {
  std::optional<name_id> rarest;
  for (const name_id name : index.dependencies()[record].left) {
    if (base.in_base(name)) continue;
    if (!rarest || index.started_by(name).size() < index.started_by(*rarest).size()) rarest = name;
  }
  return rarest;
}

// The records by the rarest of their left-side names, or none when that is
// always a record's only one: the index of left sides lists them so already.
// A record whose one name is in the base is listed there too, but a base
// name is never added, so it is never looked at.
//
// In pieces, that `runner` may run at once: finding the rarest is a cache
// miss for every name of the left side, and on random 400,000 this index
// was the largest step the lead took alone before its workers started.
std::shared_ptr<const name_index> records_by_rarest(const dependency_index& index, const closure_state& base,
                                                    const task_runner& runner, std::size_t pieces) {
  const dependency_list& dependencies = index.dependencies();
  bool single = true;
  for (std::size_t r = 0; r < dependencies.size() && single; ++r) single = dependencies[r].left.size() <= 1;
  if (single) return nullptr;
  return std::make_shared<const name_index>(
      dependencies.size(), index.name_count(),
      [&index, &base](std::size_t r) {
        const std::optional<name_id> rarest = rarest_left(index, base, static_cast<std::uint32_t>(r));
        // One name or none: a span over a copy would dangle, so point into
        // the record's own left side.
        const attribute_span left = index.dependencies()[r].left;
        if (!rarest) return left.first(0);
        const auto at = std::find(left.begin(), left.end(), *rarest);
        return left.subspan(static_cast<std::size_t>(at - left.begin()), 1);
      },
      [&index, &base](std::size_t r) -> std::size_t {
        const attribute_span left = index.dependencies()[r].left;
        return std::any_of(left.begin(), left.end(), [&base](name_id name) { return !base.in_base(name); }) ? 1 : 0;
      },
      runner, pieces);
}

}  // namespace

watched_closure::watched_closure(const dependency_index& index, const closure_state& base)
    : watched_closure(index, base, run_in_order, 1) {}

watched_closure::watched_closure(const dependency_index& index, const closure_state& base, const task_runner& runner,
                                 std::size_t pieces)
    : index_(&index), own_by_rarest_(records_by_rarest(index, base, runner, pieces)) {
  // Records wait on a name only when a left side has more than one.
  if (own_by_rarest_) stride_ = 2;
  names_.assign(index.name_count() * stride_, 0);
  for (std::size_t n = 0; n < index.name_count(); ++n) {
    if (base.in_base(static_cast<name_id>(n))) stamp(static_cast<name_id>(n)) = in_base_bit;
  }
}

void watched_closure::clear() {
  ready_.clear();
  watchers_.clear();
  // Room for the most one closure can queue, each record once: reserved,
  // the list is touched only as far as it fills, and never held twice by a
  // growth that copies it (hundreds of thousands of records fire in one
  // closure from a hub).
  if (ready_.capacity() == 0) ready_.reserve(index_->dependencies().size());
  if (generation_ == watched_bit - 1) {
    // The stamps wrap below the watched bit: forget them all once.
    for (std::size_t n = 0; n < names_.size(); n += stride_) names_[n] &= in_base_bit;
    generation_ = 0;
  }
  ++generation_;
}

void watched_closure::wake(std::uint32_t record, std::uint32_t from) {
  const attribute_span left = index_->dependencies()[record].left;
  std::uint32_t at = from;
  while (at < left.size() && is_present(left[at])) ++at;
  if (at == left.size()) {
    ready_.push_back(record);
    return;
  }
  const name_id missing = left[at];
  std::uint32_t& missing_stamp = stamp(missing);
  if (missing_stamp != (generation_ | watched_bit)) {
    missing_stamp = generation_ | watched_bit;
    first_watcher(missing) = no_watcher;
  }
  watchers_.push_back({record, first_watcher(missing), at});
  first_watcher(missing) = static_cast<std::uint32_t>(watchers_.size() - 1);
}

bool watched_closure::add(name_id name, const std::vector<std::uint8_t>& enabled) {
  if (is_present(name)) return false;
  // A record not enabled now is not enabled within this closure either.
  if (!own_by_rarest_) {
    stamp(name) = generation_;
    // Every left side has one name: a name completes each record it starts.
    for (const std::uint32_t record : index_->left_sides().of(name)) {
      if (enabled[record] != 0) ready_.push_back(record);
    }
    return true;
  }
  const bool watched = stamp(name) == (generation_ | watched_bit);
  stamp(name) = generation_;
  for (const std::uint32_t record : by_rarest().of(name)) {
    if (enabled[record] != 0) wake(record, 0);
  }
  if (watched) {
    std::uint32_t w = first_watcher(name);
    while (w != no_watcher) {
      const std::uint32_t next = watchers_[w].next;
      wake(watchers_[w].record, watchers_[w].at);
      w = next;
    }
  }
  return true;
}

attribute_list attribute_closure(const dependency_list& dependencies, attribute_span start) {
  attribute_list result = unique_copy(start);
  std::size_t bound = name_bound(dependencies);
  for (const name_id name : result) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
  const dependency_index index(dependencies, bound);
  closure_state state(index);
  state.clear();
  for (const name_id name : result) state.add(name, false);
  // The first to fire are those complete from the start, in list order.
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    if (state.is_complete(static_cast<std::uint32_t>(i))) state.queue(static_cast<std::uint32_t>(i));
  }
  state.run([&result](name_id name) {
    result.push_back(name);
    return false;
  });
  return result;
}

}  // namespace fdp
