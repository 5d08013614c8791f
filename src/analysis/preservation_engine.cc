// SPDX-License-Identifier: MIT
#include "analysis/preservation_engine.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "analysis/name_layers.h"
#include "analysis/name_order.h"

namespace fdp {

preservation_engine::preservation_engine(const schema_list& schemas, const dependency_list& dependencies,
                                         std::size_t names, bool eager)
    : schemas_(&schemas),
      dependencies_(&dependencies),
      names_(names),
      own_holders_(std::in_place, schemas, names_),
      holders_(&*own_holders_),
      eager_(eager),
      marks_(names_, 0),
      most_unqueued_(eager ? 2 : names) {
  note_empty_left(dependencies);
}

preservation_engine::preservation_engine(const schema_list& schemas, const dependency_list& dependencies,
                                         std::size_t names, bool eager, const task_runner& run, std::size_t pieces)
    : schemas_(&schemas),
      dependencies_(&dependencies),
      names_(names),
      own_holders_(std::in_place, schemas, names_, run, pieces),
      holders_(&*own_holders_),
      eager_(eager),
      marks_(names_, 0),
      most_unqueued_(eager ? 2 : names) {
  note_empty_left(dependencies);
}

void preservation_engine::note_empty_left(const dependency_list& dependencies) {
  const bool eager = eager_;
  if (eager) {
    least_kept_start_ = 1;
    hub_holders_ = 2;
  }
  // Without a dependency of empty left side C0 is empty. Either way the
  // closure machinery waits for the first test past the embedded check: a
  // design whose every dependency is embedded never builds it.
  for (std::size_t r = 0; r < dependencies.size() && !empty_left_; ++r) empty_left_ = dependencies[r].left.empty();
}

void preservation_engine::build_shortcuts() {
  if (!scratch_built_) build_closures();
  if (!shortcut_) shortcut_.emplace(fresh_closing());
}

void preservation_engine::build_closures() {
  if (closure_ == nullptr) build_shared_closures(run_in_order, 1);
  build_scratch();
}

void preservation_engine::build_scratch() {
  scratch_built_ = true;
  const std::size_t schema_count = schemas_->size();
  gained_inside_.assign(schema_count, 0);
  wide_numbers_ =
      marked_numbering(schema_count, [this](std::size_t s) { return is_wide(static_cast<std::uint32_t>(s)); });
  wide_.assign(wide_numbers_.size(), wide_schema{0, no_entry, 0});
  queued_.assign(schema_count, 0);
  // The lists of one test, reserved for the most they can hold (each
  // schema is touched once and waits once, each name is gained once): a
  // list grown by copies would hold the old and the new one at once.
  // Eager engines list one, so that small tests reach the whole clearing.
  most_touched_ = eager_ ? 1 : schema_count / 16 + 64;
  touched_.reserve(most_touched_);
  work_.reserve(schema_count);
  unqueued_.reserve(most_unqueued_);
}

void preservation_engine::build_shared_closures(const task_runner& runner, std::size_t tasks) {
  const std::size_t schema_count = schemas_->size();
  own_index_.emplace(*dependencies_, names_, runner, tasks);
  index_ = &*own_index_;
  closure_state& base = own_closure_.emplace(*index_);
  base.clear();
  for (std::size_t r = 0; r < dependencies_->size(); ++r) {
    if ((*dependencies_)[r].left.empty()) base.queue(static_cast<std::uint32_t>(r));
  }
  base.run([](name_id) { return false; });
  // Only C0 is wanted of it: the closings go by watched closures.
  base.keep_base_alone();
  closure_ = &base;
  all_records_.assign(dependencies_->size(), 1);
  for (std::size_t n = 0; n < names_; ++n) {
    const auto name = static_cast<name_id>(n);
    if (closure_->in_base(name) && holders_->in_some_schema(name)) base_held_.push_back(name);
  }
  // Counted only when some schema holds a name of C0: else every count is 0.
  if (!base_held_.empty()) {
    base_inside_.assign(schema_count, 0);
    for (const name_id name : base_held_) {
      for (const std::uint32_t schema : holders_->holding(name)) ++base_inside_[schema];
    }
  }
  std::size_t entries = 0;
  for (std::size_t s = 0; s < schema_count; ++s) {
    entries += (*schemas_)[s].size();
    wide_entries_ += is_wide(static_cast<std::uint32_t>(s)) ? (*schemas_)[s].size() : 0;
  }
  holders_per_name_ = entries / std::max<std::size_t>(names_, 1) + 1;
  for (std::size_t r = 0; r < dependencies_->size(); ++r) {
    entries += (*dependencies_)[r].left.size() + (*dependencies_)[r].right.size();
  }
  work_budget_ = eager_ ? 0 : names_ + dependencies_->size() + entries + 1;
}

void preservation_engine::build_layers() {
  const std::size_t schema_count = schemas_->size();
  const dependency_list& dependencies = *dependencies_;
  layer_ = name_layers(*index_, names_);
  std::vector<std::uint8_t> determined(names_, 0);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    for (const name_id name : dependencies[r].right) determined[name] = 1;
  }
  for (std::size_t n = 0; n < names_; ++n) {
    if (determined[n] == 0) layer_[n] = undetermined;
  }
  for (std::size_t s = 0; s < schema_count; ++s) {
    const auto schema = static_cast<std::uint32_t>(s);
    if (!is_wide(schema)) continue;
    std::uint32_t& limit = wide(schema).limit;
    limit = 0;
    for (const name_id name : (*schemas_)[s]) {
      if (layer_[name] != undetermined) limit = std::max(limit, layer_[name]);
    }
  }
}

void preservation_engine::prepare_explanations() {
  const dependency_list& dependencies = *dependencies_;
  if (!enabled_.empty() || dependencies.empty()) return;
  std::vector<std::uint32_t> embeddings(dependencies.size(), no_entry);
  for_each_embedding([&](std::size_t r, std::uint32_t schema) { embeddings[r] = schema; });
  prepare_explanations(std::move(embeddings));
}

void preservation_engine::prepare_explanations(std::vector<std::uint32_t>&& embeddings) {
  const dependency_list& dependencies = *dependencies_;
  if (!enabled_.empty() || dependencies.empty()) return;
  embedding_of_ = std::move(embeddings);
  enabled_.assign(dependencies.size(), 0);
  bool tested = false;
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    enabled_[r] = embedding_of_[r] != no_entry ? 1 : 0;
    tested = tested || embedding_of_[r] == no_entry;
  }
  if (tested) build_shortcuts();
}

