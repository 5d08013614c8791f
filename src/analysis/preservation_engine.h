// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_PRESERVATION_ENGINE_H
#define FDPRESERVE_ANALYSIS_PRESERVATION_ENGINE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "analysis/closure.h"
#include "analysis/marked_numbering.h"
#include "analysis/name_index.h"
#include "input/task_runner.h"
#include "model/relational_model.h"

namespace fdp {

// For each name, the schemas that hold it, in list order.
class schema_index {
 public:
  schema_index(const schema_list& schemas, std::size_t name_count)
      : schemas_(schemas.size(), name_count, [&schemas](std::size_t s) { return schemas[s]; }) {}
  // The same, built in `pieces` tasks of `run` (see name_index).
  schema_index(const schema_list& schemas, std::size_t name_count, const task_runner& run, std::size_t pieces)
      : schemas_(
            schemas.size(), name_count, [&schemas](std::size_t s) { return schemas[s]; }, run, pieces) {}

  [[nodiscard]] std::span<const std::uint32_t> holding(name_id name) const { return schemas_.of(name); }
  [[nodiscard]] bool in_some_schema(name_id name) const { return !holding(name).empty(); }
  [[nodiscard]] bool holds(std::uint32_t schema, name_id name) const { return schemas_.contains(name, schema); }
  void prefetch_bounds(name_id name) const { schemas_.prefetch_bounds(name); }
  void prefetch_holding(name_id name) const { schemas_.prefetch_entries(name); }

 private:
  name_index schemas_;
};

// The test of one dependency after another, sharing every index and every
// scratch array: the one implementation of the iterative test, used by the
// verdict (preserves_dependencies) and by the explanations. The closure of
// the empty set, C0, is in every closure, so it is computed once as the
// closure state's base; and since z gains C0 ∩ R from every schema R, the
// names of C0 that some schema holds are taken as part of every z without
// being listed.
//
// z grows by a work list of schemas: a schema is closed again only when z
// has gained a name it holds since it was last closed, a schema that z
// covers is never closed, a closure stops once it holds its whole schema,
// and the test stops once the right side is reached.
//
// A test can record its growth: each closing that gained names becomes a
// step (the schema and the names, in the order gained). A recorded test
// also goes on past a right-side name that no schema holds, so that a lost
// dependency's z ends closed under every schema.
//
// Neither copyable nor movable: the closure states point into the index
// held here.
// One engine serves a whole run, so the padding between its members costs a
// few bytes once; the members stay grouped by what they serve.
class preservation_engine {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  static constexpr std::uint32_t no_entry = 0xffffffffU;
  // What `origin` says of names that no step gained.
  static constexpr std::uint32_t from_left = 0xfffffffdU;      // put in z as the left side
  static constexpr std::uint32_t from_base = 0xfffffffeU;      // in C0 and in some schema
  static constexpr std::uint32_t outside = no_entry;           // not in z
  static constexpr std::uint32_t from_shortcut = 0xfffffffcU;  // gain(): added by a shortcut

  // A closing of a schema, or the firing of a record let in by
  // enable_citation (then `cited` is the record, `schema` no_entry).
  struct step {
    std::uint32_t schema;
    std::uint32_t end;  // one past its last name in gained()
    std::uint32_t cited = no_entry;
  };

