// SPDX-License-Identifier: MIT
#include "analysis/goal_directed_chase.h"

#include <algorithm>
#include <limits>

#include "analysis/cell_table.h"
#include "analysis/closure.h"
#include "analysis/name_index.h"

namespace fdp {

namespace {

constexpr std::uint32_t none = 0xFFFFFFFFU;

// One row's closure in progress: a name is present in the current
// generation; a dependency's count of missing left-side names is valid
// when counted in it. Reset lazily, so a row costs what its closure
// touches.
struct row_closure {
  row_closure(std::size_t names, std::size_t dependencies)
      : present(names, 0), missing(dependencies, 0), counted(dependencies, 0) {}
  std::uint32_t row = none;
  std::uint32_t generation = 0;
  std::vector<std::uint32_t> present;
  std::vector<std::uint32_t> missing;
  std::vector<std::uint32_t> counted;
  std::vector<std::uint32_t> ready;  // dependencies whose left side is present, in the order completed
  std::size_t reached = 0;           // names of the union present
  [[nodiscard]] bool has(name_id name) const { return present[name] == generation; }
};

// By dependency, the name of its left side that starts the fewest
// dependencies (any name for an empty left side).
std::vector<name_id> rarest_left_names(const dependency_index& index) {
  const dependency_list& dependencies = index.dependencies();
  std::vector<name_id> rarest(dependencies.size(), 0);
  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    const attribute_span left = dependencies[d].left;
    if (left.empty()) continue;
    rarest[d] = left.front();
    for (const name_id n : left) {
      if (index.started_by(n).size() < index.started_by(rarest[d]).size()) rarest[d] = n;
    }
  }
  return rarest;
}

// The closures of single rows, one after another over shared state.
class goal_search {
 public:
  goal_search(const schema_list& schemas, const dependency_list& dependencies)
      : schemas_(schemas),
        dependencies_(dependencies),
        bound_(name_bound(schemas, dependencies)),
        index_(dependencies, bound_),
        schemas_by_name_(schemas.size(), bound_, [&schemas](std::size_t s) { return schemas[s]; }),
        right_sides_(dependencies.size(), bound_, [&dependencies](std::size_t d) { return dependencies[d].right; }),
        rarest_(rarest_left_names(index_)),
        by_rarest_(dependencies.size(), bound_,
                   [this](std::size_t d) {
                     const attribute_span one(rarest_.data() + d, 1);
                     return dependencies_[d].left.empty() ? one.first(0) : one;
                   }),
        in_union_(bound_, 0),
        candidate_(bound_, dependencies.size()) {
    std::size_t size = 0;
    for (std::size_t s = 0; s < schemas.size(); ++s) size += schemas[s].size();
    for (std::size_t d = 0; d < dependencies.size(); ++d) {
      size += dependencies[d].left.size() + dependencies[d].right.size();
    }
    budget_ = 16 * size + 4096;
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      for (const name_id name : schemas[s]) {
        if (in_union_[name] == 0) ++union_size_;
        in_union_[name] = 1;
      }
    }
    std::vector<std::uint8_t> on_right(bound_, 0);
    for (std::uint32_t d = 0; d < dependencies.size(); ++d) {
      if (dependencies[d].left.empty()) empty_left_.push_back(d);
      for (const name_id name : dependencies[d].right) on_right[name] = 1;
    }
    root_.assign(bound_, 0);
    for (std::size_t name = 0; name < bound_; ++name) {
      if (in_union_[name] != 0 && on_right[name] == 0) {
        root_[name] = 1;
        ++roots_;
      }
    }
  }

  goal_outcome run();

