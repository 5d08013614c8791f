// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_EXPLANATION_H
#define FDPRESERVE_ANALYSIS_EXPLANATION_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/closure.h"
#include "analysis/relevant_names.h"
#include "input/task_runner.h"
#include "model/flat_array.h"
#include "model/relational_model.h"

namespace fdp {

class preservation_engine;

// Why one dependency record holds in the decomposition, or why not. The
// status is the first that applies, in this order.
enum class dependency_status {
  trivial,   // the right side lies within the left (an empty right side too)
  embedded,  // some schema holds every name of both sides
  derived,   // the iterative test reaches the right side: the steps show how
  lost,      // it does not: the final z shows where it stops
};

// The names one step adds. Most steps add one or two, held in place; more
// go to a block of their own, whose address then takes the two names'
// place (copied in and out, so that a step needs no alignment beyond a
// word's). The block holds at least the size rounded up to a power of two,
// so no capacity is kept. A vector a step cost 56 bytes more, a step of
// place, capacity and address 12 more: a derivation can have millions of
// steps, and the largest answers' are held whole while they are written.
class step_names {
 public:
  using value_type = name_id;
  using iterator = const name_id*;
  using const_iterator = const name_id*;

  step_names() = default;
  step_names(std::initializer_list<name_id> names) {
    for (const name_id name : names) push_back(name);
  }
  step_names(const step_names& other) { *this = other; }
  step_names(step_names&& other) noexcept { *this = std::move(other); }
  step_names& operator=(const step_names& other);
  step_names& operator=(step_names&& other) noexcept;
  ~step_names() { release(); }

  void push_back(name_id name);
  // Removes the name at `at`, the rest keeping their order; returns where
  // the name after it now stands.
  name_id* erase(const name_id* at);
  [[nodiscard]] const name_id* data() const { return size_ <= in_place ? here_.data() : away(); }
  [[nodiscard]] const name_id* begin() const { return data(); }
  [[nodiscard]] const name_id* end() const { return data() + size_; }
  [[nodiscard]] name_id* begin() { return size_ <= in_place ? here_.data() : away(); }
  [[nodiscard]] name_id* end() { return begin() + size_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] name_id operator[](std::size_t i) const { return data()[i]; }
  operator attribute_span() const { return {data(), size_}; }  // NOLINT(google-explicit-constructor): as a vector
  friend bool operator==(const step_names& x, const step_names& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }

 private:
  static constexpr std::uint32_t in_place = 2;
  static_assert(sizeof(name_id*) <= in_place * sizeof(name_id));

  // Past in_place names: the block, at least std::bit_ceil(size_) long.
  [[nodiscard]] name_id* away() const;
  void set_away(name_id* block);
  void release();