  // `eager`: the layers, the unit components and the test order from the
  // first test on, instead of once the tests have done more work than the
  // design holds; the verdict is the same, and tests use it to reach those
  // cuts on small designs.
  preservation_engine(const schema_list& schemas, const dependency_list& dependencies, bool eager = false)
      : preservation_engine(schemas, dependencies, name_bound(schemas, dependencies), eager) {}
  // The same when the caller knows name_bound(schemas, dependencies)
  // already: `names`.
  preservation_engine(const schema_list& schemas, const dependency_list& dependencies, std::size_t names,
                      bool eager = false);
  // The same with the index of schemas built in `pieces` tasks of `run`.
  preservation_engine(const schema_list& schemas, const dependency_list& dependencies, std::size_t names, bool eager,
                      const task_runner& run, std::size_t pieces);
  // A worker of `lead`, which has found its embeddings (find_embeddings)
  // and built what its workers share (share_closures): it tests `records`,
  // a share of lead.pending_tests() in list order, through the lead's
  // indexes and C0, which no one writes any more, and with scratch and
  // shortcuts of its own, so that workers of one lead may test at once,
  // each on one thread. What each finds preserved becomes a shortcut for
  // its own later tests alone. A worker builds no layers, components or
  // memos (each would cost O(names) again): once its tests have done
  // `allowance` work (its share of the work after which the lead would
  // build them) it wants them (wants_order), and a test that does that
  // much alone is abandoned (abandoned); the records left go to the lead
  // (take_over). The lead must outlive its workers and test nothing while
  // they do.
  preservation_engine(const preservation_engine& lead, std::vector<std::uint32_t>&& records, std::uint64_t allowance);
  // The same, its shortcuts at first those `enabled` marks (the lead's
  // shortcuts() when its share began), so that the lead may test a share
  // of its own while its workers are made.
  preservation_engine(const preservation_engine& lead, std::vector<std::uint8_t> enabled,
                      std::vector<std::uint32_t>&& records, std::uint64_t allowance);
  // The records the tests take as shortcuts now: the embedded ones and
  // those found preserved.
  [[nodiscard]] const std::vector<std::uint8_t>& shortcuts() const { return enabled_; }
  // The lead tests `records`, a share of its own, as one of its workers
  // would, with the scratch it has (it builds nothing the workers read, and
  // writes nothing they read but its shortcuts, which they copy from a
  // snapshot): once its tests have done `allowance` work it wants the
  // order, and a test that does that much alone is abandoned, as a
  // worker's; end_share() makes it the lead again.
  void begin_share(std::vector<std::uint32_t>&& records, std::uint64_t allowance);
  void end_share() {
    worker_ = false;
    abandoned_ = false;
  }
  // The work after which the tests build layers, components and memos.
  [[nodiscard]] std::uint64_t work_budget() const { return work_budget_; }
  // Whether the last test of a worker stopped unfinished, having done the
  // worker's allowance by itself (one closing of a costly schema after
  // another, which the memos would answer). Its answer says nothing then:
  // the record goes back to the lead too.
  [[nodiscard]] bool abandoned() const { return abandoned_; }
  // A worker's tests have done its share of the work (see above).
  [[nodiscard]] bool wants_order() const {
    return eager_ || (work_done_ >= allowance_ && work_done_ >= work_per_test * tests_);
  }
  // The records not handed out yet (before the tests are ordered, in list
  // order), and the work and tests done.
  [[nodiscard]] std::span<const std::uint32_t> untested() const {
    return std::span<const std::uint32_t>(pending_).subspan(next_pending_);
  }
  [[nodiscard]] std::uint64_t work_done() const { return work_done_; }
  [[nodiscard]] std::uint64_t tests_done() const { return tests_; }
  // The lead tests `records` (in list order) next, as an engine that has
  // already done `work` in `tests` tests: the records its workers handed
  // back, with the layers, components and order their work calls for.
  void take_over(std::vector<std::uint32_t>&& records, std::uint64_t work, std::uint64_t tests);
  preservation_engine(const preservation_engine&) = delete;
  preservation_engine& operator=(const preservation_engine&) = delete;
  preservation_engine(preservation_engine&&) = delete;
  preservation_engine& operator=(preservation_engine&&) = delete;
  ~preservation_engine() = default;