std::optional<std::uint32_t> preservation_engine::next_record() {
  const dependency_list& dependencies = *dependencies_;
  if (enabled_.empty() && !dependencies.empty()) {
    enabled_.assign(dependencies.size(), 0);
    if (keep_embeddings_) embedding_of_.assign(dependencies.size(), no_entry);
    for_each_embedding([&](std::size_t r, std::uint32_t schema) { take_embedding(r, schema); });
    // The shortcuts wait for the first test that gets past its first
    // checks: a test that a right-side name no schema holds answers at
    // once needs none of their memory.
    shortcuts_wanted_ = !pending_.empty();
  }
  if (next_pending_ == pending_.size()) return std::nullopt;
  if (!ordered_ && budget_spent()) {
    // The tests have done more work than the design holds: the rest go in
    // an order that makes the shortcuts apply, with the unit components.
    ordered_ = true;
    build_shortcuts();
    if (layer_.empty()) build_layers();
    build_unit_components();
    // A record shown preserved serves the tests after it whose z reaches
    // its left side; z reaches names of larger layers from smaller ones, so
    // those of the larger left sides go first. A left-side name on no right
    // side counts as layer 0.
    const auto key = [&](std::uint32_t r) {
      std::uint32_t largest = 0;
      for (const name_id name : dependencies[r].left) {
        if (layer_[name] != undetermined) largest = std::max(largest, layer_[name]);
      }
      return largest;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
    keyed.reserve(pending_.size() - next_pending_);
    for (std::size_t i = next_pending_; i < pending_.size(); ++i) keyed.emplace_back(key(pending_[i]), pending_[i]);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) pending_[next_pending_ + i] = keyed[i].second;
  }
  return pending_[next_pending_++];
}

void preservation_engine::take_embedding(std::size_t r, std::uint32_t schema) {
  if (keep_embeddings_) embedding_of_[r] = schema;
  if (schema != no_entry) {
    enabled_[r] = 1;
  } else {
    pending_.push_back(static_cast<std::uint32_t>(r));
  }
}

void preservation_engine::find_embeddings(const task_runner& runner, std::size_t tasks) {
  const dependency_list& dependencies = *dependencies_;
  if (!enabled_.empty() || dependencies.empty()) return;
  // Each piece marks its own records (a byte each, apart from every other
  // piece's); the records left to test are then taken in list order, as
  // next_record() takes them.
  const std::size_t count = dependencies.size();
  const std::size_t pieces = std::max<std::size_t>(1, std::min(tasks, count));
  enabled_.assign(count, 0);
  if (keep_embeddings_) embedding_of_.assign(count, no_entry);
  runner(pieces, [&](std::size_t piece) {
    for_each_embedding(count * piece / pieces, count * (piece + 1) / pieces,
                       [this](std::size_t r, std::uint32_t schema) {
                         if (keep_embeddings_) embedding_of_[r] = schema;
                         enabled_[r] = schema != no_entry ? 1 : 0;
                       });
  });
  for (std::size_t r = 0; r < count; ++r) {
    if (enabled_[r] == 0) pending_.push_back(static_cast<std::uint32_t>(r));
  }
  shortcuts_wanted_ = !pending_.empty();
}

void preservation_engine::share_closures(const task_runner& runner, std::size_t tasks) {
  if (closure_ == nullptr) build_shared_closures(runner, tasks);
  if (!closing_start_) closing_start_.emplace(*index_, *closure_, runner, tasks);
}

bool preservation_engine::lost_on_its_face(std::size_t record) const {
  const dependency_view test = (*dependencies_)[record];
  return std::any_of(test.right.begin(), test.right.end(), [&](name_id name) {
    return !holders_->in_some_schema(name) && std::find(test.left.begin(), test.left.end(), name) == test.left.end();
  });
}

void preservation_engine::take_over(std::vector<std::uint32_t>&& records, std::uint64_t work, std::uint64_t tests) {
  pending_ = std::move(records);
  next_pending_ = 0;
  work_done_ += work;
  tests_ += tests;
}

void preservation_engine::begin_share(std::vector<std::uint32_t>&& records, std::uint64_t allowance) {
  take_over(std::move(records), 0, 0);
  worker_ = true;
  allowance_ = allowance;
}

preservation_engine::preservation_engine(const preservation_engine& lead, std::vector<std::uint32_t>&& records,
                                         std::uint64_t allowance)
    : preservation_engine(lead, lead.enabled_, std::move(records), allowance) {}

preservation_engine::preservation_engine(const preservation_engine& lead, std::vector<std::uint8_t> enabled,
                                         std::vector<std::uint32_t>&& records, std::uint64_t allowance)
    : schemas_(lead.schemas_),
      dependencies_(lead.dependencies_),
      names_(lead.names_),
      holders_(lead.holders_),
      index_(lead.index_),
      closure_(lead.closure_),
      base_held_(lead.base_held_),
      all_records_(lead.all_records_),
      enabled_(std::move(enabled)),
      pending_(std::move(records)),
      work_budget_(lead.work_budget_),
      holders_per_name_(lead.holders_per_name_),
      eager_(lead.eager_),
      shortcuts_wanted_(!pending_.empty()),
      empty_left_(lead.empty_left_),
      least_kept_start_(lead.least_kept_start_),
      marks_(names_, 0),
      base_inside_(lead.base_inside_),
      hub_holders_(lead.hub_holders_),
      most_unqueued_(lead.most_unqueued_) {
  wide_entries_ = lead.wide_entries_;
  lead_closing_ = lead.closing_start_ ? &*lead.closing_start_ : nullptr;
  worker_ = true;
  allowance_ = allowance;
}

