// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_CLOSURE_H
#define FDPRESERVE_ANALYSIS_CLOSURE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/name_index.h"
#include "input/task_runner.h"
#include "model/prefetch.h"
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
// The same over the schemas too.
[[nodiscard]] std::size_t name_bound(const schema_list& schemas, const dependency_list& dependencies);

// For each name, the dependencies whose left side holds it, in list order.
class dependency_index {
 public:
  dependency_index(const dependency_list& dependencies, std::size_t name_count);
  // The same, built in `pieces` pieces of records that `runner` may run at
  // once (see name_index).
  dependency_index(const dependency_list& dependencies, std::size_t name_count, const task_runner& runner,
                   std::size_t pieces);

  [[nodiscard]] std::span<const std::uint32_t> started_by(name_id name) const { return left_sides_.of(name); }
  [[nodiscard]] const dependency_list& dependencies() const { return *dependencies_; }
  [[nodiscard]] std::size_t name_count() const { return left_sides_.name_count(); }
  [[nodiscard]] const name_index& left_sides() const { return left_sides_; }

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
//
// The counters, three words a dependency, are made when the first one is
// counted: a run whose every closure goes by watched names
// (watched_closure below) never holds them.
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

  // As run, but a right-side name is added only when `admit(name)`.
  template <typename Admit, typename OnAdded>
  void run_admitting(Admit admit, OnAdded on_added) {
    for (std::size_t next = 0; next < ready_.size(); ++next) {
      for (const name_id name : index_->dependencies()[ready_[next]].right) {
        if (admit(name) && add(name, true) && on_added(name)) {
          ready_.clear();
          return;
        }
      }
    }
    ready_.clear();
  }

  // The present names and the counters become the base of later closures.
  void keep_as_base();
  // The same, where the state serves from then on only as a base: as
  // in_base() and as the base of watched closures. The stamps of the names
  // and the counters go (a word a name, three a record); it runs no closure
  // again.
  void keep_base_alone();

 private:
  std::int32_t& counter(std::uint32_t record);
  void start_counting();

  const dependency_index* index_;
  std::uint32_t generation_ = 1;
  std::vector<std::uint32_t> name_generation_;
  std::vector<std::uint8_t> in_base_;
  std::vector<std::uint32_t> counter_generation_;
  std::vector<std::int32_t> counters_;
  std::vector<std::int32_t> base_counters_;
  std::vector<std::uint32_t> ready_;
};

// A closure under the records that `enabled` marks, by watched names
// instead of counters: each record waits on one left-side name that is not
// present, first its rarest (the one that starts the fewest records), and
// moves on when that one arrives. A name that starts many records, such as
// one in every left side, then costs nothing when it is added, where the
// counters would count it off each of them in every closure. The base
// state's present names (the closure of the empty set) are present here
// too. Made to be run many times: a closure costs what it touches.
class watched_closure {
 public:
  watched_closure(const dependency_index& index, const closure_state& base);
  // The same, its index of records by their rarest names found in `pieces`
  // pieces of records that `runner` may run at once.
  watched_closure(const dependency_index& index, const closure_state& base, const task_runner& runner,
                  std::size_t pieces);

  void clear();
  [[nodiscard]] bool is_present(name_id name) const {
    const std::uint32_t stamp = names_[name * stride_];
    return stamp == generation_ || (stamp & in_base_bit) != 0;
  }
  // Makes `name` present; the enabled records it completes are queued.
  // Returns false when it was present already.
  bool add(name_id name, const std::vector<std::uint8_t>& enabled);
  // The records that adding `name` wakes at once (those whose rarest
  // left-side name it is): most of what adding it costs.
  [[nodiscard]] std::size_t wakes_of(name_id name) const { return by_rarest().of(name).size(); }