  // The next record the verdict tests, none when all are done: those not
  // embedded (the embedded ones become shortcuts for the tests), in list
  // order until the tests have done more work than the design holds, then
  // the rest by the layers of their left sides, the largest first.
  [[nodiscard]] std::optional<std::uint32_t> next_record();
  // What the first next_record() does before it hands out a record, the
  // embedding check of every record, in `tasks` pieces that `runner` may
  // run at once; nothing once done.
  void find_embeddings(const task_runner& runner, std::size_t tasks);
  // After find_embeddings, before any test: the records left to test, in
  // list order.
  [[nodiscard]] std::span<const std::uint32_t> pending_tests() const { return pending_; }
  // Builds the index of records and C0, which the workers read, and the
  // closings' state that each worker starts its own from (its index of
  // records by their rarest names is shared by the copies, not built again,
  // and found in `tasks` pieces that `runner` may run at once).
  void share_closures(const task_runner& runner, std::size_t tasks);
  // Once no worker is left to copy it: the fresh closings' state goes
  // before the lead's own memos take their memory.
  void release_closing_start() { closing_start_.reset(); }
  // Whether the record numbered `record` in the list is lost at once: a
  // right-side name outside its left side that no schema holds, which z
  // can never gain.
  [[nodiscard]] bool lost_on_its_face(std::size_t record) const;
  // Whether record `record` follows from the projections of the
  // dependencies. After test_order(), a record found preserved becomes a
  // shortcut for the later tests.
  [[nodiscard]] bool preserved(std::size_t record);
  // The same test without the embedded check and without the cuts that
  // leave z incomplete, recording each step. What the accessors below say
  // holds until the next test.
  [[nodiscard]] bool preserved_recording(std::size_t record);
  // The same, stopping where z gains a name whose closure was kept by
  // keep_closure_stop and holds every name still wanted: stopped_at() then
  // says which, and the steps lead from the left side to it only.
  [[nodiscard]] bool preserved_recording_to_stop(std::size_t record);
  [[nodiscard]] std::uint32_t stopped_at() const { return stopped_at_; }
  // Or the number of the kept closure of a whole left side (in the order
  // keep_left_side_stop kept them) it ended at before any step: the test's
  // left side was that one, and its closure held the right side.
  [[nodiscard]] std::uint32_t stopped_at_left_side() const { return stopped_at_left_; }
  // A recorded growth of z from `starts` alone to its end: the closure of
  // `starts` in the projections, as far as the records enabled now reach,
  // with the steps of it (the accessors below describe it until the next
  // test; the starts are from_left).
  // With `stops`, the growth ends where z gains a name whose closure was
  // kept (stopped_at() says which): z is then `starts`, the steps' names
  // and that name's kept closure.
  void record_closure_of(attribute_span starts, bool stops = false);
  // Right after record_closure_of({start}): lets
  // preserved_recording_to_stop end at `start`. `closed`, sorted, is the
  // names its steps gained; the closure it stopped at, if any, holds the
  // rest.
  void keep_closure_stop(name_id start, std::vector<name_id>&& closed);
  // The same right after record_closure_of(left), `left` of two names or
  // more: lets preserved_recording_to_stop end, before any step, a test
  // whose left side is `left` (in any order) and whose right side the
  // closure holds.
  void keep_left_side_stop(attribute_span left, std::vector<name_id>&& closed);
  // Lets recorded tests grow z by the embedded records too, each firing
  // recorded as a step of its schema. Not to be mixed with preserved():
  // the records it shows preserved have no schema to stand for them.
  void prepare_explanations();
  // The same from `embeddings`, embedding_schema of every record as another
  // engine over the same lists found it (taken_embeddings), instead of
  // looking each up again.
  void prepare_explanations(std::vector<std::uint32_t>&& embeddings);
  // Before the first next_record(): keep embedding_schema of every record
  // as the verdict's tests find it, for taken_embeddings().
  void keep_embeddings() { keep_embeddings_ = true; }
  [[nodiscard]] std::vector<std::uint32_t> taken_embeddings() { return std::move(embedding_of_); }
  // The same kept, for an engine whose tests still run (find_embeddings
  // has found them all).
  [[nodiscard]] std::vector<std::uint32_t> kept_embeddings() const { return embedding_of_; }
  // After prepare_explanations: lets recorded tests grow z by record
  // `record` too, which the caller has shown preserved, each firing
  // recorded as a step that cites it. Its left side must meet no name of
  // C0 (citable), so that z holds it whole whenever it fires.
  void enable_citation(std::size_t record) { enabled_[record] = 1; }
  // Takes back enable_citation(record) for the tests after it, so that a
  // derivation made later cites only what was shown before it.
  void disable_citation(std::size_t record) { enabled_[record] = 0; }
  // The closings' own closure under every record (all_records()), C0 its
  // base, for a caller that closes between tests: the explainer's
  // minimizing, which held a second one with an index of left sides,
  // counters and stamps of its own. Each use clears it first. Builds the
  // closures when no test has.
  [[nodiscard]] watched_closure& closure_under_all();
  [[nodiscard]] const std::vector<std::uint8_t>& all_records() const { return all_records_; }
  // Whether `name` is in C0, the closure of the empty set.
  [[nodiscard]] bool in_base(name_id name) const { return closure_ && closure_->in_base(name); }

  // The first schema that holds every name of `record`, or no_entry.
  [[nodiscard]] std::uint32_t embedding_schema(dependency_view record) const;
  // embedding_schema of record `record`, from what prepare_explanations()
  // found for every record once it has run.
  [[nodiscard]] std::uint32_t embedding_of(std::size_t record) const {
    return embedding_of_.empty() ? embedding_schema((*dependencies_)[record]) : embedding_of_[record];
  }
  // embedding_schema of every record in list order, as found(record,
  // schema); the holder lists of the records a few ahead are asked for
  // while one is checked.
  template <typename Found>
  void for_each_embedding(Found found) const {
    for_each_embedding(0, dependencies_->size(), found);
  }
  // The same for the records numbered from `begin` up to `end`.
  template <typename Found>
  void for_each_embedding(std::size_t begin, std::size_t end, Found found) const;