 private:
  // Whether the schema of `row` holds every name of the union that no
  // right side holds.
  [[nodiscard]] bool holds_every_root(std::uint32_t row) const {
    std::size_t held = 0;
    for (const name_id name : schemas_[row]) held += root_[name];
    return held == roots_;
  }
  void start(row_closure& closure, std::uint32_t row);
  void add(row_closure& closure, name_id name);
  // The restricted chase of the candidate: true when it reaches the union.
  bool gain_by_witnesses();
  // The same, with witness rows that gain columns first (by witnesses of
  // their own schemas); false also when the work outgrows its bound.
  bool gain_by_helpers();
  // Completes the candidate's closure without restriction: true when it
  // holds the union.
  bool close_fully();
  // A row other than `row` whose schema holds the left side of `dependency`
  // and `name`, or none.
  [[nodiscard]] std::uint32_t witness(std::uint32_t dependency, name_id name, std::uint32_t row) const;
  // A row other than the candidate that becomes distinguished in the left
  // side of `dependency` and in `name` by helper steps, or none.
  std::uint32_t helper(std::uint32_t dependency, name_id name);
  // Whether `row` becomes distinguished in the left side of `dependency`
  // and in `name`, each column its schema lacks gained by one step whose
  // left side the schema holds.
  bool help(std::uint32_t row, std::uint32_t dependency, name_id name);
  // The helper step that makes `row` distinguished in `name` (a dependency
  // with `name` on the right and its left side in the row's schema, and a
  // witness), found once and kept, or none.
  std::uint32_t gain_in_one_step(std::uint32_t row, name_id name);
  // Appends to steps_ the helper steps that make `row` distinguished in
  // the left side of `dependency` and in `name`, those not shown yet, in
  // the order they were found.
  void show_helper_steps(std::uint32_t row, std::uint32_t dependency, name_id name);

  const schema_list& schemas_;
  const dependency_list& dependencies_;
  std::size_t bound_;
  dependency_index index_;
  name_index schemas_by_name_;
  name_index right_sides_;       // for each name, the dependencies whose right side holds it
  std::vector<name_id> rarest_;  // by dependency: the left-side name that starts the fewest
  name_index by_rarest_;         // for each name, the dependencies whose rarest left-side name it is
  std::vector<std::uint8_t> in_union_;
  std::size_t union_size_ = 0;
  std::vector<std::uint8_t> root_;
  std::size_t roots_ = 0;
  std::vector<std::uint32_t> empty_left_;

  row_closure candidate_;
  std::vector<chase_step> steps_;  // the candidate's answer so far

  // The steps that made witness rows distinguished in columns beyond their
  // schemas, each (row, column) at most once: by cell, its step.
  std::vector<chase_step> helper_steps_;
  std::vector<std::uint32_t> helper_shown_;  // by helper step: the candidate whose steps_ holds it
  std::uint32_t shown_stamp_ = 0;            // the candidate's number
  cell_table helper_step_of_;
  std::vector<std::uint32_t> slice_;
  // Work counted while rows help (names added, witness rows looked at),
  // bounded by a multiple of the input's size.
  std::size_t work_ = 0;
  std::size_t budget_ = 0;
};

void goal_search::start(row_closure& closure, std::uint32_t row) {
  if (closure.generation == std::numeric_limits<std::uint32_t>::max()) {
    std::fill(closure.present.begin(), closure.present.end(), 0);
    std::fill(closure.counted.begin(), closure.counted.end(), 0);
    closure.generation = 0;
  }
  ++closure.generation;
  closure.row = row;
  closure.ready = empty_left_;
  closure.reached = 0;
  for (const name_id name : schemas_[row]) add(closure, name);
}

void goal_search::add(row_closure& closure, name_id name) {
  closure.present[name] = closure.generation;
  closure.reached += in_union_[name];
  work_ += 1 + index_.started_by(name).size();
  for (const std::uint32_t d : index_.started_by(name)) {
    if (closure.counted[d] != closure.generation) {
      closure.counted[d] = closure.generation;
      closure.missing[d] = static_cast<std::uint32_t>(dependencies_[d].left.size());
    }
    if (--closure.missing[d] == 0) closure.ready.push_back(d);
  }
}