void preservation_engine::build_unit_components() {
  const dependency_list& dependencies = *dependencies_;
  const auto unit = [&](std::size_t r) { return enabled_[r] != 0 && dependencies[r].left.size() == 1; };
  // The names in the order their components complete, so grouped by
  // component.
  std::unique_ptr<name_id[]> members;
  {
    // The graph of the shortcuts with one left-side name, as arrays, filled
    // from the end so that each name's range needs no cursor of its own;
    // gone before the closures below take their memory.
    std::vector<std::uint32_t> begin(names_ + 1, 0);
    for (std::size_t r = 0; r < dependencies.size(); ++r) {
      if (unit(r)) begin[dependencies[r].left[0]] += static_cast<std::uint32_t>(dependencies[r].right.size());
    }
    for (std::size_t n = 0; n < names_; ++n) begin[n + 1] += begin[n];
    std::vector<name_id> targets(begin[names_]);
    for (std::size_t r = dependencies.size(); r-- > 0;) {
      if (!unit(r)) continue;
      const attribute_span right = dependencies[r].right;
      for (std::size_t i = right.size(); i-- > 0;) targets[--begin[dependencies[r].left[0]]] = right[i];
    }
    ordered_components ordered = strong_components_in_order(
        names_, [&](std::uint32_t v) { return begin[v + 1] - begin[v]; },
        [&](std::uint32_t v, std::uint32_t i) { return targets[begin[v] + i]; });
    unit_component_ = std::move(ordered.component);
    members = std::move(ordered.members);
  }
  std::uint32_t count = 0;
  for (const std::uint32_t c : unit_component_) count = std::max(count, c + 1);
  // Components of one name are never kept whole: a left side within one
  // is a single name, whose tests the start memos serve.
  component_state_.assign(count, single_name);
  std::vector<std::uint8_t> seen(count, 0);
  for (const std::uint32_t c : unit_component_) {
    if (seen[c]++ != 0) component_state_[c] = not_kept;
  }
  memo_budget_ = 2 * names_ + 1024;
  component_hits_.assign(count, 0);
  hot_budget_ = names_ + 1024;

  // The components of two names or more, the largest first.
  struct group {
    std::uint32_t component;
    std::uint32_t begin;  // in members
    std::uint32_t size;
  };
  std::vector<group> largest;
  for (std::size_t m = 0; m < names_;) {
    const std::uint32_t c = unit_component_[members[m]];
    std::size_t end = m + 1;
    while (end < names_ && unit_component_[members[end]] == c) ++end;
    if (end - m >= 2) largest.push_back({c, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(end - m)});
    m = end;
  }
  std::stable_sort(largest.begin(), largest.end(), [](const group& x, const group& y) { return x.size > y.size; });
  closure_of_component_.assign(count, no_entry);
  // Twice the names in all: a few words a name.
  std::size_t budget = 2 * names_ + 1024;
  for (const group& g : largest) {
    const name_id* const first = members.get() + g.begin;
    std::vector<name_id> closed(first, first + g.size);
    if (closed.size() > budget) break;
    shortcut_->clear();
    for (const name_id name : closed) shortcut_->add(name, enabled_);
    shortcut_->run([](name_id) { return true; },
                   [&](name_id name, std::uint32_t) {
                     closed.push_back(name);
                     return closed.size() > budget;
                   },
                   enabled_);
    if (closed.size() > budget) break;
    budget -= closed.size();
    std::sort(closed.begin(), closed.end());
    closure_of_component_[g.component] = static_cast<std::uint32_t>(component_closures_.size());
    component_closures_.push_back(std::move(closed));
  }
  closure_checked_.assign(component_closures_.size(), 0);
}

void preservation_engine::build_record_components() {
  record_components_built_ = true;
  record_budget_ = names_ + 1024;
  const dependency_list& dependencies = *dependencies_;
  const auto unit = [&](std::size_t r) { return dependencies[r].left.size() == 1; };
  std::vector<std::uint32_t> begin(names_ + 1, 0);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (unit(r)) begin[dependencies[r].left[0]] += static_cast<std::uint32_t>(dependencies[r].right.size());
  }
  for (std::size_t n = 0; n < names_; ++n) begin[n + 1] += begin[n];
  std::vector<name_id> targets(begin[names_]);
  for (std::size_t r = dependencies.size(); r-- > 0;) {
    if (!unit(r)) continue;
    const attribute_span right = dependencies[r].right;
    for (std::size_t i = right.size(); i-- > 0;) targets[--begin[dependencies[r].left[0]]] = right[i];
  }
  record_component_ = strong_components(
      names_, [&](std::uint32_t v) { return begin[v + 1] - begin[v]; },
      [&](std::uint32_t v, std::uint32_t i) { return targets[begin[v] + i]; }, [](std::uint32_t) {});
  std::uint32_t count = 0;
  for (const std::uint32_t c : record_component_) count = std::max(count, c + 1);
  // A component of two names or more is closed at its first use; a single
  // name at its second, so that starts used once never take the budget.
  std::vector<std::uint32_t> size(count, 0);
  for (const std::uint32_t c : record_component_) ++size[c];
  record_component_uses_.assign(count, 0);
  for (std::uint32_t c = 0; c < count; ++c) record_component_uses_[c] = size[c] >= 2 ? 1 : 0;
  record_closure_of_.assign(count, no_entry);
}

bool preservation_engine::close_within_budget(name_id name, const std::vector<std::uint8_t>& records,
                                              std::size_t budget, std::vector<name_id>& closed) {
  watched_closure& state = closing();
  state.clear();
  state.add(name, records);
  bool over = false;
  state.run([](name_id) { return true; },
            [&](name_id added, std::uint32_t) {
              closed.push_back(added);
              over = closed.size() > budget;
              return over;
            },
            records);
  work_done_ += closed.size();
  return over;
}

const std::vector<name_id>* preservation_engine::record_closure(name_id name) {
  const std::uint32_t k = record_component_[name];
  if (record_closure_of_[k] == over_budget_entry) return nullptr;
  if (record_closure_of_[k] != no_entry) return &record_closures_[record_closure_of_[k]];
  // Every name of K determines all of K, so cl_F(K) is the closure of any
  // one of them. Names of C0 are in every closure and left out.
  std::vector<name_id> closed{name};
  bool over = closure_->in_base(name);
  if (!over) over = close_within_budget(name, all_records_, record_budget_, closed);
  if (over) {
    // What it walked is spent too: the memos cost at most their budget.
    record_budget_ = 0;
    record_closure_of_[k] = over_budget_entry;
    return nullptr;
  }
  record_budget_ -= closed.size();
  std::sort(closed.begin(), closed.end());
  record_closure_of_[k] = static_cast<std::uint32_t>(record_closures_.size());
  record_closures_.push_back(std::move(closed));
  return &record_closures_.back();
}

watched_closure& preservation_engine::closure_under_all() {
  if (!scratch_built_) build_closures();
  return closing();
}