  [[nodiscard]] const schema_index& holders() const { return *holders_; }
  // One past the largest name id of the design.
  [[nodiscard]] std::size_t name_count() const { return names_; }
  [[nodiscard]] std::span<const step> steps() const { return steps_; }
  // Gives back the room that the largest recorded test left in the lists
  // of steps and gained names (a chain's long link keeps them at a million
  // entries); the next recorded test grows them again. The accessors are
  // empty until then.
  void release_record() {
    std::vector<step>().swap(steps_);
    std::vector<name_id>().swap(log_);
  }
  // The names the steps gained, step after step.
  [[nodiscard]] std::span<const name_id> gained() const { return log_; }
  // The names of C0 that some schema holds: part of every z.
  [[nodiscard]] std::span<const name_id> base_names() const { return base_held_; }
  // After a recorded test: the number of the step that gained `name`, or
  // from_left, from_base or outside.
  [[nodiscard]] std::uint32_t origin(name_id name) const;

 private:
  // A schema of at most this many names finds z ∩ R by scanning itself;
  // wider ones keep the names z gained in them as a chain, so that closing
  // one again costs |z ∩ R|, not |R|.
  static constexpr std::size_t scan_limit = 32;
  static constexpr std::size_t compact_after = 4096;

  [[nodiscard]] bool is_wide(std::uint32_t schema) const { return (*schemas_)[schema].size() > scan_limit; }
  [[nodiscard]] bool in_z(name_id name) const {
    return marks_[name] == in_z_mark() || (closure_ && closure_->in_base(name) && holders_->in_some_schema(name));
  }
  [[nodiscard]] bool test(std::size_t number, bool recording, bool stops = false);
  // Whether every name z still wants lies in the component of unit
  // shortcuts of a left-side name.
  [[nodiscard]] bool within_left_components(dependency_view record);
  void build_unit_components();
  // The layers, built when the tests have done more work than the design
  // holds (so that a design the tests answer quickly never pays for them),
  // between tests or within a closing.
  void build_layers();
  // Whether the tests have done more work than the design holds, and more
  // than work_per_test on average: tests that stay cheap, however many,
  // cost linear time in all and never pay for the layers, the components
  // and the order (on `random`, a hundred thousand tests of some seventy
  // names each, building them cost more than they saved).
  static constexpr std::uint64_t work_per_test = 256;
  [[nodiscard]] bool budget_spent() const {
    // No test has done work before the closures are built (nor set the
    // budget); a worker never spends it (see wants_order).
    return !worker_ &&
           (eager_ || (closure_ != nullptr && work_done_ >= work_budget_ && work_done_ >= work_per_test * tests_));
  }
  bool worker_ = false;
  std::uint64_t allowance_ = 0;
  std::uint64_t work_before_test_ = 0;  // work_done_ when the current test began
  bool abandoned_ = false;
  [[nodiscard]] bool use_layers() {
    if (layer_.empty() && budget_spent()) build_layers();
    return !layer_.empty();
  }
  // The index, the closure state with C0 as its base, and the per-schema
  // counts: all that only closures need. A design whose every dependency is
  // embedded or trivial never builds them. A worker builds the counts alone.
  void build_closures();
  // The index of records and C0, the index built in `tasks` pieces that
  // `runner` may run at once.
  void build_shared_closures(const task_runner& runner, std::size_t tasks);
  void build_scratch();
  // The closures and the watched closure over the shortcuts.
  // The constructors' common part: the eager settings, and whether some
  // record has an empty left side.
  void note_empty_left(const dependency_list& dependencies);
  void build_shortcuts();
  void gain(name_id name, std::uint32_t closing_schema);
  // Counts `name` in the schemas that hold it and queues those it may let
  // gain more; the one being closed sees its own gains already.
  void queue_holders(name_id name, std::uint32_t closing_schema);
  void queue_unqueued();
  void close(std::uint32_t schema);
  void close_wide(std::uint32_t schema, std::size_t& inside);
  // Fires what `state` has queued, gaining the names of `schema` it adds;
  // names of a layer above `limit` are not added.
  void run_closure(watched_closure& state, std::uint32_t schema, std::size_t& inside, std::uint32_t limit);
  // Fires the shortcuts whose left sides z now holds.
  void run_shortcuts();
  void reset();