  std::uint32_t size_ = 0;
  std::array<name_id, in_place> here_{};  // the names, or the block's address
};

// One step of a derivation: the closing of a schema, or a citation of a
// record shown preserved before, which adds names of its right side once
// its left side lies within z. A citation is sound because a preserved
// record follows from the dependencies that hold within the schemas.
struct derivation_step {
  static constexpr std::uint32_t none = 0xffffffffU;
  std::uint32_t schema;        // a closing: index into the schema_list; none for a citation
  step_names adds;             // names this step adds to z
  std::uint32_t cited = none;  // a citation: index into the dependency_list
  [[nodiscard]] bool cites() const { return cited != none; }
};

struct dependency_answer {
  dependency_status status = dependency_status::trivial;
  // embedded: a schema holding all its names.
  std::uint32_t schema = 0;
  // derived: replayed in order from z = left side, each closing's adds lie
  // in closure(z ∩ R) ∩ R (closure under the whole list), each citation's
  // record has its left side within z and its right side holds the adds,
  // and after the last step the right side lies in z. A cited record is
  // derived itself, and was established before the one citing it in one
  // order of the design's records, so citations form no cycle (and none
  // cites a record whose left side meets C0, which z holds only implicitly).
  // Irredundant: leaving out any step, or
  // any name of a step's adds, breaks that replay; so are all a design's
  // derivations while the work of making them so stays within its bound
  // (see the constructor), the later ones of a larger design only pruned,
  // and those through a pool of names (derive_through_pool) as built.
  std::vector<derivation_step> steps;
  // lost: the final z (left side included), closed under every schema.
  attribute_list reached;
  // lost: right − reached, in right-side order.
  attribute_list missing;
  // lost: left-side names that no schema holds, in left order.
  attribute_list unheld;
};

// How the explainer's constructor may spread its tests (see there): none,
// all on the calling thread.
struct explainer_tasks {
  // Runs the embedding check's pieces, and the verdict's tests beside the
  // establishing of the derivations, two tasks that must run at once or
  // one after the other (as a task_runner does).
  const task_runner* runner = nullptr;
  // The pieces of the embedding check.
  std::size_t pieces = 1;
};

// The answers of one design's records, sharing the indexes and scratch of
// the same engine as preserves_dependencies. Holds pointers into the two
// lists, which must outlive it; neither copyable nor movable.
//
// Derivations cite what is proven: the constructor establishes every
// preserved record's derivation in the order of the verdict's tests, each
// citing records established before it (which keeps a chain's or a fan's
// certificates linear in all), and keeps them, within a few times the
// design's names. Past that bound the records are established as citable
// only: explain() of one runs its test then, citing only the records
// established before it; of a lost record, it runs its test then. A test
// that reaches a hub whose closure is kept stops there and reads its steps
// off it.
class dependency_explainer {
 public:
  // `eager`: both engines take every cut from the first test on (see
  // preservation_engine), and only a few derivations are kept, so that
  // tests reach the cuts and the derivations made when asked on small
  // designs.
  dependency_explainer(const schema_list& schemas, const dependency_list& dependencies, bool eager = false);
  // The same answers, the constructor's tests spread as `tasks` says: the
  // verdict's tests on one engine and the derivations' on the other at
  // once, the second taking each record as the first shows it preserved.
  dependency_explainer(const schema_list& schemas, const dependency_list& dependencies, const explainer_tasks& tasks,
                       bool eager = false);
  dependency_explainer(const dependency_explainer&) = delete;
  dependency_explainer& operator=(const dependency_explainer&) = delete;
  dependency_explainer(dependency_explainer&&) = delete;
  dependency_explainer& operator=(dependency_explainer&&) = delete;
  ~dependency_explainer();

  // The answer for record number `record` of the list.
  [[nodiscard]] dependency_answer explain(std::size_t record);
  // A hint before explain(record), a few records ahead: asks the memory for
  // the marks of its names, which on a design of a million names are a
  // cache miss each (most of what an embedded record's answer costs). It
  // changes nothing.
  void prefetch_answer(std::size_t record) const;
  // The verdict, as preserves_dependencies gives it: the constructor ran
  // its tests, so a report that opens with the verdict need not run them
  // again.
  [[nodiscard]] bool preserving() const { return preserving_; }
  // How many derivations were read off a hub's kept closure, for the tests
  // that must reach that path.
  [[nodiscard]] std::size_t read_off_closures() const { return read_off_; }
  // How many of them were read off the closure of a whole left side.
  [[nodiscard]] std::size_t read_off_left_side_closures() const { return read_off_left_; }
  // How many derivations went through the pool (derive_through_pool), and
  // how many of them took three closings.
  [[nodiscard]] std::size_t through_pool() const { return through_pool_; }
  [[nodiscard]] std::size_t through_pool_in_three() const { return through_pool_three_; }