watched_closure& preservation_engine::closing() {
  // Made at the first closing, sharing the index of records by their
  // rarest names with the shortcuts' closure when there is one: runs whose
  // shortcuts answer every test never hold it.
  if (!closing_) {
    if (shortcut_) {
      closing_.emplace(*shortcut_);
    } else {
      closing_.emplace(fresh_closing());
    }
  }
  return *closing_;
}

bool preservation_engine::close_by_record_closure(std::uint32_t schema, std::size_t& inside) {
  // Built at the first closing after the order is set.
  if (!record_components_built_) build_record_components();
  const attribute_span names = (*schemas_)[schema];
  std::uint32_t component = no_entry;
  name_id start = 0;
  for (const name_id name : names) {
    if (marks_[name] != in_z_mark()) continue;
    if (component != no_entry && record_component_[name] != component) return false;
    component = record_component_[name];
    start = name;
  }
  if (component == no_entry) return false;
  if (record_component_uses_[component] < 2 && ++record_component_uses_[component] < 2) return false;
  const std::vector<name_id>* closed = record_closure(start);
  if (closed == nullptr) return false;
  for (const name_id name : names) {
    if (in_z(name) || !std::binary_search(closed->begin(), closed->end(), name)) continue;
    ++inside;
    gain(name, schema);
    if (done()) break;
  }
  return true;
}

preservation_engine::answer preservation_engine::by_left_component(dependency_view record) {
  if (record.left.empty()) return answer::unknown;
  const std::uint32_t k = unit_component_[record.left[0]];
  bool within = true;
  for (const name_id name : record.left) {
    const std::uint32_t c = unit_component_[name];
    within = within && c == k;
    if (component_state_[c] != kept_whole) continue;
    // z holds cl_G(K) of the component of every left-side name.
    const std::vector<name_id>& closed = component_closures_[closure_of_component_[c]];
    const bool all = std::all_of(record.right.begin(), record.right.end(), [&](name_id wanted) {
      return marks_[wanted] != wanted_mark() || std::binary_search(closed.begin(), closed.end(), wanted);
    });
    if (all) return answer::held;
  }
  if (!within) return answer::unknown;
  // z from a left side within K is cl_G(K) itself.
  if (component_state_[k] == kept_whole) return answer::lost;
  if (component_state_[k] == not_kept) {
    completing_ = true;
    completing_of_ = k;
    completed_.clear();
  }
  return answer::unknown;
}

const std::vector<name_id>* preservation_engine::memo_named(std::uint32_t memo) const {
  if (memo == no_entry) return nullptr;
  // A component's closure is never dropped, only replaced by a larger one.
  if ((memo & component_memo) != 0) return &component_closures_[memo & ~component_memo];
  const start_memo& kept = start_memos_[memo % most_start_memos];
  // A slot taken by a later memo, or dropped, no longer serves the name.
  return kept.serial == memo && !kept.names.empty() ? &kept.names : nullptr;
}

void preservation_engine::check_start_memo(name_id name) {
  if (start_memo_of_.empty()) return;
  const std::vector<name_id>* memo = memo_named(start_memo_of_[name]);
  if (memo == nullptr) return;
  const std::vector<name_id>& reached = *memo;
  const bool all = std::all_of(wanted_.begin(), wanted_.end(), [&](name_id wanted) {
    return marks_[wanted] != wanted_mark() || std::binary_search(reached.begin(), reached.end(), wanted);
  });
  if (!all) return;
  missing_ = 0;
  answered_by_ = start_memo_of_[name];
}

void preservation_engine::keep_collected(name_id start) {
  collecting_ = false;
  if (collected_.size() < least_kept_start_) {
    collected_.clear();
    return;
  }
  if (start_memo_of_.empty()) {
    start_memo_of_.assign(names_, no_entry);
    start_memos_.resize(most_start_memos);
  }
  // A test that stopped on the kept z of a name b it reached holds cl_G(b)
  // within cl_G(start): that z serves start too, and a test from before
  // start stops where it reaches start, instead of walking on to b.
  // Only when the test walked little before it: the test's own z holds the
  // names near its start, which the tests from before it need, and the
  // memo that ended it may hold only names far beyond them.
  const std::vector<name_id>* answering = memo_named(answered_by_);
  if (answering != nullptr && 2 * collected_.size() <= answering->size()) {
    start_memo_of_[start] = answered_by_;
    collected_.clear();
    return;
  }
  if (next_start_serial_ == component_memo) {
    // After four billion memos the serials wrap: forget them all once.
    std::fill(start_memo_of_.begin(), start_memo_of_.end(), no_entry);
    for (start_memo& memo : start_memos_) memo = start_memo{};
    start_memo_names_ = 0;
    next_start_serial_ = 0;
  }
  std::sort(collected_.begin(), collected_.end());
  const auto drop = [this](std::uint32_t slot) {
    start_memo& memo = start_memos_[slot];
    start_memo_names_ -= memo.names.size();
    memo.names = std::vector<name_id>();
    memo.serial = no_entry;
  };
  // Slots are taken in turn: this one holds the oldest; it goes, and the
  // next oldest after it until the new one fits.
  const std::uint32_t serial = next_start_serial_++;
  const std::uint32_t slot = serial % most_start_memos;
  drop(slot);
  for (std::uint32_t k = (slot + 1) % most_start_memos;
       k != slot && start_memo_names_ + collected_.size() > most_start_memo_names(); k = (k + 1) % most_start_memos) {
    drop(k);
  }
  start_memos_[slot].serial = serial;
  start_memos_[slot].names.assign(collected_.begin(), collected_.end());
  start_memo_names_ += collected_.size();
  start_memo_of_[start] = serial;
  collected_.clear();
}

void preservation_engine::keep_completed() {
  completing_ = false;
  std::sort(completed_.begin(), completed_.end());
  memo_budget_ -= completed_.size();
  component_state_[completing_of_] = kept_whole;
  std::uint32_t& at = closure_of_component_[completing_of_];
  if (at == no_entry) {
    at = static_cast<std::uint32_t>(component_closures_.size());
    component_closures_.emplace_back();
    closure_checked_.push_back(0);
  }
  // Handed over, not copied: the test's list goes with it.
  component_closures_[at] = std::exchange(completed_, {});
}