  const schema_list* schemas_;
  const dependency_list* dependencies_;
  std::size_t names_;
  // The index of schemas, the index of records and the closure state with
  // C0 as its base: read only once built, so the workers of one engine
  // (see the worker constructor) point to their lead's instead of holding
  // their own.
  std::optional<schema_index> own_holders_;
  std::optional<dependency_index> own_index_;
  std::optional<closure_state> own_closure_;  // refers to *index_: built in place, never moved
  const schema_index* holders_ = nullptr;
  const dependency_index* index_ = nullptr;
  const closure_state* closure_ = nullptr;
  // The per-test scratch of the closings (counts, queues, lists), which
  // each worker makes for itself.
  bool scratch_built_ = false;
  std::vector<name_id> base_held_;
  // The closings of schemas go by watched names, each record waiting on
  // its rarest missing left-side name, with every record enabled: a name in
  // every left side (a hub) then costs nothing when a closing adds it, where
  // counters would count it off every record it starts, in every closing.
  std::optional<watched_closure> closing_;
  // A lead's fresh closings' state, which its workers copy (share_closures).
  std::optional<watched_closure> closing_start_;
  const watched_closure* lead_closing_ = nullptr;  // a worker's lead's closing_start_
  // A fresh closings' state: a copy of the lead's for a worker.
  [[nodiscard]] watched_closure fresh_closing() const {
    if (lead_closing_ != nullptr) return *lead_closing_;
    return closing_start_ ? *closing_start_ : watched_closure(*index_, *closure_);
  }
  std::vector<std::uint8_t> all_records_;
  [[nodiscard]] watched_closure& closing();
  // Appends to `closed` the names the closure of `name` under `records`
  // gains, in the closings' state, and counts them as work done; whether it
  // passed `budget` names in all (it stops there).
  bool close_within_budget(name_id name, const std::vector<std::uint8_t>& records, std::size_t budget,
                           std::vector<name_id>& closed);

  // The layers of the names (name_order.h) in the graph of left-side names
  // to dependencies to right-side names: no derivation of a name passes a
  // name of a larger layer. A name on no right side is never gained
  // (undetermined). A wide schema's `limit`: the largest layer of a name
  // of it that can be gained.
  static constexpr std::uint32_t undetermined = 0xffffffffU;
  std::vector<std::uint32_t> layer_;
  // The largest layer the current test may need: that of the right side's
  // names still wanted (none above it can lead to them), or no limit.
  std::uint32_t limit_ = undetermined;