 private:
  // The answer in the view's names.
  [[nodiscard]] dependency_answer explain_in_view(std::size_t record);
  // Marks the left side of `dependency` for a new answer; whether it is
  // trivial.
  bool begin_answer(dependency_view dependency);
  // The explanations' engine and the answers' marks, made once the
  // verdict's embeddings are known.
  void prepare_to_establish(std::vector<std::uint32_t>&& embeddings, bool eager, bool any_preserved);
  // The next record the verdict showed preserved: established, kept while
  // the kept derivations stay within `keep_at_most` names, then unkept.
  void establish_in_turn(std::uint32_t record, std::size_t keep_at_most);
  // The verdict's tests and establish_in_turn of each record they show
  // preserved, as two tasks of `tasks.runner`.
  void establish_beside_the_verdict(const explainer_tasks& tasks, bool eager, std::size_t keep_at_most);
  // Derives and keeps record `record`'s derivation, shown preserved by the
  // verdict, and lets later derivations cite it.
  void establish(std::uint32_t record);
  // Past the bound on the derivations kept: lets later derivations cite
  // record `record` without keeping its own, which explain() makes when
  // asked, citing only what was established before it.
  void establish_unkept(std::uint32_t record);
  // Lets recorded tests cite exactly the records kept and the unkept ones
  // established before record `record`; false once the moves would pass
  // their bound (then none of the unkept ones is cited any more).
  bool cite_before(std::uint32_t record);
  // The recorded test of a record shown preserved, as establish() takes it
  // (stopping at a kept closure where one serves); false when the engine
  // disagrees with the verdict. `note` (establish() only): count its starts
  // and left side for the closures, and keep its left side's closure.
  bool find_derivation(dependency_view dependency, std::uint32_t record, bool note,
                       std::vector<derivation_step>& steps);
  [[nodiscard]] bool citable(dependency_view dependency) const;
  void derive(dependency_view dependency, std::vector<derivation_step>& derivation);
  // derive() for a recorded test that stopped at kept closure `closure`
  // (of closures_): the steps to its starts, then those of the closure,
  // each kept only as the right side needs it. False when the closure
  // lacks a name the walk needs, which a correct closure never does.
  [[nodiscard]] bool derive_through(dependency_view dependency, std::uint32_t closure,
                                    std::vector<derivation_step>& derivation);
  // What step `k` of closures_[closure] needs (see needs there): its
  // count, then each one; kept when `walked_before` (by an earlier
  // answer). Valid until the next call.
  [[nodiscard]] const std::uint32_t* needs_of(std::uint32_t closure, std::uint32_t k, bool walked_before);
  // The per-name counts of starts and kept closures, made at the first
  // test that counts.
  void count_starts_from_now();
  // After a recorded test that did not stop: counts the names it started
  // from and first gained, and keeps the closure of one met a second time.
  void note_starts(dependency_view dependency);
  // Records the closure of `starts` and keeps it in closures_, within the
  // budget; its index, or derivation_step::none. With `stops`, the
  // recording ends at a name whose closure is kept, and the new one rests
  // on that one: it holds only the names gained on the way there.
  std::uint32_t keep_closure_of(attribute_span starts, bool stops);
  // After a recorded test: counts its whole left side.
  void note_left_side(dependency_view dependency);
  // Before a recorded test: keeps the closure of its left side when an
  // earlier test from it was counted.
  void keep_left_side_closure(dependency_view dependency);
  // Finds the largest set of names that one-name records lead around
  // (each reaches every other), and the closure of it, which each of its
  // names reaches alone.
  void find_strong_pool();
  // A derivation of one or two closings through the pool: from a name of
  // the left side in it, by a schema holding that name and the right side,
  // or through one more name of the pool whose second schema meets the left
  // side nowhere, so that no step and no name can be left out. False when
  // none is found within the bound on its search.
  bool derive_through_pool(dependency_view dependency, std::vector<derivation_step>& steps);
  void drop_redundant_names(dependency_view dependency, std::vector<derivation_step>& steps);
  [[nodiscard]] bool still_derivable(const std::vector<derivation_step>& steps, std::size_t step, name_id without);
  watched_closure& closing();
  void report_loss(dependency_view dependency, dependency_answer& answer);

