// SPDX-License-Identifier: MIT
#include "analysis/explanation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "analysis/preservation_engine.h"
#include "model/prefetch.h"

namespace fdp {

step_names& step_names::operator=(const step_names& other) {
  if (this == &other) return *this;
  release();
  if (other.size_ <= in_place) {
    here_ = other.here_;
  } else {
    auto* block = new name_id[std::bit_ceil(other.size_)];
    std::copy(other.begin(), other.end(), block);
    set_away(block);
  }
  size_ = other.size_;
  return *this;
}

step_names& step_names::operator=(step_names&& other) noexcept {
  if (this == &other) return *this;
  release();
  size_ = std::exchange(other.size_, 0);
  here_ = other.here_;  // the names, or the block's address, which moves
  return *this;
}

name_id* step_names::away() const {
  name_id* block = nullptr;
  std::memcpy(&block, here_.data(), sizeof block);
  return block;
}

void step_names::set_away(name_id* block) { std::memcpy(here_.data(), &block, sizeof block); }

void step_names::release() {
  if (size_ > in_place) delete[] away();
  size_ = 0;
}

void step_names::push_back(name_id name) {
  if (size_ < in_place) {
    here_[size_++] = name;
    return;
  }
  // A block is full only when the size is a power of two (a block may be
  // longer after an erase; it is then moved a growth early).
  if (size_ == in_place || std::has_single_bit(size_)) {
    auto* grown = new name_id[std::size_t{2} * std::bit_ceil(size_)];
    std::copy(data(), data() + size_, grown);
    if (size_ > in_place) delete[] away();
    set_away(grown);
  }
  away()[size_++] = name;
}

name_id* step_names::erase(const name_id* at) {
  const auto index = static_cast<std::size_t>(at - data());
  name_id* names = begin();
  std::copy(names + index + 1, names + size_, names + index);
  --size_;
  // Back within the names kept in place: they move there from the block,
  // which goes.
  if (size_ == in_place) {
    name_id* block = away();
    std::copy(block, block + in_place, here_.begin());
    delete[] block;
  }
  return begin() + index;
}

dependency_explainer::dependency_explainer(const schema_list& schemas, const dependency_list& dependencies, bool eager)
    : dependency_explainer(schemas, dependencies, explainer_tasks{}, eager) {}

dependency_explainer::dependency_explainer(const schema_list& schemas, const dependency_list& dependencies,
                                           const explainer_tasks& tasks, bool eager)
    : view_(schemas, dependencies), dependencies_(&view_.dependencies()) {
  // The work the minimizing of derivations may do, in names touched and
  // the records each name added wakes (on `dense` some twelve a name, so
  // that a count of names alone let its closures cost six times
  // fdpreserve's whole run), over all the answers of the design: a floor that every design of the
  // property tests stays far within, and a multiple of the design's size,
  // so that the answers of a large design cost a bounded multiple of its
  // reading. Once it is spent, derivations keep the steps the walk back
  // from the right side keeps (each adds a name a later step's schema held
  // before it, a later citation's left side holds, or the right side
  // wants), without the further pruning.
  std::size_t size = 0;
  for (std::size_t s = 0; s < view_.schemas().size(); ++s) size += view_.schemas()[s].size();
  for (std::size_t r = 0; r < view_.dependencies().size(); ++r) {
    size += view_.dependencies()[r].left.size() + view_.dependencies()[r].right.size();
  }
  work_left_ = (std::size_t{1} << 16) + 4 * size;
  // The derivations kept for citing hold at most a few times the design's
  // names: a design whose certificates cannot share (each link of a chain
  // with long links far along it derived by the whole chain under it)
  // would else hold all its output at once. The records after that are
  // derived when asked, as a lost one is, and cited as established (below).
  // An eager explainer keeps a few, so that tests reach both kinds.
  // One more derivation adds at most three words a name of the design
  // (its names, and a schema or a citation's two words for each step),
  // so that the flat offsets stay within a word.
  const std::size_t word = std::numeric_limits<std::uint32_t>::max();
  const std::size_t one_more = 3 * view_.name_bound();
  const std::size_t keep_at_most =
      std::min<std::size_t>(eager ? 4 : (std::size_t{1} << 16) + 4 * size, word > one_more ? word - one_more : 0);
  // The closures kept for hubs: a few words an entry of the design, kept
  // only after tests that gained many names (a hub's tests gain its
  // degree's), so that designs of cheap tests (`random`: some seventy
  // names each) never pay for closures they would seldom read; an eager
  // explainer keeps them after any test, so that small tests reach them.
  closure_budget_ = (std::size_t{1} << 16) + 2 * size;
  closure_after_ = eager ? 0 : 256;
  left_after_ = eager ? 0 : 64;
  // The verdict's own tests say which records are preserved, in the order
  // whose shortcuts make them fast (a record's test may use those found
  // before it): the derivations are established in that order, each citing
  // those before it. The verdict's engine is gone before the explanations'
  // is made, so that only one is held at a time, and hands it each
  // record's embedding, looked up once.
  // A search through the pool reads the schemas of the left side's names
  // in it and of the wanted name, and for three closings those of the
  // names of the wanted name's schemas: some hundreds of entries a record
  // on `dense` 65,536, thousands at 262,144 (whose pool of 32,768 names
  // takes three closings for half of the records). A name in every
  // schema would make each search read the design, so the searches
  // together read at most a bounded multiple of its entries; past that
  // the records are derived as before.
  pool_work_left_ = (std::size_t{1} << 16) + 64 * size;
  if (tasks.runner != nullptr) {
    establish_beside_the_verdict(tasks, eager, keep_at_most);
  } else {
    std::vector<std::uint32_t> preserved_in_order;
    std::vector<std::uint32_t> embeddings;
    {
      preservation_engine verdict(view_.schemas(), view_.dependencies(), view_.name_bound(), eager);
      verdict.keep_embeddings();
      while (const std::optional<std::uint32_t> record = verdict.next_record()) {
        if (verdict.preserved(*record)) {
          preserved_in_order.push_back(*record);
        } else {
          preserving_ = false;
        }
      }
      embeddings = verdict.taken_embeddings();
    }
    // The answers' marks are made once the verdict's engine is gone, so
    // that they never stand beside it.
    prepare_to_establish(std::move(embeddings), eager, !preserved_in_order.empty());
    for (const std::uint32_t record : preserved_in_order) establish_in_turn(record, keep_at_most);
  }
  // The frontier's moves: an eager explainer's few, so that tests reach
  // the end of them.
  moves_left_ = eager ? unkept_.size() : (std::size_t{1} << 16) + 4 * unkept_.size();
  // The answers are written next, the largest held whole: the scratch
  // that the longest derivation made goes before them.
  engine_->release_record();
  std::vector<std::uint32_t>().swap(z_before_);
  // So do the needs kept for the walks back: those past the bound, if
  // any, make them again.
  for (start_closure& closure : closures_) {
    std::vector<std::uint32_t>().swap(closure.needs_at);
    std::vector<std::uint32_t>().swap(closure.needs);
  }
  std::vector<std::uint32_t>().swap(first_needs_);
}

dependency_explainer::~dependency_explainer() = default;

void dependency_explainer::prepare_to_establish(std::vector<std::uint32_t>&& embeddings, bool eager,
                                                bool any_preserved) {
  marks_.assign(view_.name_bound(), 0);
  kept_.assign(view_.schemas().size(), 0);
  engine_ = std::make_unique<preservation_engine>(view_.schemas(), view_.dependencies(), view_.name_bound(), eager);
  engine_->prepare_explanations(std::move(embeddings));
  derivation_of_.assign(any_preserved ? dependencies_->size() : 0, kept_range{});
  if (any_preserved) find_strong_pool();
}

void dependency_explainer::establish_in_turn(std::uint32_t record, std::size_t keep_at_most) {
  // Past the bound the records are still established, in the same order,
  // but only as citable: each one's derivation is made when asked, citing
  // the records established before it, so that a design whose certificates
  // share keeps sharing however long they are (the tests into a ring each
  // cite the one before them that ends where they need).
  past_bound_ = past_bound_ || kept_names_ > keep_at_most;
  if (past_bound_) {
    establish_unkept(record);
  } else {
    establish(record);
  }
}

void dependency_explainer::establish_beside_the_verdict(const explainer_tasks& tasks, bool eager,
                                                        std::size_t keep_at_most) {
  // The verdict's tests and the establishing of the derivations are two
  // runs of tests on two engines, the second taking the records the first
  // shows preserved in the order it shows them: the second runs a record's
  // test as soon as the first has answered it, beside the first's later
  // tests. The embedding check comes first, in pieces, and both engines
  // take its answers. Both engines stand at once here, which the run on
  // one thread avoids; the verdict's goes as soon as its tests end, as
  // the establishing goes on after them.
  std::optional<preservation_engine> verdict;
  verdict.emplace(view_.schemas(), view_.dependencies(), view_.name_bound(), eager);
  verdict->keep_embeddings();
  verdict->find_embeddings(*tasks.runner, std::max<std::size_t>(tasks.pieces, 1));
  const std::size_t pending = verdict->pending_tests().size();
  // The explanations' engine builds its shortcuts in the establishing's
  // task, while the verdict's first test builds its own.
  std::vector<std::uint32_t> embeddings = verdict->kept_embeddings();
  // Each record the verdict shows preserved goes in its place of `shown`,
  // and `published` then counts it (a release, which the establishing
  // reads as an acquire); `finished` once the verdict's tests are done.
  std::vector<std::uint32_t> shown(pending);
  std::atomic<std::size_t> published{0};
  std::atomic<bool> finished{false};
  // Whichever task starts first runs the verdict's tests, the other the
  // establishing: a runner that runs its tasks one after another runs the
  // verdict whole first, so the establishing never waits for a task that
  // has not started.
  std::atomic<bool> verdict_taken{false};
  bool preserving = true;
  (*tasks.runner)(2, [&](std::size_t) {
    if (!verdict_taken.exchange(true, std::memory_order_acq_rel)) {
      std::size_t count = 0;
      while (const std::optional<std::uint32_t> record = verdict->next_record()) {
        if (verdict->preserved(*record)) {
          shown[count++] = *record;
          published.store(count, std::memory_order_release);
        } else {
          preserving = false;
        }
      }
      verdict.reset();
      finished.store(true, std::memory_order_release);
      return;
    }
    prepare_to_establish(std::move(embeddings), eager, pending != 0);
    std::size_t done = 0;
    for (;;) {
      // `finished` is read before `published`: once it is set, the count
      // read after it is the last.
      const bool last = finished.load(std::memory_order_acquire);
      const std::size_t ready = published.load(std::memory_order_acquire);
      for (; done < ready; ++done) establish_in_turn(shown[done], keep_at_most);
      if (last) return;
      // Caught up with the verdict, which is running: its next answer is
      // a test away.
    }
  });
  preserving_ = preserving;
}

dependency_answer dependency_explainer::explain(std::size_t record) {
  dependency_answer answer = explain_in_view(record);
  for (derivation_step& step : answer.steps) view_.restore(step.adds);
  for (attribute_list* names : {&answer.reached, &answer.missing, &answer.unheld}) view_.restore(*names);
  return answer;
}

void dependency_explainer::prefetch_answer(std::size_t record) const {
  if (record >= dependencies_->size()) return;
  const dependency_view dependency = (*dependencies_)[record];
  for (const name_id name : dependency.left) prefetch(marks_.data() + name);
  for (const name_id name : dependency.right) prefetch(marks_.data() + name);
}

bool dependency_explainer::begin_answer(dependency_view dependency) {
  if (stamp_ == last_stamp) {
    for (std::vector<std::uint32_t>* marks : {&marks_, &kept_}) std::fill(marks->begin(), marks->end(), 0);
    for (start_closure& closure : closures_) std::fill(closure.kept.begin(), closure.kept.end(), 0);
    stamp_ = 0;
  }
  ++stamp_;
  for (const name_id name : dependency.left) set_mark(name, left_mark);
  return std::all_of(dependency.right.begin(), dependency.right.end(),
                     [this](name_id name) { return marked(name, left_mark); });
}

bool dependency_explainer::citable(dependency_view dependency) const {
  // A record of an empty left side is in C0 already, and one whose left
  // side meets C0 could fire before z holds that name.
  return !dependency.left.empty() && std::none_of(dependency.left.begin(), dependency.left.end(),
                                                  [this](name_id name) { return engine_->in_base(name); });
}

bool dependency_explainer::find_derivation(dependency_view dependency, std::uint32_t record, bool note,
                                           std::vector<derivation_step>& steps) {
  if (derive_through_pool(dependency, steps)) return true;
  if (note) keep_left_side_closure(dependency);
  if (!engine_->preserved_recording_to_stop(record)) return false;
  std::uint32_t through = derivation_step::none;
  if (const std::uint32_t stop = engine_->stopped_at(); stop != preservation_engine::no_entry) {
    through = closure_of_[stop];
  } else if (const std::uint32_t left = engine_->stopped_at_left_side(); left != preservation_engine::no_entry) {
    through = left_closures_[left];
  }
  if (through != derivation_step::none) {
    // Closures are kept only while the kept derivations are established,
    // before any unkept record may be cited, so a record derived when
    // asked reads off one only citations of records kept before it.
    if (derive_through(dependency, through, steps)) {
      ++read_off_;
      if (closures_[through].starts.size() > 1) ++read_off_left_;
      if (note) note_left_side(dependency);
    } else {
      // Not met by a correct closure; the test as before, in full.
      steps.clear();
      if (!engine_->preserved_recording(record)) return false;
      derive(dependency, steps);
    }
  } else {
    derive(dependency, steps);
    if (note) {
      note_left_side(dependency);
      note_starts(dependency);
    }
  }
  drop_redundant_names(dependency, steps);
  return true;
}

void dependency_explainer::establish(std::uint32_t record) {
  const dependency_view dependency = (*dependencies_)[record];
  if (begin_answer(dependency) || engine_->embedding_of(record) != preservation_engine::no_entry) return;
  // The engine's recorded test agrees with the verdict: should it not,
  // explain() answers the record as it finds it, uncited. A record derived
  // when asked and not established is never cited, so that it may cite any
  // record established: a record established cites only records
  // established before it.
  std::vector<derivation_step> steps;
  if (!find_derivation(dependency, record, true, steps)) return;
  kept_range& range = derivation_of_[record];
  range.begin = static_cast<std::uint32_t>(kept_words_.size());
  for (const derivation_step& step : steps) {
    if (step.cites()) {
      kept_words_.push_back(derivation_step::none);
      kept_words_.push_back(step.cited);
    } else {
      kept_words_.push_back(step.schema);
    }
    kept_words_.append(step.adds);
    kept_names_ += step.adds.size();
    const std::size_t last = kept_words_.size() - 1;
    step_ends_.resize(last / 64 + 1);
    step_ends_[last / 64] |= std::uint64_t{1} << (last % 64);
  }
  range.end = static_cast<std::uint32_t>(kept_words_.size());
  if (citable(dependency)) engine_->enable_citation(record);
}

void dependency_explainer::establish_unkept(std::uint32_t record) {
  const dependency_view dependency = (*dependencies_)[record];
  if (begin_answer(dependency) || engine_->embedding_of(record) != preservation_engine::no_entry ||
      !citable(dependency)) {
    return;
  }
  // The verdict showed it preserved, so a recorded test with any of the
  // citations finds it so: its derivation waits until it is asked for.
  if (unkept_place_.empty()) unkept_place_.assign(dependencies_->size(), derivation_step::none);
  unkept_place_[record] = static_cast<std::uint32_t>(unkept_.size());
  unkept_.push_back(record);
  engine_->enable_citation(record);
  cited_unkept_ = unkept_.size();
}

bool dependency_explainer::cite_before(std::uint32_t record) {
  const std::size_t place = unkept_place_[record];
  const std::size_t moves = place > cited_unkept_ ? place - cited_unkept_ : cited_unkept_ - place;
  if (moves > moves_left_) {
    // Asked far out of the order of establishing: from here on the unkept
    // records cite only the records kept, which none of them can reach.
    for (; cited_unkept_ > 0; --cited_unkept_) engine_->disable_citation(unkept_[cited_unkept_ - 1]);
    moves_left_ = 0;
    return false;
  }
  moves_left_ -= moves;
  for (; cited_unkept_ < place; ++cited_unkept_) engine_->enable_citation(unkept_[cited_unkept_]);
  for (; cited_unkept_ > place; --cited_unkept_) engine_->disable_citation(unkept_[cited_unkept_ - 1]);
  return true;
}

dependency_answer dependency_explainer::explain_in_view(std::size_t record) {
  const dependency_view dependency = (*dependencies_)[record];
  dependency_answer answer;
  if (begin_answer(dependency)) {
    answer.status = dependency_status::trivial;
    return answer;
  }
  if (const std::uint32_t schema = engine_->embedding_of(record); schema != preservation_engine::no_entry) {
    answer.status = dependency_status::embedded;
    answer.schema = schema;
    return answer;
  }
  if (!derivation_of_.empty() && derivation_of_[record].end > derivation_of_[record].begin) {
    answer.status = dependency_status::derived;
    const kept_range range = derivation_of_[record];
    std::size_t steps = 0;
    for (std::size_t w = range.begin; w < range.end; ++w) steps += ends_step(w) ? 1U : 0U;
    answer.steps.reserve(steps);
    for (std::size_t w = range.begin; w < range.end;) {
      derivation_step& step = answer.steps.emplace_back(derivation_step{kept_words_[w++], {}});
      if (step.schema == derivation_step::none) step.cited = kept_words_[w++];
      do {
        step.adds.push_back(kept_words_[w]);
      } while (!ends_step(w++));
    }
    return answer;
  }
  if (!unkept_place_.empty() && unkept_place_[record] != derivation_step::none) {
    // Established past the bound: records established after it may cite
    // it, so it cites only those before it (or, once the moves are spent,
    // only the records kept, all established before it).
    cite_before(static_cast<std::uint32_t>(record));
    if (find_derivation(dependency, static_cast<std::uint32_t>(record), false, answer.steps)) {
      answer.status = dependency_status::derived;
      return answer;
    }
    answer.steps.clear();
  }
  if (engine_->preserved_recording(record)) {
    answer.status = dependency_status::derived;
    derive(dependency, answer.steps);
    drop_redundant_names(dependency, answer.steps);
  } else {
    answer.status = dependency_status::lost;
    report_loss(dependency, answer);
  }
  return answer;
}

// Prunes the recorded steps, walking back from the right side. A kept
// closing needs every name of its schema that z held before it: those its
// closure may have started from; a kept citation needs its record's left
// side. Names of C0 are in every closure, so no closing needs them (and no
// cited record holds one); a later closing of the same schema needs a
// superset of what an earlier one needs, so marking the schemas of kept
// closings is enough: a name is needed when the right side or a kept
// citation wants it, or a schema holding it has a kept closing after the
// one that gained it.
void dependency_explainer::derive(dependency_view dependency, std::vector<derivation_step>& derivation) {
  const preservation_engine& engine = *engine_;
  std::vector<derivation_step> from_base;
  for (const name_id name : dependency.right) {
    if (marked(name, left_mark)) continue;
    const std::uint32_t origin = engine.origin(name);
    if (origin == preservation_engine::from_base) {
      // z holds it without a step; replayed from the left side it needs
      // one: any schema holding it gains it, from any start.
      const std::uint32_t schema = engine.holders().holding(name).front();
      if (from_base.empty() || from_base.back().schema != schema) from_base.push_back({schema, {}});
      from_base.back().adds.push_back(name);
    } else {
      set_mark(name, needed_mark);
    }
  }
  const auto steps = engine.steps();
  const auto gained = engine.gained();
  // A name is needed when a kept step's schema holds it: the names of a
  // narrow schema are marked as its step is kept, and only a name's
  // holders are looked through when a wide one was kept (on `random`,
  // each of some seventy names gained looked through its few holders, a
  // cache miss each, for the two or three schemas kept).
  constexpr std::size_t narrow = 32;
  bool wide_kept = false;
  const auto is_needed = [&](name_id name) {
    if (marked(name, needed_mark) || marked(name, kept_schema_mark)) return true;
    if (!wide_kept) return false;
    const auto holding = engine.holders().holding(name);
    return std::any_of(holding.begin(), holding.end(), [this](std::uint32_t s) { return kept_[s] == stamp_; });
  };
  const auto keep_schema = [&](std::uint32_t schema) {
    if (kept_[schema] == stamp_) return;
    kept_[schema] = stamp_;
    const attribute_span names = view_.schemas()[schema];
    if (names.size() > narrow) {
      wide_kept = true;
      return;
    }
    for (const name_id name : names) set_mark(name, kept_schema_mark);
  };
  // The kept steps are gathered last to first, then turned around, and the
  // steps for names of C0 go before them: all in the one vector, reserved
  // once, so that a derivation of millions of steps is never copied.
  derivation.reserve(steps.size() + from_base.size());
  for (std::size_t k = steps.size(); k-- > 0;) {
    const std::size_t begin = k == 0 ? 0 : steps[k - 1].end;
    step_names adds;
    for (std::size_t i = begin; i < steps[k].end; ++i) {
      if (is_needed(gained[i])) adds.push_back(gained[i]);
    }
    if (adds.empty()) continue;
    if (steps[k].cited != preservation_engine::no_entry) {
      for (const name_id name : (*dependencies_)[steps[k].cited].left) set_mark(name, needed_mark);
      derivation.push_back({derivation_step::none, std::move(adds), steps[k].cited});
    } else {
      keep_schema(steps[k].schema);
      derivation.push_back({steps[k].schema, std::move(adds)});
    }
  }
  std::reverse(derivation.begin(), derivation.end());
  const auto kept = static_cast<std::ptrdiff_t>(derivation.size());
  derivation.insert(derivation.end(), std::make_move_iterator(from_base.begin()),
                    std::make_move_iterator(from_base.end()));
  std::rotate(derivation.begin(), derivation.begin() + kept, derivation.end());
}

void dependency_explainer::count_starts_from_now() {
  if (!start_seen_.empty()) return;
  start_seen_.assign(view_.name_bound(), 0);
  closure_of_.assign(view_.name_bound(), derivation_step::none);
}

// The names the last test started from and first gained: a hub reached by
// every test is among them (a star's centre, gained from each point, or the
// left side's hub). One met by a second test gets its closure kept, within
// the budget: then a test that reaches it stops there (see derive_through).
// A test's whole left side is counted apart as well (note_left_side).
void dependency_explainer::note_starts(dependency_view dependency) {
  if (closure_budget_ == 0 || engine_->gained().size() < closure_after_) return;
  count_starts_from_now();
  constexpr std::size_t first_gained = 2;
  std::array<name_id, first_gained> gained{};
  const auto log = engine_->gained();
  const std::size_t gained_count = std::min(first_gained, log.size());
  std::copy(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(gained_count), gained.begin());
  // Counted apart, a bit each: a hub is the left side of two tests, or
  // gained first by two, while each link of a chain is gained first by
  // one test and starts the next (whose closure would be the chain's rest).
  const auto consider = [this](name_id start, std::uint8_t bit) {
    if (closure_budget_ == 0 || closure_of_[start] != derivation_step::none || engine_->in_base(start)) return;
    const auto twice = static_cast<std::uint8_t>(bit << 1U);
    if ((start_seen_[start] & twice) == 0) {
      const bool once = (start_seen_[start] & bit) != 0;
      start_seen_[start] = static_cast<std::uint8_t>(start_seen_[start] | (once ? twice : bit));
      if (!once) return;
    }
    static_cast<void>(keep_closure_of(attribute_span(&start, 1), false));
  };
  for (const name_id name : dependency.left) consider(name, 1U);
  for (std::size_t i = 0; i < gained_count; ++i) consider(gained[i], 4U);
}

// A left side whose test, whole or to a kept closure, gained left_after_
// names: a second test from it gets its closure first
// (keep_left_side_closure). The tests of one left side may
// all want names that no single name's closure holds, and a test that
// stops at a kept name's closure still walks to that name (the pool of
// starts of `dense`: some hundred names a test before it); the count is
// lower than a name's, as a left side's tests share their whole start.
void dependency_explainer::note_left_side(dependency_view dependency) {
  if (closure_budget_ == 0 || dependency.left.empty() || engine_->gained().size() < left_after_) return;
  count_starts_from_now();
  if (std::any_of(dependency.left.begin(), dependency.left.end(),
                  [this](name_id name) { return engine_->in_base(name); })) {
    return;
  }
  std::vector<name_id> left(dependency.left.begin(), dependency.left.end());
  std::sort(left.begin(), left.end());
  if (left_first_.empty()) left_first_.assign(view_.name_bound(), 0);
  left_first_[left.front()] = 1;
  left_seen_.try_emplace(std::move(left), derivation_step::none);
}

// A left side whose earlier test gained left_after_ names gets its closure kept before its second test, so
// that this one stops at once: only its first test runs whole.
void dependency_explainer::keep_left_side_closure(dependency_view dependency) {
  if (left_seen_.empty() || dependency.left.empty() || closure_budget_ == 0) return;
  if (dependency.left.size() == 1 && closure_of_[dependency.left.front()] != derivation_step::none) return;
  // Most left sides were never seen: their least name says so without a
  // search of the map (a cache miss a level).
  if (left_first_[*std::min_element(dependency.left.begin(), dependency.left.end())] == 0) return;
  left_key_.assign(dependency.left.begin(), dependency.left.end());
  std::sort(left_key_.begin(), left_key_.end());
  const auto seen = left_seen_.find(left_key_);
  if (seen == left_seen_.end() || seen->second != derivation_step::none) return;
  seen->second = keep_closure_of(dependency.left, true);
}

std::uint32_t dependency_explainer::keep_closure_of(attribute_span starts, bool stops) {
  engine_->record_closure_of(starts, stops);
  const auto steps = engine_->steps();
  const auto names = engine_->gained();
  // One that outgrows what is left spends it: the closures kept walk at
  // most their budget's names, and one more.
  if (names.size() + 1 > closure_budget_) {
    closure_budget_ = 0;
    return derivation_step::none;
  }
  closure_budget_ -= names.size() + 1;
  needs_left_ += names.size();
  start_closure kept;
  kept.starts.assign(starts.begin(), starts.end());
  if (const std::uint32_t stop = engine_->stopped_at(); stop != preservation_engine::no_entry) {
    kept.rest = closure_of_[stop];
  }
  kept.steps.reserve(steps.size());
  for (const preservation_engine::step& step : steps) kept.steps.push_back({step.schema, step.end, step.cited});
  kept.log.assign(names.begin(), names.end());
  kept.step_of.resize(names.size());
  for (std::uint32_t k = 0, place = 0; k < kept.steps.size(); ++k) {
    for (; place < kept.steps[k].end; ++place) kept.step_of[place] = k;
  }
  // Open addressing, at least twice the names: a probe or two a look-up.
  std::size_t slots = 4;
  while (slots < 2 * names.size()) slots *= 2;
  kept.slots.assign(slots, derivation_step::none);
  for (std::uint32_t place = 0; place < kept.log.size(); ++place) {
    std::size_t at = kept.slot(kept.log[place]);
    while (kept.slots[at] != derivation_step::none) at = (at + 1) & (slots - 1);
    kept.slots[at] = place;
  }
  kept.kept.assign(kept.steps.size(), 0);
  std::vector<name_id> closed(kept.log);
  std::sort(closed.begin(), closed.end());
  const auto index = static_cast<std::uint32_t>(closures_.size());
  closures_.push_back(std::move(kept));
  if (starts.size() == 1) {
    closure_of_[starts.front()] = index;
    engine_->keep_closure_stop(starts.front(), std::move(closed));
  } else {
    left_closures_.push_back(index);
    engine_->keep_left_side_stop(starts, std::move(closed));
  }
  return index;
}

// The recorded test stopped where z gained the start of a kept closure
// that holds the right side, or before any step at the kept closure of its
// whole left side: its steps from the left side to the start (none for a
// left side's), then the kept closure's steps from its starts on, which
// replay as well from the larger z (a closure of more gains no less, a
// citation's left side stays within z). Walked back from the right side as derive() does, each name from
// the step that first added it (the left side, the test's steps, then the
// closure's): a kept closing needs the names of its schema that z held
// before it, a kept citation its record's left side. So a test costs the
// steps it keeps, not the hub's records.
bool dependency_explainer::derive_through(dependency_view dependency, std::uint32_t closure_index,
                                          std::vector<derivation_step>& derivation) {
  const preservation_engine& engine = *engine_;
  const auto steps = engine.steps();
  const auto gained = engine.gained();
  // The closure and those it rests on, in the order they replay: each
  // from the one before it, whose steps gained its start.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t c = closure_index; c != derivation_step::none; c = closures_[c].rest) chain.push_back(c);
  std::vector<std::uint8_t> prefix_kept(steps.size(), 0);
  // A name to walk back from, and where a kept closing's needs found it:
  // the level of that closure and the place in its log, which spares its
  // look-up there (levels chain.size() and none when not known).
  struct wanted {
    name_id name;
    std::uint32_t level;
    std::uint32_t place;
  };
  const auto unplaced = static_cast<std::uint32_t>(chain.size());
  std::vector<wanted> work;
  struct placed {
    std::uint32_t level;  // in chain
    std::uint32_t place;  // in that closure's log
    name_id name;
    bool operator<(const placed& other) const {
      return level != other.level ? level < other.level : place < other.place;
    }
  };
  std::vector<placed> from_closure;
  std::vector<derivation_step> from_base;
  for (const name_id name : dependency.right) {
    if (marked(name, left_mark)) continue;
    if (engine.origin(name) == preservation_engine::from_base) {
      const std::uint32_t schema = engine.holders().holding(name).front();
      if (from_base.empty() || from_base.back().schema != schema) from_base.push_back({schema, {}});
      from_base.back().adds.push_back(name);
    } else {
      work.push_back({name, unplaced, derivation_step::none});
    }
  }
  const auto cited_left = [&](std::uint32_t record) {
    for (const name_id name : (*dependencies_)[record].left) work.push_back({name, unplaced, derivation_step::none});
  };
  while (!work.empty()) {
    const wanted next = work.back();
    const name_id name = next.name;
    work.pop_back();
    if (marked(name, left_mark) || marked(name, needed_mark)) continue;
    const std::uint32_t origin = engine.origin(name);
    if (origin == preservation_engine::from_base || origin == preservation_engine::from_left) continue;
    set_mark(name, needed_mark);
    if (origin != preservation_engine::outside) {
      if (prefix_kept[origin] != 0) continue;
      prefix_kept[origin] = 1;
      if (steps[origin].cited != preservation_engine::no_entry) {
        cited_left(steps[origin].cited);
        continue;
      }
      // The names of C0 and of the left side come out larger than any step.
      for (const name_id held : view_.schemas()[steps[origin].schema]) {
        if (engine.origin(held) < origin) work.push_back({held, unplaced, derivation_step::none});
      }
      continue;
    }
    // From the first closure of the chain that gained it: one before the
    // closure whose needs found it, or that one.
    std::uint32_t level = 0;
    std::uint32_t place = derivation_step::none;
    for (; level < next.level; ++level) {
      place = closures_[chain[level]].place_of(name);
      if (place != derivation_step::none) break;
    }
    if (place == derivation_step::none) place = next.place;
    if (place == derivation_step::none) return false;
    start_closure& closure = closures_[chain[level]];
    from_closure.push_back({level, place, name});
    const std::uint32_t k = closure.step_of[place];
    if (closure.kept[k] == stamp_) continue;
    const bool walked_before = closure.kept[k] != 0;
    closure.kept[k] = stamp_;
    const closure_step& step = closure.steps[k];
    if (step.cited != preservation_engine::no_entry) {
      cited_left(step.cited);
      continue;
    }
    const std::uint32_t* const needs = needs_of(chain[level], k, walked_before);
    for (std::uint32_t i = 1; i <= needs[0]; ++i) {
      if ((needs[i] & start_closure::a_start) != 0) {
        work.push_back({closure.starts[needs[i] & ~start_closure::a_start], unplaced, derivation_step::none});
      } else {
        work.push_back({closure.log[needs[i]], level, needs[i]});
      }
    }
  }
  derivation.reserve(from_base.size() + from_closure.size() + 8);
  for (derivation_step& step : from_base) derivation.push_back(std::move(step));
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (prefix_kept[k] == 0) continue;
    step_names adds;
    for (std::size_t i = k == 0 ? 0 : steps[k - 1].end; i < steps[k].end; ++i) {
      if (marked(gained[i], needed_mark) && engine.origin(gained[i]) == k) adds.push_back(gained[i]);
    }
    if (steps[k].cited != preservation_engine::no_entry) {
      derivation.push_back({derivation_step::none, std::move(adds), steps[k].cited});
    } else {
      derivation.push_back({steps[k].schema, std::move(adds)});
    }
  }
  // The chain's closures after the test's steps, the one nearest the
  // test's start first.
  std::sort(from_closure.begin(), from_closure.end());
  for (std::size_t i = 0; i < from_closure.size();) {
    const std::uint32_t level = from_closure[i].level;
    const start_closure& closure = closures_[chain[level]];
    const std::uint32_t k = closure.step_of[from_closure[i].place];
    step_names adds;
    for (; i < from_closure.size() && from_closure[i].level == level && closure.step_of[from_closure[i].place] == k;
         ++i) {
      adds.push_back(from_closure[i].name);
    }
    const closure_step& step = closure.steps[k];
    if (step.cited != preservation_engine::no_entry) {
      derivation.push_back({derivation_step::none, std::move(adds), step.cited});
    } else {
      derivation.push_back({step.schema, std::move(adds)});
    }
  }
  return true;
}