  // Shortcuts, set up by test_order(): the records known to hold in the
  // projections' closure (the embedded ones, and each found preserved so
  // far). z grows by them too, through `shortcut_`, a closure of z under
  // them alone. unit_component_: the components of the graph of the
  // shortcuts with one left-side name, whose names determine each other.
  std::vector<std::uint8_t> enabled_;
  std::vector<std::uint32_t> embedding_of_;  // with prepare_explanations(): each record's schema, or no_entry
  bool keep_embeddings_ = false;
  // What the first next_record() does with the embedding of record `r`.
  void take_embedding(std::size_t r, std::uint32_t schema);
  std::vector<std::uint32_t> pending_;  // the records next_record() hands out
  std::size_t next_pending_ = 0;
  bool ordered_ = false;  // the rest of pending_ sorted, the unit components built
  // Names added by closures so far, against the entries of the design.
  std::uint64_t work_done_ = 0;
  std::uint64_t work_budget_ = 0;
  std::uint64_t tests_ = 0;             // begun so far, the current one included
  std::uint64_t holders_per_name_ = 1;  // the schemas' names over all names, rounded up
  bool eager_ = false;
  std::optional<watched_closure> shortcut_;
  bool shortcuts_ = false;         // in the current test
  bool shortcuts_wanted_ = false;  // the verdict's tests take shortcuts, made at the first that needs them
  bool empty_left_ = false;        // some dependency has an empty left side: C0 may not be empty
  std::vector<std::uint32_t> unit_component_;
  std::vector<std::uint32_t> left_components_;  // scratch of within_left_components
  // For the largest components (within a budget of names), the closure of
  // their names under the shortcuts, sorted: a test whose z gains a name
  // of one is over when the closure holds every wanted name. So a large
  // component is closed once, not once per test that reaches it.
  std::vector<std::uint32_t> closure_of_component_;  // index into component_closures_, or no_entry
  std::vector<std::vector<name_id>> component_closures_;
  // Complete closures, each computed once and kept within a budget of names
  // (memo_budget_ and record_budget_, a few words a name in all), so that
  // no test walks again what an earlier one walked to the end:
  // - a unit component K of two names or more has one z, cl_G(K), for every
  //   left side within it (each name of K gains the others by shortcuts).
  //   The first test whose left side lies in K goes on to the end, without
  //   the layers' cut, and keeps its z; later ones are answered by it at
  //   once, held or lost (component_state_ says which components have it).
  // - the components of the graph of every record with one left-side name
  //   (not only the shortcuts) have one closure under all the records,
  //   cl_F(K), for every start within K: a closing whose names of z all
  //   lie in one such K gains cl_F(K) ∩ R, found by looking each name of R
  //   up, instead of walking the records again (a K of one name from its
  //   second such closing on).
  // A memo that outgrows what is left of the budget spends the rest, so
  // the memos walk at most their budgets' names in all.
  static constexpr std::uint8_t not_kept = 0;
  static constexpr std::uint8_t kept_whole = 1;
  static constexpr std::uint8_t over_budget = 2;
  static constexpr std::uint8_t single_name = 3;
  std::vector<std::uint8_t> component_state_;
  // - a component that the shortcuts reach in a second test gets its
  //   closure under the shortcuts then (a name every test passes through,
  //   such as one that starts thousands of shortcuts, is walked from once,
  //   not once per test), within hot_budget_.
  std::vector<std::uint8_t> component_hits_;
  std::size_t hot_budget_ = 0;
  void keep_hot_closure(name_id name);
  std::size_t memo_budget_ = 0;    // for the components' z
  std::size_t record_budget_ = 0;  // for the closures of the records' components
  // The test under way goes on to the end for the component completing_of_.
  bool completing_ = false;
  std::uint32_t completing_of_ = 0;
  std::vector<name_id> completed_;  // the names it gained
  // Whether the current test is over: the right side reached, unless it is
  // going on to the end.
  [[nodiscard]] bool done() const { return missing_ == 0 && !completing_ && !to_end_; }
  bool to_end_ = false;  // record_closure_of: no right side ends the growth
  // The kept closures a recorded test may stop at (see keep_closure_stop):
  // per name an index into stop_closures_, or no_entry.
  bool stops_on_ = false;
  std::uint32_t stopped_at_ = no_entry;
  std::vector<std::uint32_t> stop_of_;
  // A kept closure: the names its steps gained, sorted, and the kept
  // closure its recording stopped at (an index here, or no_entry), which
  // holds the rest.
  struct stop_closure {
    std::vector<name_id> closed;
    std::uint32_t rest = no_entry;
  };
  std::vector<stop_closure> stop_closures_;
  // Whether kept closure `stop` (with those it rests on) holds `name`.
  [[nodiscard]] bool stop_holds(std::uint32_t stop, name_id name) const;
  // The kept closure the last recording stopped at, for the one kept next.
  [[nodiscard]] std::uint32_t rest_of_recording() const {
    return stopped_at_ == no_entry ? no_entry : stop_of_[stopped_at_];
  }
  bool to_stop_ = false;  // record_closure_of with stops
  // Whether z gaining `name` ends a recorded test that may stop: its kept
  // closure holds every name still wanted.
  [[nodiscard]] bool ends_at(name_id name) const;
  // The closures kept for whole left sides: per name, the first of those
  // whose smallest name it is, the others chained by `next`.
  struct left_side_stop {
    std::vector<name_id> left;  // sorted
    std::uint32_t closure;      // in stop_closures_
    std::uint32_t next = no_entry;
  };
  std::vector<std::uint32_t> left_stop_of_;
  std::vector<left_side_stop> left_stops_;
  std::vector<name_id> left_scratch_;
  std::uint32_t stopped_at_left_ = no_entry;
  // Whether the kept closure of the record's whole left side holds every
  // name still wanted: then the test is over before its first step.
  [[nodiscard]] bool ends_at_left_side(dependency_view record);
  enum class answer : std::uint8_t { held, lost, unknown };
  // What the complete closure of the left side's component says, and
  // whether this test should make it.
  [[nodiscard]] answer by_left_component(dependency_view record);
  void keep_completed();
  // Before a test whose left side meets components of two names or more
  // but lies within none: each such component not kept yet gets its z by a
  // test of its own from one of its names, which the test then looks up.
  void complete_left_components(dependency_view record);
  void complete_component(name_id name);
  // z grows from what it holds until the test is done or nothing is left
  // to close.
  void grow();
  void next_generation();
  // The z of the last tests of one left-side name a, each a part of
  // cl_G(a) however early it stopped: a later test whose z gains a holds
  // all of it, so it is over when that part holds every wanted name. With
  // the tests ordered by the layers of their left sides, the largest first,
  // a test from a name before a tested one stops where it reaches it,
  // instead of walking again what that test walked (a chain with links far
  // along it: each link's test would walk the chain up to the link's end).
  // A ring of the most recent, within a budget of a word a name.
  struct start_memo {
    std::uint32_t serial = no_entry;  // the memo's number, or no_entry for a free slot
    std::vector<name_id> names;       // sorted
  };
  // Smaller z are walked again as cheaply; eager engines keep any, so that
  // small tests reach the memos.
  std::size_t least_kept_start_ = 32;
  static constexpr std::uint32_t most_start_memos = 64;
  [[nodiscard]] std::size_t most_start_memo_names() const { return names_ / 2 + 1024; }
  // Per name: its memo (see answered_by_), a serial found in slot
  // serial % most_start_memos while that slot holds it; several names may
  // share one memo.
  std::vector<std::uint32_t> start_memo_of_;
  std::vector<start_memo> start_memos_;
  std::uint32_t next_start_serial_ = 0;
  // The memo that ended the current test, if one did: a serial of
  // start_memos_, or component_memo with an index into
  // component_closures_. Either is a part of cl_G of a name z reached, so
  // within cl_G of the test's start, and serves that start's later tests.
  static constexpr std::uint32_t component_memo = 0x80000000U;
  std::uint32_t answered_by_ = no_entry;
  [[nodiscard]] const std::vector<name_id>* memo_named(std::uint32_t memo) const;
  std::size_t start_memo_names_ = 0;
  bool collecting_ = false;
  std::vector<name_id> collected_;
  void check_start_memo(name_id name);
  void keep_collected(name_id start);
  bool record_components_built_ = false;
  std::vector<std::uint32_t> record_component_;
  std::vector<std::uint8_t> record_component_uses_;  // 2 once its closure is wanted
  std::vector<std::uint32_t> record_closure_of_;     // index into record_closures_, no_entry, or over_budget_entry
  static constexpr std::uint32_t over_budget_entry = 0xfffffffeU;
  std::vector<std::vector<name_id>> record_closures_;
  void build_record_components();
  // cl_F(K) of the component of `name`, sorted, or none over the budget.
  [[nodiscard]] const std::vector<name_id>* record_closure(name_id name);
  // A closing of a small schema by record_closure, when z ∩ R lies in one
  // component of two names or more; false when it does not apply.
  bool close_by_record_closure(std::uint32_t schema, std::size_t& inside);
  std::vector<std::uint32_t> closure_checked_;  // generation_ of the last test that looked
  attribute_span wanted_;                       // the current test's right side
  void check_component_closure(name_id name);