std::uint32_t goal_search::witness(std::uint32_t dependency, name_id name, std::uint32_t row) const {
  const attribute_span left = dependencies_[dependency].left;
  // The rows to look through: those of the name held by the fewest schemas.
  name_id rarest = name;
  for (const name_id n : left) {
    if (schemas_by_name_.of(n).size() < schemas_by_name_.of(rarest).size()) rarest = n;
  }
  for (const std::uint32_t t : schemas_by_name_.of(rarest)) {
    if (t == row) continue;
    bool holds = schemas_by_name_.contains(name, t);
    for (std::size_t i = 0; i < left.size() && holds; ++i) holds = schemas_by_name_.contains(left[i], t);
    if (holds) return t;
  }
  return none;
}

bool goal_search::gain_by_witnesses() {
  row_closure& c = candidate_;
  if (c.reached == union_size_) return true;
  // A witness's schema is fixed, so a dependency without one for a name
  // now has none later: each fires once. add() appends to ready, so it
  // is walked by position.
  for (std::size_t next = 0; next < c.ready.size();) {
    const std::uint32_t d = c.ready[next++];
    for (const name_id name : dependencies_[d].right) {
      if (c.has(name) || in_union_[name] == 0) continue;
      const std::uint32_t t = witness(d, name, c.row);
      if (t == none) continue;
      steps_.push_back({d, c.row, t, name});
      add(c, name);
      if (c.reached == union_size_) return true;
    }
  }
  return false;
}

std::uint32_t goal_search::gain_in_one_step(std::uint32_t row, name_id name) {
  const std::uint64_t cell = (std::uint64_t{row} << 32) | name;
  const std::uint32_t known = helper_step_of_.find(cell);
  if (known != cell_table::absent) return known;
  // The dependencies with `name` on the right and their left side in the
  // row's schema: looked for among those the name ends or among those
  // whose rarest left-side name the schema holds, whichever is fewer (a
  // hub in every left side would make the dependencies it starts many).
  const attribute_span schema = schemas_[row];
  std::size_t started = empty_left_.size();
  for (const name_id n : schema) started += by_rarest_.of(n).size();
  const auto try_dependency = [&](std::uint32_t d) {
    ++work_;
    const dependency_view record = dependencies_[d];
    if (!contains(record.right, name)) return none;
    for (const name_id n : record.left) {
      if (!schemas_by_name_.contains(n, row)) return none;
    }
    const std::uint32_t w = witness(d, name, row);
    if (w == none) return none;
    const auto step = static_cast<std::uint32_t>(helper_steps_.size());
    helper_step_of_.try_emplace(cell).first = step;
    helper_steps_.push_back({d, row, w, name});
    helper_shown_.push_back(none);
    return step;
  };
  if (right_sides_.of(name).size() <= started) {
    for (const std::uint32_t d : right_sides_.of(name)) {
      if (work_ > budget_) return none;
      if (const std::uint32_t step = try_dependency(d); step != none) return step;
    }
    return none;
  }
  for (const std::uint32_t d : empty_left_) {
    if (const std::uint32_t step = try_dependency(d); step != none) return step;
  }
  for (const name_id n : schema) {
    for (const std::uint32_t d : by_rarest_.of(n)) {
      if (work_ > budget_) return none;
      if (const std::uint32_t step = try_dependency(d); step != none) return step;
    }
  }
  return none;
}

bool goal_search::help(std::uint32_t row, std::uint32_t dependency, name_id name) {
  const auto holds = [this, row](name_id n) {
    return schemas_by_name_.contains(n, row) || gain_in_one_step(row, n) != none;
  };
  const attribute_span left = dependencies_[dependency].left;
  return holds(name) && std::all_of(left.begin(), left.end(), holds);
}

