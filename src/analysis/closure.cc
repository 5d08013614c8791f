#include "analysis/closure.h"

#include <algorithm>
#include <limits>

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

dependency_index::dependency_index(const dependency_list& dependencies, std::size_t name_count)
    : dependencies_(&dependencies),
      left_sides_(dependencies.size(), name_count, [&dependencies](std::size_t r) { return dependencies[r].left; }) {}

closure_state::closure_state(const dependency_index& index)
    : index_(&index),
      name_generation_(index.name_count(), 0),
      in_base_(index.name_count(), 0),
      counter_generation_(index.dependencies().size(), 0),
      counters_(index.dependencies().size(), 0),
      base_counters_(index.dependencies().size(), 0) {
  const dependency_list& dependencies = index.dependencies();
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

bool closure_state::add_enabled(name_id name, const std::vector<std::uint8_t>& enabled) {
  if (is_present(name)) return false;
  name_generation_[name] = generation_;
  for (const std::uint32_t record : index_->started_by(name)) {
    if (--counter(record) == 0 && enabled[record] != 0) ready_.push_back(record);
  }
  return true;
}

void closure_state::keep_as_base() {
  for (std::size_t n = 0; n < name_generation_.size(); ++n) {
    if (name_generation_[n] == generation_) in_base_[n] = 1;
  }
  for (std::size_t r = 0; r < counters_.size(); ++r) {
    base_counters_[r] = counter(static_cast<std::uint32_t>(r));
  }
  clear();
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