  // Scratch of one test, reset by generation or by the touched list.
  // One mark per name, stamped with the test's number: wanted_mark() for a
  // name of the right side not yet in z, in_z_mark() for a name of z.
  std::uint32_t generation_ = 0;
  [[nodiscard]] std::uint32_t wanted_mark() const { return 2 * generation_; }
  [[nodiscard]] std::uint32_t in_z_mark() const { return 2 * generation_ + 1; }
  std::vector<std::uint32_t> marks_;
  std::size_t missing_ = 0;                 // right-side names not yet in z
  std::vector<std::uint32_t> base_inside_;  // |C0 ∩ R|, fixed, or none when all 0; these with the closures
  // |(z \ C0) ∩ R| of a schema of at most scan_limit names, which a byte
  // holds; a wide schema keeps its count with the rest of what only wide
  // schemas keep, by its number among them (a word or three for every
  // schema would cost as much as the lists on designs of short schemas).
  std::vector<std::uint8_t> gained_inside_;
  struct wide_schema {
    std::uint32_t gained_inside = 0;  // |(z \ C0) ∩ R|
    std::uint32_t first_gained = 0;   // head of R's chain in gained_, or no_entry
    std::uint32_t limit = 0;          // with the layers: the largest layer of a name of R that can be gained
  };
  marked_numbering wide_numbers_;
  std::vector<wide_schema> wide_;
  [[nodiscard]] wide_schema& wide(std::uint32_t schema) { return wide_[wide_numbers_.number(schema)]; }
  [[nodiscard]] std::size_t gained_inside(std::uint32_t schema) {
    return is_wide(schema) ? wide(schema).gained_inside : gained_inside_[schema];
  }
  struct gained_name {
    name_id name;
    std::uint32_t next;
  };
  std::vector<gained_name> gained_;  // (z \ C0) ∩ R for each wide R, as chains
  std::size_t wide_entries_ = 0;     // the names of the wide schemas: the most gained_ holds in a test
  std::vector<std::uint8_t> queued_;
  struct closings {
    std::uint32_t test = 0;  // generation_ of the test that counted them
    std::uint32_t count = 0;
  };
  std::unordered_map<std::uint32_t, closings> closings_;  // of each wide schema closed