const std::uint32_t* dependency_explainer::needs_of(std::uint32_t closure_index, std::uint32_t k, bool walked_before) {
  start_closure& closure = closures_[closure_index];
  if (!closure.needs_at.empty() && closure.needs_at[k] != derivation_step::none) {
    return closure.needs.data() + closure.needs_at[k];
  }
  // Kept from the second walk on: a design whose walks pass each step
  // once (`hub-pairs`) would hold them all for nothing. Within a word a
  // name of the closures kept, with their index by step: at two, dense
  // 65,536 took 1.7 MiB more at its peak.
  const std::size_t schema_size = view_.schemas()[closure.steps[k].schema].size();
  const std::size_t cost = 1 + schema_size + (closure.needs_at.empty() ? closure.steps.size() : 0);
  const bool keep = walked_before && cost <= needs_left_;
  if (keep) {
    needs_left_ -= cost;
    if (closure.needs_at.empty()) closure.needs_at.assign(closure.steps.size(), derivation_step::none);
  }
  std::vector<std::uint32_t>& run = keep ? closure.needs : first_needs_;
  if (!keep) run.clear();
  const auto at = static_cast<std::uint32_t>(run.size());
  if (keep) closure.needs_at[k] = at;
  run.push_back(0);
  const closure_step& step = closure.steps[k];
  const preservation_engine& engine = *engine_;
  // z before the step: the starts and the closure's names before it,
  // read by the smaller of the schema and those (a start has no place).
  const std::uint32_t begin = k == 0 ? 0 : closure.steps[k - 1].end;
  const attribute_span schema = view_.schemas()[step.schema];
  const auto add = [&run, at](std::uint32_t need) {
    ++run[at];
    run.push_back(need);
  };
  for (std::uint32_t i = 0; i < closure.starts.size(); ++i) {
    if (engine.holders().holds(step.schema, closure.starts[i])) add(start_closure::a_start | i);
  }
  if (schema.size() <= begin) {
    for (const name_id held : schema) {
      const std::uint32_t place = closure.place_of(held);
      if (place < begin) add(place);
    }
  } else {
    for (std::uint32_t i = 0; i < begin; ++i) {
      if (engine.holders().holds(step.schema, closure.log[i])) add(i);
    }
  }
  return run.data() + at;
}