void preservation_engine::keep_hot_closure(name_id name) {
  const std::uint32_t c = unit_component_[name];
  if (closure_of_component_[c] != no_entry || component_state_[c] == over_budget || hot_budget_ == 0) return;
  if (component_hits_[c] < 2 && ++component_hits_[c] < 2) return;
  // The closure of the component under the shortcuts enabled now: a part
  // of cl_G(K) that every z reaching K holds. The closings' state is free:
  // no closing runs while the shortcuts do.
  std::vector<name_id> closed{name};
  if (close_within_budget(name, enabled_, hot_budget_, closed)) {
    // What it walked is spent: these memos walk at most their budget.
    hot_budget_ = 0;
    return;
  }
  hot_budget_ -= closed.size();
  std::sort(closed.begin(), closed.end());
  closure_of_component_[c] = static_cast<std::uint32_t>(component_closures_.size());
  component_closures_.push_back(std::move(closed));
  closure_checked_.push_back(0);
}

void preservation_engine::check_component_closure(name_id name) {
  const std::uint32_t k = closure_of_component_[unit_component_[name]];
  if (k == no_entry || closure_checked_[k] == generation_) return;
  closure_checked_[k] = generation_;
  const std::vector<name_id>& closed = component_closures_[k];
  const bool all = std::all_of(wanted_.begin(), wanted_.end(), [&](name_id wanted) {
    return marks_[wanted] != wanted_mark() || std::binary_search(closed.begin(), closed.end(), wanted);
  });
  if (!all) return;
  missing_ = 0;
  answered_by_ = component_memo | k;
}

bool preservation_engine::within_left_components(dependency_view record) {
  // The left side's components, sorted: a word for each of its names, not
  // one for every component.
  left_components_.clear();
  for (const name_id name : record.left) left_components_.push_back(unit_component_[name]);
  std::sort(left_components_.begin(), left_components_.end());
  return std::all_of(record.right.begin(), record.right.end(), [&](name_id name) {
    return marks_[name] != wanted_mark() ||
           std::binary_search(left_components_.begin(), left_components_.end(), unit_component_[name]);
  });
}

// A dependency whose names all lie in one schema holds in that schema.
std::uint32_t preservation_engine::embedding_schema(dependency_view record) const {
  // Try only the schemas of the name held by the fewest.
  name_id rarest = 0;
  auto fewest = static_cast<std::size_t>(-1);
  for (const attribute_span side : {record.left, record.right}) {
    for (const name_id name : side) {
      const std::size_t held = holders_->holding(name).size();
      rarest = held < fewest ? name : rarest;
      fewest = std::min(fewest, held);
    }
  }
  if (fewest == static_cast<std::size_t>(-1)) return no_entry;  // no name at all
  // A short record is checked whole for each schema, a branch a schema
  // instead of one a name (see name_index::contains); a long one stops at
  // its first name the schema lacks.
  const bool short_record = record.left.size() + record.right.size() <= name_index::short_range;
  for (const std::uint32_t schema : holders_->holding(rarest)) {
    const auto held = [&](name_id name) { return holders_->holds(schema, name); };
    if (short_record) {
      bool all = true;
      for (const name_id name : record.left) all &= held(name);
      for (const name_id name : record.right) all &= held(name);
      if (all) return schema;
    } else if (std::all_of(record.left.begin(), record.left.end(), held) &&
               std::all_of(record.right.begin(), record.right.end(), held)) {
      return schema;
    }
  }
  return no_entry;
}

void preservation_engine::gain(name_id name, std::uint32_t closing_schema) {
  if (in_z(name)) return;
  if (marks_[name] == wanted_mark() && missing_ > 0) --missing_;  // a component's closure may have ended the test
  // A kept closure that holds what is still wanted ends the test here:
  // nothing the name starts need wake, nor its schemas wait.
  const bool ends = (missing_ > 0 || to_stop_) && ends_at(name);
  if (ends) {
    missing_ = 0;
    stopped_at_ = name;
    to_end_ = false;  // a recording with stops ends too
  }
  marks_[name] = in_z_mark();
  if (completing_) {
    completed_.push_back(name);
    if (completed_.size() > memo_budget_) {
      // Too large to keep: the test goes on as any other, to its right
      // side, and what it walked is spent.
      memo_budget_ = 0;
      completing_ = false;
      component_state_[completing_of_] = over_budget;
      completed_.clear();
    }
  } else if (collecting_) {
    collected_.push_back(name);
    if (collected_.size() > most_start_memo_names()) {
      collecting_ = false;
      collected_.clear();
    }
  }
  if (shortcuts_ && !ends) {
    if (closing_schema != from_shortcut) shortcut_->add(name, enabled_);
    if (ordered_) {
      if (!recording_ && !completing_ && (closing_schema == from_shortcut || closing_schema == no_entry)) {
        keep_hot_closure(name);
      }
      check_component_closure(name);
      if (!recording_) check_start_memo(name);
    }
  }
  if (recording_) {
    if (closing_schema == no_entry) {
      gained_by_[name] = from_left;
    } else {
      gained_by_[name] = static_cast<std::uint32_t>(steps_.size());
      log_.push_back(name);
    }
  }
  if (ends) return;
  // A quiet hub of the left side is in z from the start, before any
  // closing, and a closing of R from it alone gains nothing: its schemas
  // wait for another name of theirs, which queues them with the hub in z.
  if (closing_schema == no_entry && hubs_.size() < most_hubs && quiet_hub(name)) {
    hubs_.push_back(name);
    return;
  }
  // A name z gains outside a closing waits until the shortcuts are done:
  // when they reach the right side, as they mostly do once the embedded
  // records are shortcuts, its schemas are never looked at.
  if (shortcuts_ && (closing_schema == from_shortcut || closing_schema == no_entry)) {
    if (unqueued_.size() < most_unqueued_) {
      // Counted as the holders it would have queued on average, so that
      // the work budget runs out as fast as if they had been.
      work_done_ += holders_per_name_;
      unqueued_.push_back(name);
      return;
    }
    // Only an eager engine's short list fills: its tests reach the path
    // that queues them early.
    queue_unqueued();
  }
  queue_holders(name, closing_schema);
}

void preservation_engine::queue_unqueued() {
  for (const name_id name : unqueued_) {
    work_done_ -= holders_per_name_;  // counted exactly now
    queue_holders(name, no_entry);
  }
  unqueued_.clear();
}