  // Fires the queued records; a right-side name is added only when
  // `admit(name)`, and `on_added(name, record)` (the record that added it)
  // returning true stops the closure.
  template <typename Admit, typename OnAdded>
  void run(Admit admit, OnAdded on_added, const std::vector<std::uint8_t>& enabled) {
    run(
        admit, [](name_id, std::uint32_t) { return false; }, on_added, enabled);
  }
  // The same, where `ends(name, record)`, asked first of a name admitted
  // and not present, returning true stops the closure without adding it:
  // the caller takes it itself, and the records it would start are not
  // woken (a hub's, when what it leads to is known already).
  template <typename Admit, typename Ends, typename OnAdded>
  void run(Admit admit, Ends ends, OnAdded on_added, const std::vector<std::uint8_t>& enabled) {
    for (std::size_t next = 0; next < ready_.size(); ++next) {
      // Each name a record adds is a few misses in a row (its state, the
      // bounds of its records, the records): asked for two records and
      // one record ahead, they overlap with this record's.
      if (next + 2 < ready_.size()) {
        for (const name_id name : index_->dependencies()[ready_[next + 2]].right) {
          prefetch_state(name);
          by_rarest().prefetch_bounds(name);
        }
      }
      if (next + 1 < ready_.size()) {
        for (const name_id name : index_->dependencies()[ready_[next + 1]].right) by_rarest().prefetch_entries(name);
      }
      for (const name_id name : index_->dependencies()[ready_[next]].right) {
        if (admit(name) &&
            ((!is_present(name) && ends(name, ready_[next])) || (add(name, enabled) && on_added(name, ready_[next])))) {
          ready_.clear();
          return;
        }
      }
    }
    ready_.clear();
  }

 private:
  void prefetch_state(name_id name) const { prefetch(names_.data() + name * stride_); }
  // Moves `record` on to a left-side name still missing from position
  // `from` of its left side on (those before it are present), or queues it
  // when none is.
  void wake(std::uint32_t record, std::uint32_t from);

  // A closure touches a few names and records at random among millions,
  // each a cache miss: what it keeps of one lies together. A name's stamp
  // says what the closure knows of it: the closure's generation when it is
  // present, the generation with watched_bit when records wait on it and
  // it is not present (its list of watchers follows the stamp), anything
  // else when neither; in_base_bit marks the base's names, present in every
  // closure. Generations count up to watched_bit. When every left side has
  // one name no record waits, and a name is its stamp alone: 4 bytes a name
  // instead of 8.
  static constexpr std::uint32_t in_base_bit = 0x80000000U;
  static constexpr std::uint32_t watched_bit = 0x40000000U;
  [[nodiscard]] std::uint32_t& stamp(name_id name) { return names_[name * stride_]; }
  [[nodiscard]] std::uint32_t& first_watcher(name_id name) { return names_[name * stride_ + 1]; }
  const dependency_index* index_;
  // For each name, the records whose rarest left-side name it is: its own
  // index, shared by the copies of a closure, or the index's left sides when
  // every left side has one name.
  std::shared_ptr<const name_index> own_by_rarest_;
  [[nodiscard]] const name_index& by_rarest() const { return own_by_rarest_ ? *own_by_rarest_ : index_->left_sides(); }
  std::uint32_t generation_ = 1;
  std::size_t stride_ = 1;  // 2 when records wait on names: the stamp, then the first watcher
  std::vector<std::uint32_t> names_;
  // A record waits at the first name of its left side that is not
  // present, and the position it waits at goes with its entry in that
  // name's list of watchers: when the name arrives, the record looks on
  // from there. A closure wakes a record first at its rarest name, from the
  // start, then only at the names it waits on, one at a time, so a record
  // needs no state of its own (two words a record for each copy of a
  // closure, before).
  struct watcher {
    std::uint32_t record;
    std::uint32_t next;
    std::uint32_t at;  // the position in the record's left side of the name it waits on
  };
  std::vector<watcher> watchers_;
  std::vector<std::uint32_t> ready_;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_CLOSURE_H