void dependency_explainer::find_strong_pool() {
  // The graph of the one-name records, left name to each right name, as
  // lists of heads, and its strongly connected sets by Tarjan's method
  // without recursion.
  const dependency_list& records = *dependencies_;
  const std::size_t names = view_.name_bound();
  std::vector<std::uint32_t> begin(names + 1, 0);
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (records[r].left.size() == 1)
      begin[records[r].left.front() + 1] += static_cast<std::uint32_t>(records[r].right.size());
  }
  for (std::size_t n = 0; n < names; ++n) begin[n + 1] += begin[n];
  if (begin[names] == 0) return;
  std::vector<name_id> heads(begin[names]);
  {
    std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
    for (std::size_t r = 0; r < records.size(); ++r) {
      if (records[r].left.size() != 1) continue;
      for (const name_id head : records[r].right) heads[at[records[r].left.front()]++] = head;
    }
  }
  constexpr std::uint32_t unseen = derivation_step::none;
  std::vector<std::uint32_t> index(names, unseen);
  std::vector<std::uint32_t> low(names, 0);
  std::vector<std::uint8_t> on_stack(names, 0);
  std::vector<name_id> stack;
  std::vector<std::pair<name_id, std::uint32_t>> calls;  // a name, and the next of its heads
  std::vector<name_id> best;
  std::uint32_t counter = 0;
  for (name_id root = 0; root < names; ++root) {
    if (index[root] != unseen || begin[root] == begin[root + 1]) continue;
    calls.emplace_back(root, begin[root]);
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = 1;
    while (!calls.empty()) {
      auto& [name, next] = calls.back();
      if (next < begin[name + 1]) {
        const name_id head = heads[next++];
        if (index[head] == unseen) {
          index[head] = low[head] = counter++;
          stack.push_back(head);
          on_stack[head] = 1;
          calls.emplace_back(head, begin[head]);
        } else if (on_stack[head] != 0) {
          low[name] = std::min(low[name], index[head]);
        }
        continue;
      }
      const name_id done = name;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] != index[done]) continue;
      const auto from = std::find(stack.rbegin(), stack.rend(), done).base() - 1;
      if (static_cast<std::size_t>(stack.end() - from) > best.size()) best.assign(from, stack.end());
      for (auto it = from; it != stack.end(); ++it) on_stack[*it] = 0;
      stack.erase(from, stack.end());
    }
  }
  // A small pool is left to the tests: around a hub or a ring of a few
  // names their derivations are as short, and cite the records shown
  // before them; `dense`'s pool holds thousands of names.
  constexpr std::size_t smallest_pool = 16;
  if (best.size() < smallest_pool) return;
  pool_.assign(names, 0);
  watched_closure& state = closing();
  const std::vector<std::uint8_t>& every_record = engine_->all_records();
  state.clear();
  for (const name_id name : best) {
    pool_[name] = in_pool;
    state.add(name, every_record);
  }
  state.run([](name_id) { return true; }, [](name_id, std::uint32_t) { return false; }, every_record);
  for (std::size_t n = 0; n < names; ++n) {
    if (state.is_present(static_cast<name_id>(n))) pool_[n] |= in_pool_closure;
  }
  middle_stamp_.assign(names, 0);
  middle_schema_.assign(names, 0);
}