  relevant_design view_;  // the engine's names and records; answers are restored from it
  const dependency_list* dependencies_;
  std::unique_ptr<preservation_engine> engine_;
  // Stamped marks of one answer: a word a name, the answer's stamp above
  // five bits that say which marks it holds (valid while the stamp is the
  // answer's); five words a name before, a fifth of the explainer's arrays
  // on designs of many names. The schemas of kept steps are stamped apart,
  // and the names of the narrow ones marked.
  static constexpr std::uint32_t left_mark = 1;          // on the left side
  static constexpr std::uint32_t needed_mark = 2;        // a kept step or the right side needs it
  static constexpr std::uint32_t right_mark = 4;         // on the right side
  static constexpr std::uint32_t cited_left_mark = 8;    // a kept citation after the step being pruned needs it
  static constexpr std::uint32_t added_mark = 16;        // added_by_ holds the step that adds it
  static constexpr std::uint32_t kept_schema_mark = 32;  // derive(): in the schema of a kept step
  static constexpr std::uint32_t mark_bits = 6;
  static constexpr std::uint32_t last_stamp = 0xffffffffU >> mark_bits;
  [[nodiscard]] bool marked(name_id name, std::uint32_t mark) const {
    const std::uint32_t marks = marks_[name];
    return marks >> mark_bits == stamp_ && (marks & mark) != 0;
  }
  void set_mark(name_id name, std::uint32_t mark) {
    std::uint32_t& marks = marks_[name];
    if (marks >> mark_bits != stamp_) marks = stamp_ << mark_bits;
    marks |= mark;
  }
  void clear_mark(name_id name, std::uint32_t mark) {
    if (marks_[name] >> mark_bits == stamp_) marks_[name] &= ~mark;
  }
  std::uint32_t stamp_ = 0;
  std::vector<std::uint32_t> marks_;
  std::vector<std::uint32_t> kept_;
  // For the irredundant derivations: the step that adds each name (valid
  // with added_mark); their closures under the whole list are the
  // engine's (closing()).
  std::vector<std::uint32_t> added_by_;
  bool preserving_ = true;
  std::size_t work_left_ = 0;  // names the minimizing of one derivation may still touch
  std::size_t left_size_ = 0;  // the left side of the record explained
  attribute_span left_names_;
  std::vector<std::uint32_t> z_before_;  // [k]: names the steps before step k add, as first made