void preservation_engine::queue_holders(name_id name, std::uint32_t closing_schema) {
  work_done_ += holders_->holding(name).size();
  for (const std::uint32_t schema : holders_->holding(name)) {
    if (is_wide(schema)) {
      wide_schema& counted = wide(schema);
      if (counted.gained_inside++ == 0) touch(schema);
      // Room for all that one test can gain, reserved at once and touched
      // only as far as it is used: chains of millions that grew by copies
      // would hold the old and the new one at once.
      if (gained_.capacity() == 0) gained_.reserve(wide_entries_);
      gained_.push_back({name, counted.first_gained});
      counted.first_gained = static_cast<std::uint32_t>(gained_.size() - 1);
    } else if (gained_inside_[schema]++ == 0) {
      touch(schema);
    }
    // The schema being closed already sees the names its own closure adds.
    if (schema != closing_schema && queued_[schema] == 0) {
      queued_[schema] = 1;
      work_.push_back(schema);
    }
  }
}

void preservation_engine::run_closure(watched_closure& state, std::uint32_t schema, std::size_t& inside,
                                      std::uint32_t limit) {
  const std::size_t width = (*schemas_)[schema].size();
  const auto take = [&](name_id name) {
    ++work_done_;
    if (holders_->holds(schema, name)) {
      ++inside;
      gain(name, schema);
    }
    return done() || inside == width;
  };
  state.run([this, limit](name_id name) { return limit == undetermined || layer_[name] <= limit; },
            [&](name_id name, std::uint32_t) { return holders_->holds(schema, name) && ends_at(name) && take(name); },
            [&](name_id name, std::uint32_t) { return take(name); }, all_records_);
}

bool preservation_engine::quiet_hub(name_id name) {
  if (holders_->holding(name).size() < hub_holders_) return false;
  if (quiet_.empty()) quiet_.assign(names_, unknown_quiet);
  if (quiet_[name] == unknown_quiet) {
    // Quiet when no name of cl_F(name) but itself and C0 shares a schema
    // with it; a closure of more than a few names is not looked through,
    // nor one that the name's own one-name records already make larger.
    std::size_t units = 0;
    for (const std::uint32_t record : index_->started_by(name)) {
      units += (*dependencies_)[record].left.size() == 1 ? (*dependencies_)[record].right.size() : 0;
      if (units > hub_closure) break;
    }
    if (units > hub_closure) {
      quiet_[name] = not_quiet;
      return false;
    }
    std::vector<name_id> closed;
    closing().clear();
    closing().add(name, all_records_);
    closing().run([](name_id) { return true; },
                  [&](name_id added, std::uint32_t) {
                    closed.push_back(added);
                    return closed.size() > hub_closure;
                  },
                  all_records_);
    bool quiet = closed.size() <= hub_closure;
    for (const name_id other : closed) {
      for (const std::uint32_t schema : holders_->holding(other)) quiet = quiet && !holders_->holds(schema, name);
      if (!quiet) break;
    }
    work_done_ += closed.size();
    quiet_[name] = quiet ? is_quiet : not_quiet;
  }
  return quiet_[name] == is_quiet;
}

std::size_t preservation_engine::hubs_inside(std::uint32_t schema) const {
  std::size_t count = 0;
  for (const name_id hub : hubs_) count += holders_->holds(schema, hub) ? 1U : 0U;
  return count;
}

void preservation_engine::close(std::uint32_t schema) {
  std::size_t inside = (base_inside_.empty() ? 0 : base_inside_[schema]) + gained_inside(schema);
  if (!hubs_.empty()) inside += hubs_inside(schema);
  if (inside == (*schemas_)[schema].size()) return;  // z covers the schema: nothing to gain
  if (is_wide(schema)) {
    close_wide(schema, inside);
    return;
  }
  // Once the tests have done more work than the design holds, within a
  // test too (one test may close schemas from the same component again and
  // again), and from then on, however cheap the tests became; and in a
  // closure recorded to its end for the explanations from the start (a
  // hub's closure closes a schema of each spoke, each walking the hub's).
  if ((ordered_ || to_end_ || budget_spent()) && close_by_record_closure(schema, inside)) return;
  closing().clear();
  // Names of C0 are in the closure's base already. No name above the
  // largest layer of a name R may still gain is needed to gain it.
  const bool layered = use_layers();
  std::uint32_t limit = layered ? 0 : undetermined;
  bool gainable = !layered;
  for (const name_id name : (*schemas_)[schema]) {
    if (marks_[name] == in_z_mark()) {
      closing().add(name, all_records_);
    } else if (layered && layer_[name] != undetermined && !in_z(name)) {
      limit = std::max(limit, layer_[name]);
      gainable = true;
    }
  }
  if (gainable) run_closure(closing(), schema, inside, std::min(limit, limit_));
}

void preservation_engine::close_wide(std::uint32_t schema, std::size_t& inside) {
  closings& counted = closings_[schema];
  if (counted.test != generation_) counted = {generation_, 0};
  const bool repeated = ++counted.count >= 3;
  kept_closure* kept = nullptr;
  for (kept_closure& candidate : kept_) {
    if (candidate.schema == schema && candidate.test == generation_) kept = &candidate;
  }
  if (kept != nullptr) {
    // Only the names gained since: the chain is newest first.
    for (std::uint32_t e = wide(schema).first_gained; e != kept->chain_seen; e = gained_[e].next) {
      kept->state.add(gained_[e].name, all_records_);
    }
  } else {
    // The first closings take the shared state; later ones are kept.
    if (repeated && kept_.size() < most_kept) {
      kept_.push_back({closing(), no_entry, 0, no_entry, 0});  // a copy of the base
    }
    if (repeated) {
      kept = &*std::min_element(kept_.begin(), kept_.end(),
                                [](const kept_closure& x, const kept_closure& y) { return x.used < y.used; });
      kept->schema = schema;
      kept->test = generation_;
    }
    watched_closure& state = kept == nullptr ? closing() : kept->state;
    state.clear();
    for (std::uint32_t e = wide(schema).first_gained; e != no_entry; e = gained_[e].next) {
      state.add(gained_[e].name, all_records_);
    }
    for (const name_id hub : hubs_) {
      if (holders_->holds(schema, hub)) state.add(hub, all_records_);
    }
  }
  // The same limit at every closing of R within a test, as a kept closure
  // needs: a name once refused stays refused.
  const std::uint32_t limit = use_layers() ? std::min(wide(schema).limit, limit_) : undetermined;
  if (kept == nullptr) {
    run_closure(closing(), schema, inside, limit);
    return;
  }
  kept->used = ++uses_;
  run_closure(kept->state, schema, inside, limit);
  // Taken in: the names it gained itself are in the closure already.
  kept->chain_seen = wide(schema).first_gained;
}