bool dependency_explainer::derive_through_pool(dependency_view dependency, std::vector<derivation_step>& steps) {
  // A pool whose searches mostly find no way (`hub-pairs`: its hub's
  // pairs are a pool, but its tests need more than three closings) is
  // given up, so that they cost no more than a few the design's tests.
  const std::size_t failed = pool_searches_ - through_pool_;
  if (pool_.empty() || pool_work_left_ == 0 || (failed > 1024 && failed > 2 * through_pool_)) return false;
  // One name wanted, of the pool's closure and not of C0: each name of the
  // pool reaches it alone, and a closing that gains it needs a name of z.
  name_id wanted = derivation_step::none;
  for (const name_id name : dependency.right) {
    if (marked(name, left_mark)) continue;
    if (wanted != derivation_step::none) return false;
    wanted = name;
  }
  if (wanted == derivation_step::none || (pool_[wanted] & in_pool_closure) == 0 || engine_->in_base(wanted)) {
    return false;
  }
  ++pool_searches_;
  const preservation_engine& engine = *engine_;
  const auto charge = [this](std::size_t work) {
    pool_work_left_ = work < pool_work_left_ ? pool_work_left_ - work : 0;
    return pool_work_left_ > 0;
  };
  if (middle_now_ == last_stamp) {
    std::fill(middle_stamp_.begin(), middle_stamp_.end(), 0);
    middle_now_ = 0;
  }
  ++middle_now_;
  bool from_pool = false;
  // A name in more schemas than this (a hub's, in all of them) is no
  // start, middle or end of a search: each search through it would read
  // the design. `dense`'s names are in some twenty.
  constexpr std::size_t most_schemas = 1024;
  for (const name_id start : dependency.left) {
    if ((pool_[start] & in_pool) == 0) continue;
    const auto holding = engine.holders().holding(start);
    if (holding.size() > most_schemas) continue;
    from_pool = true;
    if (!charge(holding.size())) return false;
    for (const std::uint32_t schema : holding) {
      const attribute_span held = view_.schemas()[schema];
      if (!charge(held.size())) return false;
      // One closing: a schema holds the start and the wanted name (seen
      // among its names, which are read anyway, rather than looked up).
      if (std::find(held.begin(), held.end(), wanted) != held.end()) {
        steps.push_back({schema, {wanted}});
        ++through_pool_;
        return true;
      }
      for (const name_id middle : held) {
        if ((pool_[middle] & in_pool) == 0 || marked(middle, left_mark) || middle_stamp_[middle] == middle_now_) {
          continue;
        }
        middle_stamp_[middle] = middle_now_;
        middle_schema_[middle] = schema;
      }
    }
  }
  if (!from_pool) return false;
  // Two: a schema of the wanted name that holds a name the first closing
  // gains and none of the left side, so that the second closing needs the
  // first and the first its start.
  const auto holding = engine.holders().holding(wanted);
  if (holding.size() > most_schemas || !charge(holding.size())) return false;
  for (const std::uint32_t schema : holding) {
    const attribute_span held = view_.schemas()[schema];
    if (!charge(held.size())) return false;
    if (std::any_of(held.begin(), held.end(), [this](name_id name) { return marked(name, left_mark); })) continue;
    for (const name_id middle : held) {
      if (middle_stamp_[middle] != middle_now_) continue;
      steps.push_back({middle_schema_[middle], {middle}});
      steps.push_back({schema, {wanted}});
      ++through_pool_;
      return true;
    }
  }
  // Three: the same with one more name of the pool between, whose schema
  // meets neither the left side nor the last schema's other names but
  // the one it gains, so again each closing needs the one before it.
  const auto meets_left = [this](attribute_span held) {
    return std::any_of(held.begin(), held.end(), [this](name_id name) { return marked(name, left_mark); });
  };
  for (const std::uint32_t last : holding) {
    const attribute_span last_held = view_.schemas()[last];
    if (meets_left(last_held)) continue;
    for (const name_id second : last_held) {
      if (second == wanted || (pool_[second] & in_pool) == 0) continue;
      const auto second_holding = engine.holders().holding(second);
      if (second_holding.size() > most_schemas) continue;
      if (!charge(second_holding.size())) return false;
      for (const std::uint32_t schema : second_holding) {
        const attribute_span held = view_.schemas()[schema];
        if (!charge(held.size())) return false;
        if (schema == last || meets_left(held)) continue;
        for (const name_id first : held) {
          if (middle_stamp_[first] != middle_now_ || engine.holders().holds(last, first)) continue;
          steps.push_back({middle_schema_[first], {first}});
          steps.push_back({schema, {second}});
          steps.push_back({last, {wanted}});
          ++through_pool_;
          ++through_pool_three_;
          return true;
        }
      }
    }
  }
  return false;
}

