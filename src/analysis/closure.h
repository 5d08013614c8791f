#ifndef FDPRESERVE_ANALYSIS_CLOSURE_H
#define FDPRESERVE_ANALYSIS_CLOSURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/name_index.h"
#include "model/relational_model.h"

namespace fdp {

// The closure of `start` under `dependencies`: every name that the
// dependencies determine from `start`, directly or step by step. A
// dependency fires only when every name of its left side is present.
//
// The result is `start` (each name once, in its order) followed by the
// names that fired dependencies added, in the order they were added:
// dependencies whose left side lies within `start` (or is empty) fire first,
// in list order, then each fired dependency's right side adds its new names
// and completes, in order, the dependencies waiting for them.
[[nodiscard]] attribute_list attribute_closure(const dependency_list& dependencies, attribute_span start);

// One past the largest name id that `dependencies` use (0 when none).
[[nodiscard]] std::size_t name_bound(const dependency_list& dependencies);

// For each name, the dependencies whose left side holds it, in list order.
class dependency_index {
 public:
  dependency_index(const dependency_list& dependencies, std::size_t name_count);

  [[nodiscard]] std::span<const std::uint32_t> started_by(name_id name) const { return left_sides_.of(name); }
  [[nodiscard]] const dependency_list& dependencies() const { return *dependencies_; }
  [[nodiscard]] std::size_t name_count() const { return left_sides_.name_count(); }

 private:
  const dependency_list* dependencies_;
  name_index left_sides_;
};

// The counter method, made to be run many times over one index. Each
// dependency carries the number of its left-side names still missing and
// fires when that number reaches zero, so no dependency is looked at again
// and again. Counters and present names are reset lazily by a generation
// number: a closure costs what it touches, not the size of the list.
//
// A state can keep one closure as its base (the closure of the empty set,
// which every closure contains): later closures start from it without
// repeating it.
class closure_state {
 public:
  explicit closure_state(const dependency_index& index);

  // Starts a new closure holding only the base.
  void clear();
  [[nodiscard]] bool is_present(name_id name) const {
    return name_generation_[name] == generation_ || in_base_[name] != 0;
  }
  [[nodiscard]] bool in_base(name_id name) const { return in_base_[name] != 0; }

  // Makes `name` present and counts it off the dependencies it starts. When
  // `queue_completed`, those it completes are queued to fire. Returns false
  // when the name was present already.
  bool add(name_id name, bool queue_completed);
  void queue(std::uint32_t record) { ready_.push_back(record); }
  // Whether `record`'s left side is wholly present.
  [[nodiscard]] bool is_complete(std::uint32_t record) { return counter(record) <= 0; }

  // Fires queued dependencies until none is left: each adds the names of
  // its right side that are not present, calling `on_added(name)` for each
  // in order; a true return stops the closure at once.
  template <typename OnAdded>
  void run(OnAdded on_added) {
    for (std::size_t next = 0; next < ready_.size(); ++next) {
      for (const name_id name : index_->dependencies()[ready_[next]].right) {
        if (add(name, true) && on_added(name)) {
          ready_.clear();
          return;
        }
      }
    }
    ready_.clear();
  }

  // As add, but only the completed records that `enabled` marks are queued.
  bool add_enabled(name_id name, const std::vector<std::uint8_t>& enabled);

  // As run, but a right-side name is added only when `admit(name)`; with
  // `enabled`, the names added queue only the records it marks.
  template <typename Admit, typename OnAdded>
  void run_admitting(Admit admit, OnAdded on_added, const std::vector<std::uint8_t>* enabled = nullptr) {
    for (std::size_t next = 0; next < ready_.size(); ++next) {
      for (const name_id name : index_->dependencies()[ready_[next]].right) {
        if (!admit(name)) continue;
        const bool added = enabled == nullptr ? add(name, true) : add_enabled(name, *enabled);
        if (added && on_added(name)) {
          ready_.clear();
          return;
        }
      }
    }
    ready_.clear();
  }

  // The present names and the counters become the base of later closures.
  void keep_as_base();

 private:
  std::int32_t& counter(std::uint32_t record);

  const dependency_index* index_;
  std::uint32_t generation_ = 1;
  std::vector<std::uint32_t> name_generation_;
  std::vector<std::uint8_t> in_base_;
  std::vector<std::uint32_t> counter_generation_;
  std::vector<std::int32_t> counters_;
  std::vector<std::int32_t> base_counters_;
  std::vector<std::uint32_t> ready_;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_CLOSURE_H