void preservation_engine::touch(std::uint32_t schema) {
  if (touched_.size() < most_touched_) {
    touched_.push_back(schema);
  } else {
    touched_all_ = true;
  }
}

void preservation_engine::reset() {
  if (touched_all_) {
    // A byte a schema, cleared whole: cheaper than the list by then.
    std::fill(gained_inside_.begin(), gained_inside_.end(), 0);
    for (wide_schema& counted : wide_) counted = {0, no_entry, counted.limit};
    touched_all_ = false;
  } else {
    for (const std::uint32_t schema : touched_) {
      if (is_wide(schema)) {
        wide(schema).first_gained = no_entry;
        wide(schema).gained_inside = 0;
      } else {
        gained_inside_[schema] = 0;
      }
    }
  }
  for (const std::uint32_t schema : work_) queued_[schema] = 0;
  touched_.clear();
  gained_.clear();
  work_.clear();
  unqueued_.clear();
  hubs_.clear();
}

bool preservation_engine::preserved(std::size_t record) {
  const bool held = test(record, false);
  if (held && !enabled_.empty()) enabled_[record] = 1;
  return held;
}

bool preservation_engine::preserved_recording(std::size_t record) { return test(record, true); }

bool preservation_engine::preserved_recording_to_stop(std::size_t record) { return test(record, true, true); }

void preservation_engine::keep_closure_stop(name_id start, std::vector<name_id>&& closed) {
  if (stop_of_.empty()) stop_of_.assign(names_, no_entry);
  const std::uint32_t rest = rest_of_recording();
  stop_of_[start] = static_cast<std::uint32_t>(stop_closures_.size());
  stop_closures_.push_back({std::move(closed), rest});
}

bool preservation_engine::stop_holds(std::uint32_t stop, name_id name) const {
  for (; stop != no_entry; stop = stop_closures_[stop].rest) {
    const std::vector<name_id>& closed = stop_closures_[stop].closed;
    if (std::binary_search(closed.begin(), closed.end(), name)) return true;
  }
  return false;
}

bool preservation_engine::ends_at(name_id name) const {
  if (!stops_on_ || stop_of_[name] == no_entry || in_z(name)) return false;
  return std::all_of(wanted_.begin(), wanted_.end(), [&](name_id wanted) {
    return marks_[wanted] != wanted_mark() || wanted == name || stop_holds(stop_of_[name], wanted);
  });
}

void preservation_engine::keep_left_side_stop(attribute_span left, std::vector<name_id>&& closed) {
  if (left_stop_of_.empty()) left_stop_of_.assign(names_, no_entry);
  left_side_stop kept{{left.begin(), left.end()}, static_cast<std::uint32_t>(stop_closures_.size())};
  stop_closures_.push_back({std::move(closed), rest_of_recording()});
  std::sort(kept.left.begin(), kept.left.end());
  kept.next = std::exchange(left_stop_of_[kept.left.front()], static_cast<std::uint32_t>(left_stops_.size()));
  left_stops_.push_back(std::move(kept));
}

bool preservation_engine::ends_at_left_side(dependency_view record) {
  if (left_stop_of_.empty() || record.left.size() < 2) return false;
  left_scratch_.assign(record.left.begin(), record.left.end());
  std::sort(left_scratch_.begin(), left_scratch_.end());
  for (std::uint32_t k = left_stop_of_[left_scratch_.front()]; k != no_entry; k = left_stops_[k].next) {
    const left_side_stop& kept = left_stops_[k];
    if (kept.left != left_scratch_) continue;
    const bool holds = std::all_of(record.right.begin(), record.right.end(), [&](name_id wanted) {
      return marks_[wanted] != wanted_mark() || stop_holds(kept.closure, wanted);
    });
    if (!holds) return false;
    stopped_at_left_ = k;
    return true;
  }
  return false;
}

void preservation_engine::record_closure_of(attribute_span starts, bool stops) {
  // As a recorded test of starts -> (nothing) that goes on to the end, or
  // to a kept closure.
  if (!scratch_built_) build_closures();
  next_generation();
  recording_ = true;
  stops_on_ = stops && !stop_of_.empty();
  stopped_at_ = no_entry;
  stopped_at_left_ = no_entry;
  steps_.clear();
  log_.clear();
  if (gained_by_.empty()) gained_by_.assign(names_, outside);
  missing_ = 0;
  const bool shortcuts = !enabled_.empty() && (shortcut_.has_value() || shortcuts_wanted_);
  if (shortcuts) build_shortcuts();
  shortcuts_ = shortcuts;
  ++tests_;
  limit_ = undetermined;
  completing_ = false;
  collecting_ = false;
  collected_.clear();
  answered_by_ = no_entry;
  if (shortcuts_) shortcut_->clear();
  wanted_ = attribute_span();
  to_end_ = true;
  for (const name_id start : starts) marks_[start] = in_z_mark();
  for (const name_id start : starts) {
    marks_[start] = 0;
    gain(start, no_entry);
  }
  // A start's own kept closure would leave out what the others add.
  to_stop_ = stops_on_;
  grow();
  to_end_ = false;
  to_stop_ = false;
  stops_on_ = false;
  shortcuts_ = false;
  reset();
}

void preservation_engine::run_shortcuts() {
  const auto take = [this](name_id name, std::uint32_t record) {
    ++work_done_;
    const std::size_t logged = log_.size();
    gain(name, from_shortcut);
    if (recording_ && log_.size() > logged) {
      // An embedded record adds its names as a closing of its
      // schema would: the step of that schema. Any other was
      // let in as shown preserved: a step that cites it.
      const std::uint32_t schema = embedding_of_[record];
      const std::uint32_t cited = schema == no_entry ? record : no_entry;
      if (!steps_.empty() && steps_.back().schema == schema && steps_.back().cited == cited &&
          steps_.back().end == logged) {
        steps_.back().end = static_cast<std::uint32_t>(log_.size());
      } else {
        steps_.push_back({schema, static_cast<std::uint32_t>(log_.size()), cited});
      }
      gained_by_[name] = static_cast<std::uint32_t>(steps_.size() - 1);
    }
    return done();
  };
  shortcut_->run([this](name_id name) { return limit_ == undetermined || layer_[name] <= limit_; },
                 [&](name_id name, std::uint32_t record) { return ends_at(name) && take(name, record); }, take,
                 enabled_);
}