  // A wide schema closed again would start over from all of z ∩ R, which
  // costs |R| each time when z grows a name at a time (two schemas handing
  // names to each other). The closures of the last wide schemas closed are
  // kept instead, each taking up where it stopped: a closure is monotone,
  // so cl(S ∪ T) = cl(cl(S) ∪ T). A kept closure is complete whenever the
  // schema can be closed again, since a closure stops early only when its
  // schema is covered or the test is over. They are made only when a wide
  // schema is closed a third time in one test, so designs that close each
  // schema once or twice pay nothing.
  struct kept_closure {
    watched_closure state;
    std::uint32_t schema = no_entry;
    std::uint32_t test = 0;               // generation_ when it was closed
    std::uint32_t chain_seen = no_entry;  // head of the schema's chain it has taken in
    std::uint64_t used = 0;
  };
  static constexpr std::size_t most_kept = 3;
  std::vector<kept_closure> kept_;
  std::uint64_t uses_ = 0;
  std::vector<std::uint32_t> work_;  // schemas to close, first in first out
  std::vector<name_id> unqueued_;    // gained by the left side or a shortcut, their schemas not yet queued
  // Quiet hubs: names of many schemas whose closure alone gains nothing in
  // any of them (cl_F(h) ∩ R ⊆ {h} ∪ C0 for every R that holds h), found
  // once per name. A left-side hub is put in z without queueing its
  // schemas or counting itself in them: a name of a left side in every
  // schema would queue them all in every test. hubs_ lists this test's;
  // hubs_inside(R) counts them in R.
  // Eager engines take hubs of two schemas, so that small tests reach them.
  std::size_t hub_holders_ = 16;
  // One a test: a schema holding two quiet hubs may gain from the pair, so
  // a second one is queued as any other name (and finds the first in z).
  static constexpr std::size_t most_hubs = 1;
  static constexpr std::size_t hub_closure = 64;
  static constexpr std::uint8_t unknown_quiet = 0;
  static constexpr std::uint8_t is_quiet = 1;
  static constexpr std::uint8_t not_quiet = 2;
  std::vector<std::uint8_t> quiet_;
  std::vector<name_id> hubs_;
  [[nodiscard]] bool quiet_hub(name_id name);
  [[nodiscard]] std::size_t hubs_inside(std::uint32_t schema) const;
  // As many as there are names: a test each of whose names is gained once
  // never fills it, so however many names the shortcuts gain, their schemas
  // are queued only if the shortcuts stop short of the right side (a cap of
  // 4,096 made a test of 4,097 such names queue the schemas of the first
  // 4,096 at once: cap 4,000 took 1.6 times cap-control). Eager engines
  // hold only a couple, so that small tests reach the flush that a full
  // list takes.
  std::size_t most_unqueued_ = 0;
  // The schemas whose counts the test changed, to reset them; past a
  // sixteenth of the schemas the counts are cleared whole instead, so the
  // list never holds a word for every schema.
  std::vector<std::uint32_t> touched_;
  std::size_t most_touched_ = 0;
  bool touched_all_ = false;
  void touch(std::uint32_t schema);

  // The record of a recorded test: its steps, their names, and for each
  // name of z the step that gained it (valid where marks_ says in z).
  bool recording_ = false;
  std::vector<step> steps_;
  std::vector<name_id> log_;
  std::vector<std::uint32_t> gained_by_;
};

template <typename Found>
void preservation_engine::for_each_embedding(std::size_t begin, std::size_t end, Found found) const {
  // On millions of names every holder list is a cache miss, two in a row
  // with its bounds, and a check's mispredicted branches keep the next
  // record's loads from starting early. Asked for `ahead` and `ahead / 2`
  // records before the check, they arrive together instead.
  // The records of the window are looked up once, into a ring.
  constexpr std::size_t ahead = 16;
  const dependency_list& dependencies = *dependencies_;
  const std::size_t count = end;
  std::array<dependency_view, ahead> window{};
  const auto ask = [&](std::size_t r, bool lists) {
    const dependency_view record = lists ? window[r % ahead] : (window[r % ahead] = dependencies[r]);
    for (const attribute_span side : {record.left, record.right}) {
      for (const name_id name : side) {
        if (lists) {
          holders_->prefetch_holding(name);
        } else {
          holders_->prefetch_bounds(name);
        }
      }
    }
  };
  for (std::size_t r = begin; r < count && r < begin + ahead; ++r) ask(r, false);
  for (std::size_t r = begin; r < count && r < begin + ahead / 2; ++r) ask(r, true);
  for (std::size_t r = begin; r < count; ++r) {
    const dependency_view record = window[r % ahead];
    if (r + ahead < count) ask(r + ahead, false);
    if (r + ahead / 2 < count) ask(r + ahead / 2, true);
    found(r, embedding_schema(record));
  }
}

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_PRESERVATION_ENGINE_H