  // The established derivations, flat, in one stream of words: a record's
  // range of kept_words_ (empty when it has none) holds its steps one after
  // another, each its schema (none for a citation, then the cited record's
  // number) and then the names it adds, and a bit of step_ends_ marks the
  // last word of each step. A step of one name, the most common, costs two
  // words: a record of offsets for every step cost half again. Both grow
  // in place (flat_array): a vector's doubling held the old block and the
  // new at once, and on a design whose certificates are long these are the
  // largest arrays the command holds. Every offset fits a word: the
  // constructor stops keeping before they could pass one.
  struct kept_range {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  [[nodiscard]] bool ends_step(std::size_t word) const { return ((step_ends_[word / 64] >> (word % 64)) & 1U) != 0; }
  // Closures kept once for names many tests pass through (a hub): each
  // the record of a growth from its start alone, so that a test that
  // reaches the start reads its steps off it, the right side's names
  // back to the start, instead of firing the hub's records again. Within
  // a few times the design's names in all.
  struct closure_step {
    std::uint32_t schema;
    std::uint32_t end;  // one past its last name in log
    std::uint32_t cited;
  };
  struct start_closure {
    std::vector<name_id> starts;  // one name met in many tests, or a whole left side
    // The kept closure (index into closures_) whose start the recording
    // reached and stopped at: it holds the rest, its steps replaying after
    // these. Or derivation_step::none.
    std::uint32_t rest = derivation_step::none;
    std::vector<closure_step> steps;
    std::vector<name_id> log;
    // Each name's place in log, by a table of places hashed by their
    // names (a binary search of sorted pairs was half of the walk back of
    // `dense`'s tests, a cache miss a probe).
    std::vector<std::uint32_t> slots;
    [[nodiscard]] std::size_t slot(name_id name) const {
      return static_cast<std::size_t>((name * 0x9e3779b97f4a7c15ULL) >> 32U) & (slots.size() - 1);
    }
    [[nodiscard]] std::uint32_t place_of(name_id name) const {
      for (std::size_t at = slot(name);; at = (at + 1) & (slots.size() - 1)) {
        if (slots[at] == derivation_step::none || log[slots[at]] == name) return slots[at];
      }
    }
    std::vector<std::uint32_t> step_of;  // of each place in log
    std::vector<std::uint32_t> kept;     // stamped: the steps a derivation keeps
    // What a kept closing needs, the names of its schema the closure held
    // before it, is the same for every walk back through it (those of
    // `dense` passed each step forty times, a hash probe for each name of
    // its schema): kept at the second walk (kept[] says a step was
    // walked), within needs_left_, as one run in needs (its count, then
    // each name's place in log, or a_start and its index in starts) that
    // needs_at indexes by step (none until then; made at the first step
    // kept). Both go once the derivations are established.
    std::vector<std::uint32_t> needs_at;
    std::vector<std::uint32_t> needs;
    static constexpr std::uint32_t a_start = 0x80000000U;
  };
  std::vector<std::uint32_t> first_needs_;  // a step's needs at its first walk
  std::vector<start_closure> closures_;
  std::vector<std::uint32_t> closure_of_;  // per name: index into closures_, or derivation_step::none
  std::vector<std::uint8_t> start_seen_;   // per name: seen once, twice as a left side; once, twice gained first
  // The left sides of tests that gained left_after_ names, sorted: seen once (none), or their closure's
  // index into closures_, kept before their second test (none again when
  // it was over the budget).
  std::map<std::vector<name_id>, std::uint32_t> left_seen_;
  std::vector<std::uint8_t> left_first_;      // per name: the least name of a left side in left_seen_
  std::vector<std::uint32_t> left_closures_;  // the engine's left-side stops in order: index into closures_
  std::vector<name_id> left_key_;             // scratch: a left side, sorted
  std::size_t closure_budget_ = 0;
  std::size_t needs_left_ = 0;     // words the kept needs may still take: one a name of the closures kept
  std::size_t closure_after_ = 0;  // the names a test must gain for its starts to count
  std::size_t left_after_ = 0;     // the same for its whole left side
  std::size_t read_off_ = 0;
  std::size_t read_off_left_ = 0;
  std::vector<kept_range> derivation_of_;
  // The records established past the bound, in the order established, and
  // each one's place in it (none for the others); the first `cited_unkept_`
  // of them are cited now. The frontier moves to each asked for, within
  // `moves_left_` moves in all: explain() is asked in list order, mostly
  // the order of establishing, so the moves are about as many as they.
  std::vector<std::uint32_t> unkept_;
  std::vector<std::uint32_t> unkept_place_;
  std::size_t cited_unkept_ = 0;
  std::size_t moves_left_ = 0;
  flat_array<std::uint32_t> kept_words_;
  flat_array<std::uint64_t> step_ends_;
  std::size_t kept_names_ = 0;  // the names of the kept steps, which the bound counts
  // The pool (find_strong_pool): per name, in_pool and in_pool_closure
  // bits; empty when there is none. A design whose one-name records lead
  // around a large pool (`dense`: a thousand names at 8,192) derived its
  // records by the test's growth and the walk back, some forty closings
  // each, where one or two serve.
  static constexpr std::uint8_t in_pool = 1;
  static constexpr std::uint8_t in_pool_closure = 2;
  std::vector<std::uint8_t> pool_;
  std::vector<std::uint32_t> middle_stamp_;   // per name: the search that reached it by one closing
  std::vector<std::uint32_t> middle_schema_;  // per name: the schema of that closing
  std::uint32_t middle_now_ = 0;
  std::size_t pool_work_left_ = 0;  // names the searches may still read
  std::size_t pool_searches_ = 0;   // those that read schemas, whether they found a way or not
  std::size_t through_pool_ = 0;
  std::size_t through_pool_three_ = 0;
  bool past_bound_ = false;  // kept_names_ passed the bound: the records after are established unkept
};

// Every record's answer, in list order.
[[nodiscard]] std::vector<dependency_answer> explain_dependencies(const schema_list& schemas,
                                                                  const dependency_list& dependencies);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_EXPLANATION_H