std::uint32_t preservation_engine::origin(name_id name) const {
  if (marks_[name] == in_z_mark()) return gained_by_[name];
  return in_z(name) ? from_base : outside;
}

void preservation_engine::grow() {
  for (std::size_t next = 0;; ++next) {
    if (worker_ && (eager_ || work_done_ - work_before_test_ >= allowance_)) {
      abandoned_ = true;
      break;
    }
    if (shortcuts_ && !done()) run_shortcuts();
    if (done()) break;
    // In the order gained, as if each had been queued when gained: no
    // closing ran in between.
    queue_unqueued();
    if (next >= work_.size()) break;
    if (next >= compact_after && 2 * next >= work_.size()) {
      // Drop the schemas already taken, so the list holds only those waiting.
      work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(next));
      next = 0;
    }
    const std::uint32_t schema = work_[next];
    queued_[schema] = 0;
    close(schema);
    if (recording_ && log_.size() > (steps_.empty() ? 0 : steps_.back().end)) {
      steps_.push_back({schema, static_cast<std::uint32_t>(log_.size()), no_entry});
    }
  }
}

void preservation_engine::next_generation() {
  if (in_z_mark() == 0xffffffffU) {
    std::fill(marks_.begin(), marks_.end(), 0);
    std::fill(closure_checked_.begin(), closure_checked_.end(), 0);
    closings_.clear();
    for (kept_closure& kept : kept_) kept.test = 0;
    generation_ = 0;
  }
  ++generation_;
}

void preservation_engine::complete_component(name_id name) {
  next_generation();
  recording_ = false;
  missing_ = 0;
  wanted_ = attribute_span();
  completing_ = true;
  completing_of_ = unit_component_[name];
  completed_.clear();
  collecting_ = false;
  limit_ = undetermined;
  shortcuts_ = true;
  shortcut_->clear();
  gain(name, no_entry);
  grow();
  if (completing_) keep_completed();
  shortcuts_ = false;
  reset();
}

void preservation_engine::complete_left_components(dependency_view record) {
  const std::uint32_t first = unit_component_[record.left[0]];
  const bool within =
      std::all_of(record.left.begin(), record.left.end(), [&](name_id name) { return unit_component_[name] == first; });
  // A left side within one component makes the closure itself, as it goes.
  if (within) return;
  for (const name_id name : record.left) {
    if (component_state_[unit_component_[name]] == not_kept && memo_budget_ > 0) complete_component(name);
  }
}

bool preservation_engine::test(std::size_t number, bool recording, bool stops) {
  const dependency_view record = (*dependencies_)[number];
  abandoned_ = false;
  work_before_test_ = work_done_;
  stopped_at_ = no_entry;
  stopped_at_left_ = no_entry;
  stops_on_ = stops && !stop_of_.empty();
  // in_z needs C0 from the start when some left side is empty.
  if (empty_left_ && !scratch_built_) build_closures();
  if (!recording && ordered_ && shortcut_ && !record.left.empty() && enabled_[number] == 0) {
    complete_left_components(record);
  }
  next_generation();
  recording_ = recording;
  if (recording) {
    steps_.clear();
    log_.clear();
    if (gained_by_.empty()) gained_by_.assign(names_, outside);
  }
  for (const name_id name : record.left) marks_[name] = in_z_mark();
  missing_ = 0;
  for (const name_id name : record.right) {
    if (in_z(name)) continue;
    // z only ever gains names of the schemas; a recorded test goes on to
    // find all of z.
    if (!holders_->in_some_schema(name) && !recording) return false;
    marks_[name] = wanted_mark();
    ++missing_;
  }
  if (missing_ == 0) return true;
  if (recording && stops && ends_at_left_side(record)) {
    // The left side's kept closure answers it: z is the left side alone.
    for (const name_id name : record.left) gained_by_[name] = from_left;
    missing_ = 0;
    return true;
  }
  // A recorded test takes only the embedded records as shortcuts
  // (prepare_explanations), each firing a step of its schema.
  // The verdict's shortcuts are made at the first test that gets this far
  // and is not embedded: a design whose every test is embedded never holds
  // them. Once the order is set they are made already.
  const bool shortcuts = !enabled_.empty() && (shortcut_.has_value() || shortcuts_wanted_);
  shortcuts_ = shortcuts && shortcut_.has_value();
  if (!recording) {
    if (shortcuts ? enabled_[number] != 0 : embedding_schema(record) != no_entry) return true;
    if (shortcuts_ && ordered_ && within_left_components(record)) return true;
  }
  completing_ = false;
  if (!recording && shortcuts_ && ordered_) {
    const answer known = by_left_component(record);
    if (known != answer::unknown) return known == answer::held;
  }

  if (!scratch_built_) build_closures();
  if (shortcuts) build_shortcuts();
  shortcuts_ = shortcuts;
  ++tests_;
  limit_ = undetermined;
  if (!recording && !layer_.empty()) {
    // Only names up to the largest layer of the wanted names can lead to
    // them; z stays incomplete above it, which a recorded test must not.
    // A wanted name that no dependency determines is never gained.
    limit_ = 0;
    for (const name_id name : record.right) {
      if (marks_[name] != wanted_mark()) continue;
      if (layer_[name] == undetermined) {
        completing_ = false;
        return false;
      }
      limit_ = std::max(limit_, layer_[name]);
    }
  }
  // A test that goes on to the end keeps all of z.
  if (completing_) limit_ = undetermined;
  // Kept only for a start that another test can reach: one on a right side.
  collecting_ =
      !recording && ordered_ && !completing_ && record.left.size() == 1 && layer_[record.left[0]] != undetermined;
  collected_.clear();
  answered_by_ = no_entry;
  if (shortcuts_) shortcut_->clear();
  wanted_ = record.right;
  // z starts as the left side: the schemas holding its names are closed first.
  for (const name_id name : record.left) {
    marks_[name] = 0;
    gain(name, no_entry);
  }
  grow();
  const bool reached = missing_ == 0;
  if (completing_) keep_completed();
  if (collecting_) keep_collected(record.left[0]);
  shortcuts_ = false;
  reset();
  return reached;
}

}  // namespace fdp