// The walk above keeps every name a kept closing's schema held before it,
// though its closure may need fewer: a step may then add a name that no
// later step needs. Each name is tried last step first: it goes when it is
// not on the right side, no later kept citation's record holds it on its
// left side, and every later closing of a schema holding it still derives
// its adds without it. Leaving a name out only shrinks z, and a closure of
// less adds no more, so a name kept stays needed when names of earlier
// steps go later: one pass leaves no name, and so no step, that the
// replay can do without.
void dependency_explainer::drop_redundant_names(dependency_view dependency, std::vector<derivation_step>& steps) {
  if (steps.empty() || work_left_ == 0) return;
  left_size_ = dependency.left.size();
  // Made at the first derivation minimized: a design whose records are
  // all lost or embedded never holds it.
  if (added_by_.empty()) added_by_.assign(view_.name_bound(), 0);
  z_before_.assign(steps.size() + 1, 0);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    z_before_[k + 1] = z_before_[k] + static_cast<std::uint32_t>(steps[k].adds.size());
  }
  left_names_ = dependency.left;
  for (const name_id name : dependency.right) set_mark(name, right_mark);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    for (const name_id name : steps[k].adds) {
      added_by_[name] = static_cast<std::uint32_t>(k);
      set_mark(name, added_mark);
    }
  }
  // The closings of each schema, in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_schema;
  by_schema.reserve(steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (!steps[k].cites()) by_schema.emplace_back(steps[k].schema, static_cast<std::uint32_t>(k));
  }
  std::sort(by_schema.begin(), by_schema.end());
  for (std::size_t k = steps.size(); k-- > 0;) {
    step_names& adds = steps[k].adds;
    for (std::size_t i = adds.size(); i-- > 0;) {
      const name_id name = adds[i];
      if (marked(name, right_mark) || marked(name, cited_left_mark) || work_left_ == 0) continue;
      // Only the later closings of schemas holding it can need it: found
      // by the schemas that hold it, or by the later steps when they are
      // fewer, so neither a long derivation nor a name in many schemas is
      // walked whole for each name.
      const auto holding = engine_->holders().holding(name);
      bool needed = false;
      if (holding.size() > steps.size() - k) {
        for (std::size_t j = k + 1; j < steps.size() && !needed; ++j) {
          needed = !steps[j].cites() && !steps[j].adds.empty() && engine_->holders().holds(steps[j].schema, name) &&
                   !still_derivable(steps, j, name);
        }
      } else {
        for (std::size_t h = 0; h < holding.size() && !needed; ++h) {
          const std::pair<std::uint32_t, std::uint32_t> after{holding[h], static_cast<std::uint32_t>(k + 1)};
          for (auto at = std::lower_bound(by_schema.begin(), by_schema.end(), after);
               at != by_schema.end() && at->first == holding[h] && !needed; ++at) {
            needed = !steps[at->second].adds.empty() && !still_derivable(steps, at->second, name);
          }
        }
      }
      if (needed) continue;
      clear_mark(name, added_mark);
      adds.erase(adds.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A citation kept needs its record's left side from the steps before.
    if (steps[k].cites() && !adds.empty()) {
      for (const name_id name : (*dependencies_)[steps[k].cited].left) set_mark(name, cited_left_mark);
    }
  }
  std::erase_if(steps, [](const derivation_step& step) { return step.adds.empty(); });
}

// Whether step `step` still gains its adds from z ∩ R without `without`:
// z is the left side and the adds of the steps before it.
bool dependency_explainer::still_derivable(const std::vector<derivation_step>& steps, std::size_t step,
                                           name_id without) {
  const auto charge = [this](std::size_t work) {
    work_left_ = work < work_left_ ? work_left_ - work : 0;
    return work_left_ > 0;
  };
  // A schema that holds the whole left side gains from it alone every name
  // of it that z ever holds (z lies within the closure of the left side),
  // whatever name is left out: no closure need be walked (on `nested`, a
  // prefix's closing walked the chain from the left side for each name).
  // The look stops at the first name the schema lacks, so it reads no more
  // names than the schema holds, and is charged only when it answers.
  const std::uint32_t schema = steps[step].schema;
  if (std::all_of(left_names_.begin(), left_names_.end(),
                  [&](name_id name) { return engine_->holders().holds(schema, name); })) {
    return charge(left_names_.size());
  }
  watched_closure& state = closing();
  const std::vector<std::uint8_t>& every_record = engine_->all_records();
  state.clear();
  const auto in_z_before = [&](name_id name) {
    if (name == without) return false;
    if (marked(name, left_mark)) return true;
    return marked(name, added_mark) && added_by_[name] < step;
  };
  // z ∩ R, by the smaller of the two: a wide schema closed in many steps
  // is not read whole for each of them.
  const attribute_span names = view_.schemas()[schema];
  // At most this many: the count before any name was left out.
  const std::size_t z_size = left_size_ + z_before_[step];
  if (!charge(std::min(names.size(), z_size))) return false;
  if (names.size() <= z_size) {
    for (const name_id name : names) {
      if (in_z_before(name)) state.add(name, every_record);
    }
  } else {
    for (const name_id name : left_names_) {
      if (name != without && engine_->holders().holds(schema, name)) state.add(name, every_record);
    }
    for (std::size_t k = 0; k < step; ++k) {
      for (const name_id name : steps[k].adds) {
        if (name != without && engine_->holders().holds(schema, name)) state.add(name, every_record);
      }
    }
  }
  const auto wanted = [&](name_id name) { return marked(name, added_mark) && added_by_[name] == step; };
  std::size_t missing = 0;
  for (const name_id name : steps[step].adds) missing += state.is_present(name) ? 0U : 1U;
  if (missing == 0) return true;
  // A closure that finds no way to the step's names runs to its end: each
  // name it adds is charged with the records it wakes, and one that spends what is left stops and
  // keeps the name.
  bool spent = false;
  state.run([](name_id) { return true; },
            [&](name_id name, std::uint32_t) {
              if (!charge(1 + state.wakes_of(name))) {
                spent = true;
                return true;
              }
              return wanted(name) && --missing == 0;
            },
            every_record);
  return !spent && missing == 0;
}

// The engine's closure under every record, shared: the minimizing runs
// between its tests.
watched_closure& dependency_explainer::closing() { return engine_->closure_under_all(); }

void dependency_explainer::report_loss(dependency_view dependency, dependency_answer& answer) {
  const preservation_engine& engine = *engine_;
  answer.reached.assign(dependency.left.begin(), dependency.left.end());
  for (const name_id name : engine.base_names()) {
    if (!marked(name, left_mark)) answer.reached.push_back(name);
  }
  answer.reached.insert(answer.reached.end(), engine.gained().begin(), engine.gained().end());
  for (const name_id name : dependency.right) {
    if (!marked(name, left_mark) && engine.origin(name) == preservation_engine::outside) answer.missing.push_back(name);
  }
  for (const name_id name : dependency.left) {
    if (!engine.holders().in_some_schema(name)) answer.unheld.push_back(name);
  }
}

std::vector<dependency_answer> explain_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  std::vector<dependency_answer> answers;
  answers.reserve(dependencies.size());
  dependency_explainer explainer(schemas, dependencies);
  for (std::size_t r = 0; r < dependencies.size(); ++r) answers.push_back(explainer.explain(r));
  return answers;
}

}  // namespace fdp