std::uint32_t goal_search::helper(std::uint32_t dependency, name_id name) {
  const attribute_span left = dependencies_[dependency].left;
  // Rows that hold the name already, then those that hold the left side's
  // rarest name: a helper that gains everything asked of it is not sought.
  const auto try_rows = [&](std::span<const std::uint32_t> rows) {
    for (const std::uint32_t t : rows) {
      if (work_ > budget_) return none;
      ++work_;
      if (t != candidate_.row && help(t, dependency, name)) return t;
    }
    return none;
  };
  std::uint32_t found = try_rows(schemas_by_name_.of(name));
  if (found != none || left.empty()) return found;
  name_id rarest = left.front();
  for (const name_id n : left) {
    if (schemas_by_name_.of(n).size() < schemas_by_name_.of(rarest).size()) rarest = n;
  }
  return try_rows(schemas_by_name_.of(rarest));
}

void goal_search::show_helper_steps(std::uint32_t row, std::uint32_t dependency, name_id name) {
  slice_.clear();
  const auto ask = [this, row](name_id n) {
    const std::uint32_t step = helper_step_of_.find((std::uint64_t{row} << 32) | n);
    if (step == cell_table::absent || helper_shown_[step] == shown_stamp_) return;  // its own schema's, or shown
    helper_shown_[step] = shown_stamp_;
    slice_.push_back(step);
  };
  ask(name);
  for (const name_id n : dependencies_[dependency].left) ask(n);
  // ask() appends to slice_, so it is walked by position.
  for (std::size_t next = 0; next < slice_.size();) {
    const std::uint32_t step = slice_[next++];
    for (const name_id n : dependencies_[helper_steps_[step].dependency].left) ask(n);
  }
  // Found in that order, each step's left side was held before it.
  std::sort(slice_.begin(), slice_.end());
  for (const std::uint32_t step : slice_) steps_.push_back(helper_steps_[step]);
}

bool goal_search::gain_by_helpers() {
  row_closure& c = candidate_;
  for (std::size_t next = 0; next < c.ready.size() && work_ <= budget_;) {
    const std::uint32_t d = c.ready[next++];
    for (const name_id name : dependencies_[d].right) {
      if (c.has(name) || in_union_[name] == 0) continue;
      const std::uint32_t t = helper(d, name);
      if (t == none) continue;
      show_helper_steps(t, d, name);
      steps_.push_back({d, c.row, t, name});
      add(c, name);
      if (c.reached == union_size_) return true;
    }
  }
  return false;
}

bool goal_search::close_fully() {
  row_closure& c = candidate_;
  // Every dependency fired so far fires again, now adding each name.
  for (std::size_t next = 0; next < c.ready.size();) {
    const std::uint32_t d = c.ready[next++];
    for (const name_id name : dependencies_[d].right) {
      if (c.has(name)) continue;
      add(c, name);
      if (c.reached == union_size_) return true;
    }
  }
  return c.reached == union_size_;
}

goal_outcome goal_search::run() {
  goal_outcome outcome;
  // The rows with the most names first: they have the fewest to gain, so
  // their steps are the fewest to read.
  std::vector<std::uint32_t> rows;
  for (std::uint32_t row = 0; row < schemas_.size(); ++row) {
    if (holds_every_root(row)) rows.push_back(row);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return schemas_[a].size() > schemas_[b].size(); });
  for (const std::uint32_t row : rows) {
    steps_.clear();
    ++shown_stamp_;
    start(candidate_, row);
    if (gain_by_witnesses() || gain_by_helpers()) {
      outcome.answer = goal_outcome::verdict::lossless;
      outcome.row = row;
      outcome.steps = std::move(steps_);
      return outcome;
    }
    // A candidate the restricted chase cannot complete: the chase over
    // the tableau decides, so trying more rows would only add to its cost.
    if (close_fully()) {
      outcome.row = row;
      outcome.steps = std::move(steps_);
      return outcome;
    }
  }
  outcome.answer = goal_outcome::verdict::lossy;
  return outcome;
}

}  // namespace

goal_outcome chase_toward_goal(const schema_list& schemas, const dependency_list& dependencies) {
  goal_search search(schemas, dependencies);
  return search.run();
}

}  // namespace fdp
