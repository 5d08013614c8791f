// SPDX-License-Identifier: MIT
#include "analysis/lossless_join.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "analysis/closure.h"
#include "analysis/goal_directed_chase.h"
#include "analysis/name_index.h"

namespace fdp {

namespace {

// The tableau's columns: the union of the schemas in order of first
// appearance, then the names only the dependencies hold; `column_of` maps a
// name to its column (none elsewhere).
void lay_out_columns(const schema_list& schemas, const dependency_list& dependencies, attribute_list& columns,
                     std::size_t& union_columns, std::vector<std::uint32_t>& column_of) {
  constexpr std::uint32_t none = 0xFFFFFFFFU;
  column_of.assign(name_bound(schemas, dependencies), none);
  const auto place = [&columns, &column_of](name_id name) {
    if (column_of[name] != none) return;
    column_of[name] = static_cast<std::uint32_t>(columns.size());
    columns.push_back(name);
  };
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) place(name);
  }
  union_columns = columns.size();
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    for (const name_id name : dependencies[r].left) place(name);
    for (const name_id name : dependencies[r].right) place(name);
  }
}

}  // namespace

void chase_tableau::read_row(std::uint32_t row, std::vector<std::uint32_t>& values) {
  if (closures_) {
    closures_->read_row(row, values, next_number_);
    return;
  }
  values.assign(columns_.size(), 0);
  for (std::uint32_t column = 0; column < columns_.size(); ++column) {
    const std::uint32_t element = element_at(row, column);
    if (element == none) {
      values[column] = next_number_++;  // a value no other cell holds
      continue;
    }
    const std::uint32_t root = find(element);
    if (distinguished_[root] != 0) continue;
    const auto [at, added] = numbers_.try_emplace(root, next_number_);
    if (added) ++next_number_;
    values[column] = at->second;
  }
}

// One run of the chase over a tableau it fills, and the proof it keeps: a
// forest over the elements whose edges are the equatings, so that the
// equality of two cells is explained by the one path between them.
//
// Every cell that holds a shared value is an element: each schema's own
// cells, joined at the start to their column's distinguished value, and
// each fresh cell once the chase equates it. A dependency is applied first
// to every row with values in its left side, then again only to the rows
// whose left-side values changed since (those of the smaller class at each
// union, each cell so a logarithmic number of times), each row looked up
// among the dependency's groups by its left-side classes.
class chase_run {
 public:
  chase_run(const schema_list& schemas, const dependency_list& dependencies, chase_tableau& tableau)
      : schemas_(schemas), dependencies_(dependencies), t_(tableau) {
    lay_out();
  }

  lossless_answer run();

 private:
  static constexpr std::uint32_t none = chase_tableau::none;

  void lay_out();
  std::uint32_t add_element(bool distinguished, std::uint32_t row);
  // The element of a cell, made when the cell had a fresh value of its own.
  std::uint32_t element_for(std::uint32_t row, std::uint32_t column);
  std::uint32_t find(std::uint32_t element) {
    std::uint32_t root = element;
    while (t_.parent_[root] != root) root = t_.parent_[root];
    while (t_.parent_[element] != root) element = std::exchange(t_.parent_[element], root);
    return root;
  }
  // Joins the classes of a and b, by `step` (none: a schema's own cell).
  void link(std::uint32_t a, std::uint32_t b, std::uint32_t column, std::uint32_t step);
  // Equates two elements of `column` by a chase step, when they are apart.
  void unite(std::uint32_t a, std::uint32_t b, std::uint32_t column, const chase_step& step);
  void reroot_proof(std::uint32_t element);
  void changed(std::uint32_t row, std::uint32_t column);
  void apply(std::uint32_t dependency);
  // The classes of `row`'s left-side cells for `dependency` into `key`;
  // false when one of them is a fresh value of its own.
  bool left_key(std::uint32_t dependency, std::uint32_t row, std::vector<std::uint32_t>& key);
  void equate_right(std::uint32_t dependency, std::uint32_t first, std::uint32_t other);
  // The steps on the proof path between two equal elements, marked kept;
  // those newly kept go to `found`.
  void explain(std::uint32_t a, std::uint32_t b, std::vector<std::uint32_t>& found);
  std::vector<chase_step> kept_steps();

  const schema_list& schemas_;
  const dependency_list& dependencies_;
  chase_tableau& t_;

  std::vector<std::uint32_t> column_of_;                  // by name: its column, or none
  std::vector<std::vector<std::uint32_t>> left_columns_;  // by dependency
  std::vector<std::vector<std::uint32_t>> right_columns_;
  std::vector<std::vector<std::uint32_t>> readers_;      // by column: dependencies whose left side holds it
  std::vector<std::vector<std::uint32_t>> valued_rows_;  // by column: rows whose cell is an element

  // By element: the class size and its cells (a list through
  // next_member_, by root), the row of a cell (none for a distinguished
  // value).
  std::vector<std::uint32_t> size_;
  std::vector<std::uint32_t> first_member_;
  std::vector<std::uint32_t> last_member_;
  std::vector<std::uint32_t> next_member_;
  std::vector<std::uint32_t> row_of_;
  std::vector<std::uint32_t> distinguished_count_;  // by row, over the union's columns

  // The proof forest: by element, its parent and the step of that edge.
  std::vector<std::uint32_t> proof_parent_;
  std::vector<std::uint32_t> proof_step_;
  std::vector<chase_step> steps_;
  std::vector<std::uint8_t> kept_;
  std::vector<std::uint32_t> mark_;
  std::uint32_t stamp_ = 0;

  // The groups of every dependency: by a hash of the dependency and a
  // row's left-side classes, the rows seen with them (older entries may be
  // stale; a row's classes are compared before it is used).
  std::unordered_multimap<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> groups_;
  std::vector<std::uint8_t> fired_;
  std::vector<std::vector<std::uint32_t>> dirty_;  // by dependency: rows whose left side changed
  std::vector<std::uint32_t> seen_;                // by row: the stamp of the last apply that took it
  std::uint32_t apply_stamp_ = 0;
  std::vector<std::uint32_t> key_;
  std::vector<std::uint32_t> other_key_;

  std::vector<std::uint8_t> pending_;
  std::vector<std::uint32_t> queue_;
  std::uint32_t winner_ = none;
};

void chase_run::lay_out() {
  lay_out_columns(schemas_, dependencies_, t_.columns_, t_.union_columns_, column_of_);
  t_.rows_ = schemas_.size();
  const std::size_t columns = t_.columns_.size();

  readers_.resize(columns);
  left_columns_.resize(dependencies_.size());
  right_columns_.resize(dependencies_.size());
  for (std::uint32_t r = 0; r < dependencies_.size(); ++r) {
    for (const name_id name : dependencies_[r].left) {
      left_columns_[r].push_back(column_of_[name]);
      readers_[column_of_[name]].push_back(r);
    }
    for (const name_id name : dependencies_[r].right) right_columns_[r].push_back(column_of_[name]);
  }
  fired_.assign(dependencies_.size(), 0);
  dirty_.resize(dependencies_.size());
  pending_.assign(dependencies_.size(), 0);
  seen_.assign(t_.rows_, 0);

  // The distinguished value of each column of the union is element c.
  for (std::size_t c = 0; c < t_.union_columns_; ++c) add_element(true, none);
  valued_rows_.resize(columns);
  distinguished_count_.resize(t_.rows_);
  std::size_t cells = 0;
  for (std::size_t s = 0; s < schemas_.size(); ++s) cells += schemas_[s].size();
  t_.cells_.reserve(cells);
  for (std::uint32_t s = 0; s < schemas_.size(); ++s) {
    for (const name_id name : schemas_[s]) {
      const std::uint32_t column = column_of_[name];
      const std::uint32_t cell = add_element(false, s);
      t_.cells_.try_emplace(chase_tableau::cell_key(s, column)).first = cell;
      valued_rows_[column].push_back(s);
      link(cell, column, column, none);
    }
    distinguished_count_[s] = static_cast<std::uint32_t>(schemas_[s].size());
  }
}

std::uint32_t chase_run::add_element(bool distinguished, std::uint32_t row) {
  const auto element = static_cast<std::uint32_t>(t_.parent_.size());
  t_.parent_.push_back(element);
  t_.distinguished_.push_back(distinguished ? 1 : 0);
  size_.push_back(1);
  first_member_.push_back(row == none ? none : element);
  last_member_.push_back(row == none ? none : element);
  next_member_.push_back(none);
  row_of_.push_back(row);
  proof_parent_.push_back(none);
  proof_step_.push_back(none);
  return element;
}

void chase_run::changed(std::uint32_t row, std::uint32_t column) {
  for (const std::uint32_t reader : readers_[column]) {
    if (fired_[reader] == 0) continue;  // its first application takes every row
    dirty_[reader].push_back(row);
    if (pending_[reader] != 0) continue;
    pending_[reader] = 1;
    queue_.push_back(reader);
  }
}

std::uint32_t chase_run::element_for(std::uint32_t row, std::uint32_t column) {
  const auto [slot, added] = t_.cells_.try_emplace(chase_tableau::cell_key(row, column));
  if (!added) return slot;
  const std::uint32_t element = add_element(false, row);
  slot = element;
  valued_rows_[column].push_back(row);
  changed(row, column);
  return element;
}

void chase_run::reroot_proof(std::uint32_t element) {
  std::uint32_t previous = none;
  std::uint32_t previous_step = none;
  while (element != none) {
    const std::uint32_t next = proof_parent_[element];
    const std::uint32_t next_step = proof_step_[element];
    proof_parent_[element] = previous;
    proof_step_[element] = previous_step;
    previous = element;
    previous_step = next_step;
    element = next;
  }
}

void chase_run::link(std::uint32_t a, std::uint32_t b, std::uint32_t column, std::uint32_t step) {
  std::uint32_t root_a = find(a);
  std::uint32_t root_b = find(b);
  // The smaller class's proof tree is turned to hang from the edge, and
  // its cells are the ones whose class changes.
  if (size_[root_a] > size_[root_b]) {
    std::swap(a, b);
    std::swap(root_a, root_b);
  }
  reroot_proof(a);
  proof_parent_[a] = b;
  proof_step_[a] = step;

  // The class that gains the distinguished value makes its rows' cells
  // distinguished, each cell once in the whole chase.
  const bool gains_a = t_.distinguished_[root_a] == 0 && t_.distinguished_[root_b] != 0;
  const bool gains_b = t_.distinguished_[root_b] == 0 && t_.distinguished_[root_a] != 0;
  if (step != none && (gains_a || gains_b)) {
    for (std::uint32_t e = first_member_[gains_a ? root_a : root_b]; e != none; e = next_member_[e]) {
      const std::uint32_t row = row_of_[e];
      if (++distinguished_count_[row] == t_.union_columns_ && winner_ == none) winner_ = row;
    }
  }
  if (step != none) {
    for (std::uint32_t e = first_member_[root_a]; e != none; e = next_member_[e]) changed(row_of_[e], column);
  }
  t_.parent_[root_a] = root_b;
  size_[root_b] += size_[root_a];
  t_.distinguished_[root_b] = t_.distinguished_[root_a] != 0 || t_.distinguished_[root_b] != 0 ? 1 : 0;
  if (first_member_[root_a] != none) {
    if (first_member_[root_b] == none) {
      first_member_[root_b] = first_member_[root_a];
    } else {
      next_member_[last_member_[root_b]] = first_member_[root_a];
    }
    last_member_[root_b] = last_member_[root_a];
  }
}

void chase_run::unite(std::uint32_t a, std::uint32_t b, std::uint32_t column, const chase_step& step) {
  if (find(a) == find(b)) return;
  const auto number = static_cast<std::uint32_t>(steps_.size());
  steps_.push_back(step);
  link(a, b, column, number);
}

bool chase_run::left_key(std::uint32_t dependency, std::uint32_t row, std::vector<std::uint32_t>& key) {
  key.clear();
  for (const std::uint32_t column : left_columns_[dependency]) {
    const std::uint32_t element = t_.element_at(row, column);
    if (element == none) return false;
    key.push_back(find(element));
  }
  return true;
}

void chase_run::equate_right(std::uint32_t dependency, std::uint32_t first, std::uint32_t other) {
  for (const std::uint32_t column : right_columns_[dependency]) {
    const std::uint32_t a = element_for(first, column);
    const std::uint32_t b = element_for(other, column);
    unite(a, b, column, {dependency, first, other, t_.columns_[column]});
    if (winner_ != none) return;
  }
}

void chase_run::apply(std::uint32_t dependency) {
  const std::vector<std::uint32_t>& left = left_columns_[dependency];
  std::vector<std::uint32_t> rows;
  if (fired_[dependency] == 0) {
    fired_[dependency] = 1;
    dirty_[dependency].clear();
    if (left.empty()) {
      // Every row agrees on an empty left side: once is enough.
      for (std::uint32_t row = 1; row < t_.rows_ && winner_ == none; ++row) equate_right(dependency, 0, row);
      return;
    }
    // A fresh value of its own agrees with nothing, so the left column
    // with the fewest valued rows gives every row that can agree.
    std::uint32_t narrowest = left.front();
    for (const std::uint32_t column : left) {
      if (valued_rows_[column].size() < valued_rows_[narrowest].size()) narrowest = column;
    }
    rows = valued_rows_[narrowest];
  } else {
    rows.swap(dirty_[dependency]);
  }
  if (++apply_stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    apply_stamp_ = 1;
  }
  for (const std::uint32_t row : rows) {
    if (seen_[row] == apply_stamp_) continue;
    seen_[row] = apply_stamp_;
    if (!left_key(dependency, row, key_)) continue;
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL * (std::uint64_t{dependency} + 1);
    for (const std::uint32_t root : key_) hash = (hash ^ root) * 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 31;
    std::uint32_t match = none;
    bool listed = false;
    const auto [begin, end] = groups_.equal_range(hash);
    for (auto at = begin; at != end; ++at) {
      const auto [owner, other] = at->second;
      if (owner != dependency) continue;
      if (other == row) {
        listed = true;
        continue;
      }
      if (match == none && left_key(dependency, other, other_key_) && other_key_ == key_) match = other;
    }
    if (match != none) {
      equate_right(dependency, match, row);
      if (winner_ != none) return;
    } else if (!listed) {
      groups_.emplace(hash, std::make_pair(dependency, row));
    }
  }
}

void chase_run::explain(std::uint32_t a, std::uint32_t b, std::vector<std::uint32_t>& found) {
  if (++stamp_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    stamp_ = 1;
  }
  for (std::uint32_t e = a; e != none; e = proof_parent_[e]) mark_[e] = stamp_;
  std::uint32_t meet = b;
  while (mark_[meet] != stamp_) meet = proof_parent_[meet];
  for (const std::uint32_t start : {a, b}) {
    for (std::uint32_t e = start; e != meet; e = proof_parent_[e]) {
      const std::uint32_t step = proof_step_[e];
      if (step == none || kept_[step] != 0) continue;  // a schema's own cell needs no step
      kept_[step] = 1;
      found.push_back(step);
    }
  }
}

std::vector<chase_step> chase_run::kept_steps() {
  kept_.assign(steps_.size(), 0);
  mark_.assign(t_.parent_.size(), 0);
  std::vector<std::uint32_t> work;
  for (std::uint32_t column = 0; column < t_.union_columns_; ++column) {
    explain(t_.element_at(winner_, column), column, work);
  }
  // Each kept step needs its two rows to agree on the left side.
  for (std::size_t next = 0; next < work.size(); ++next) {
    const chase_step step = steps_[work[next]];
    for (const std::uint32_t column : left_columns_[step.dependency]) {
      explain(t_.element_at(step.first_row, column), t_.element_at(step.second_row, column), work);
    }
  }
  std::sort(work.begin(), work.end());
  std::vector<chase_step> kept;
  kept.reserve(work.size());
  for (const std::uint32_t step : work) kept.push_back(steps_[step]);
  return kept;
}

lossless_answer chase_run::run() {
  lossless_answer answer;
  for (std::uint32_t s = 0; s < t_.rows_ && winner_ == none; ++s) {
    if (distinguished_count_[s] == t_.union_columns_) winner_ = s;
  }
  queue_.resize(dependencies_.size());
  std::iota(queue_.begin(), queue_.end(), std::uint32_t{0});
  std::fill(pending_.begin(), pending_.end(), 1);
  for (std::size_t next = 0; next < queue_.size() && winner_ == none; ++next) {
    const std::uint32_t dependency = queue_[next];
    pending_[dependency] = 0;
    apply(dependency);
  }
  if (winner_ != none) {
    answer.lossless = true;
    answer.row = winner_;
    answer.steps = kept_steps();
  }
  return answer;
}

namespace {

// The chase over a few rows first, where the restricted chase left its
// candidate short: each row as the restricted chase's steps left it (its
// schema and the columns those steps made distinguished in it), the
// candidate and the rows whose schemas hold a column the candidate still
// lacks. The rows of that part are in the very state the steps left them
// in, and every step of a chase over some rows is one over all of them, so
// a candidate this makes distinguished everywhere is so in the whole
// tableau, by the restricted chase's steps and then the part's kept ones;
// each of those does there what it did in the part, so none can be left
// out. A chain's rows that the candidate took its columns from stay out:
// over the whole tableau, each of them would gain the rest of the chain.
// Where the candidate needs more rows than these, the whole tableau
// decides.
std::optional<lossless_answer> chase_around_candidate(const schema_list& schemas, const dependency_list& dependencies,
                                                      const goal_outcome& goal) {
  const std::size_t bound = name_bound(schemas, dependencies);
  // By row, the columns the steps made distinguished in it.
  std::unordered_map<std::uint32_t, attribute_list> gained;
  for (const chase_step& step : goal.steps) gained[step.first_row].push_back(step.column);
  std::vector<std::uint8_t> held(bound, 0);
  for (const name_id name : schemas[goal.row]) held[name] = 1;
  for (const name_id name : gained[goal.row]) held[name] = 1;
  // In their order in the tableau, so that the chase meets them as it
  // would there.
  std::vector<std::uint32_t> rows;
  std::uint32_t candidate = 0;  // its place in the part
  for (std::uint32_t s = 0; s < schemas.size(); ++s) {
    const attribute_span schema = schemas[s];
    if (s == goal.row) candidate = static_cast<std::uint32_t>(rows.size());
    if (s == goal.row || std::any_of(schema.begin(), schema.end(), [&held](name_id n) { return held[n] == 0; })) {
      rows.push_back(s);
    }
  }
  // On failure the whole tableau is chased after the part: the part is
  // tried when it is at most half the rows, or the tableau is small.
  constexpr std::size_t small_tableau = 64;
  if (2 * rows.size() > schemas.size() && schemas.size() > small_tableau) return std::nullopt;
  schema_list part;
  attribute_list grown;
  constexpr std::uint32_t nowhere = 0xFFFFFFFFU;
  std::vector<std::uint32_t> grown_in(bound, nowhere);  // by name: the row it was last put in
  for (const std::uint32_t row : rows) {
    grown.clear();
    const auto put = [&](name_id name) {
      if (grown_in[name] == row) return;
      grown_in[name] = row;
      grown.push_back(name);
    };
    for (const name_id name : schemas[row]) put(name);
    if (const auto at = gained.find(row); at != gained.end()) {
      for (const name_id name : at->second) put(name);
    }
    part.append_as_is(grown);
  }
  chase_tableau tableau;
  lossless_answer answer;
  {
    chase_run chase(part, dependencies, tableau);
    answer = chase.run();
  }
  if (!answer.lossless || answer.row != candidate) return std::nullopt;
  lossless_answer whole;
  whole.lossless = true;
  whole.row = goal.row;
  whole.steps = goal.steps;
  for (chase_step step : answer.steps) {
    step.first_row = rows[step.first_row];
    step.second_row = rows[step.second_row];
    whole.steps.push_back(step);
  }
  return whole;
}

}  // namespace

lossless_answer chase_lossless(const schema_list& schemas, const dependency_list& dependencies) {
  lossless_answer answer;
  goal_outcome goal = chase_toward_goal(schemas, dependencies);
  if (goal.answer == goal_outcome::verdict::lossless) {
    answer.lossless = true;
    answer.row = goal.row;
    answer.steps = std::move(goal.steps);
    return answer;
  }
  if (goal.answer == goal_outcome::verdict::lossy) {
    chase_tableau& t = answer.tableau;
    std::vector<std::uint32_t> column_of;
    lay_out_columns(schemas, dependencies, t.columns_, t.union_columns_, column_of);
    t.rows_ = schemas.size();
    t.closures_ = std::make_unique<closure_counterexample>(schemas, dependencies, t.columns_, t.union_columns_);
    return answer;
  }
  if (std::optional<lossless_answer> around = chase_around_candidate(schemas, dependencies, goal))
    return std::move(*around);
  chase_tableau tableau;
  {
    chase_run chase(schemas, dependencies, tableau);
    answer = chase.run();
  }
  if (!answer.lossless) answer.tableau = std::move(tableau);
  return answer;
}

namespace {

// Marks of a list's names, by id, `bound` wide.
std::vector<std::uint8_t> marks_of(attribute_span list, std::size_t bound) {
  std::vector<std::uint8_t> marks(bound, 0);
  for (const name_id name : list) marks[name] = 1;
  return marks;
}

}  // namespace

two_schema_rule two_schema_test(const schema_list& schemas, const dependency_list& dependencies) {
  two_schema_rule rule;
  if (schemas.size() != 2) return rule;
  const std::size_t bound = name_bound(schemas, dependencies);
  const std::vector<std::uint8_t> second = marks_of(schemas[1], bound);
  for (const name_id name : schemas[0]) {
    if (second[name] != 0) rule.common.push_back(name);
  }
  const std::vector<std::uint8_t> closed = marks_of(attribute_closure(dependencies, rule.common), bound);
  std::vector<std::uint8_t> listed(bound, 0);
  for (std::uint32_t s = 0; s < 2; ++s) {
    bool whole = true;
    for (const name_id name : schemas[s]) {
      whole = whole && closed[name] != 0;
      if (closed[name] != 0 && listed[name] == 0) {
        listed[name] = 1;
        rule.reached.push_back(name);
      }
    }
    if (whole && !rule.determined) rule.determined = s;
  }
  return rule;
}

attribute_list union_key(const schema_list& schemas, const dependency_list& dependencies) {
  const std::size_t bound = name_bound(schemas, dependencies);
  attribute_list all;
  std::vector<std::uint8_t> in_union(bound, 0);
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) {
      if (in_union[name] == 0) all.push_back(name);
      in_union[name] = 1;
    }
  }
  // The key shrinks from the whole union, so each set tried holds a key
  // but for the one name left out, and it determines the union exactly
  // when its closure reaches that name: a closure that stops there.
  std::vector<std::uint8_t> in_key = in_union;
  const dependency_index index(dependencies, bound);
  const name_index producers(dependencies.size(), bound,
                             [&dependencies](std::size_t d) { return dependencies[d].right; });
  closure_state state(index);
  // What the empty set determines is every closure's base.
  state.clear();
  for (std::uint32_t d = 0; d < dependencies.size(); ++d) {
    if (dependencies[d].left.empty()) state.queue(d);
  }
  state.run([](name_id /*added*/) { return false; });
  state.keep_as_base();
  const auto reaches = [&](name_id target) {
    state.clear();
    bool reached = false;
    const auto put = [&](name_id name) {
      if (reached || !state.add(name, true)) return;
      state.run([&](name_id added) { return reached = added == target; });
    };
    // The left sides of its own dependencies first: most often one of them
    // is held, and the closure stops after a name or two.
    for (const std::uint32_t d : producers.of(target)) {
      const attribute_span left = dependencies[d].left;
      if (!std::all_of(left.begin(), left.end(), [&in_key](name_id n) { return in_key[n] != 0; })) continue;
      for (const name_id name : left) put(name);
      if (reached) return true;
    }
    for (const name_id name : all) {
      if (in_key[name] != 0) put(name);
      if (reached) return true;
    }
    return false;
  };
  // A name on no right side is in no closure but of sets that hold it, so
  // it stays in the key, and whatever those names determine is dropped
  // when its turn comes (the rest of the key then holds them, and so its
  // closure): only the other names take a closure each, which the roots
  // alone spare a design whose roots determine the union.
  attribute_list roots;
  for (const name_id name : all) {
    if (producers.of(name).empty()) roots.push_back(name);
  }
  const std::vector<std::uint8_t> by_roots = marks_of(attribute_closure(dependencies, roots), bound);
  // Only the names some dependency could reach the target through matter:
  // those of the left sides of its producers, theirs, and so on, leaving
  // out the dependencies whose left side holds the target (they fire only
  // once it is there), and stopping at the names every closure tried here
  // holds (the rest of the key, and what the roots determine). The closure
  // of those names over the dependencies met holds the target exactly when
  // the whole one does. Where that cone is small it decides, so that a name
  // the closure cannot reach (the first of two names that determine each
  // other, the other dropped) costs its cone and not a closure of the whole
  // key; a larger cone leaves it to the closure.
  constexpr std::size_t cone_limit = 256;
  enum class in_cone { reached, not_reached, too_large };
  std::vector<std::uint32_t> name_stamp(bound, 0);
  std::vector<std::uint32_t> held_stamp(bound, 0);
  std::vector<std::uint32_t> dependency_stamp(dependencies.size(), 0);
  std::uint32_t stamp = 0;
  attribute_list cone;
  std::vector<std::uint32_t> cone_dependencies;
  std::vector<std::pair<name_id, std::uint32_t>> uses;
  std::vector<std::uint32_t> missing;
  std::vector<std::uint32_t> ready;
  const auto decide_in_cone = [&](name_id target) {
    ++stamp;
    cone.clear();
    cone_dependencies.clear();
    name_stamp[target] = stamp;
    cone.push_back(target);
    std::size_t work = 0;
    for (std::size_t next = 0; next < cone.size(); ++next) {
      for (const std::uint32_t d : producers.of(cone[next])) {
        if (++work > cone_limit) return in_cone::too_large;
        if (dependency_stamp[d] == stamp) continue;
        dependency_stamp[d] = stamp;
        const attribute_span left = dependencies[d].left;
        if (contains(left, target)) continue;
        work += left.size();
        cone_dependencies.push_back(d);
        for (const name_id name : left) {
          if (name_stamp[name] == stamp) continue;
          name_stamp[name] = stamp;
          if (in_key[name] != 0 || by_roots[name] != 0) {
            held_stamp[name] = stamp;
          } else {
            cone.push_back(name);
          }
        }
      }
    }
    // The closure over the cone's dependencies, each counting its left-side
    // names not held yet; `uses` lists them by name.
    uses.clear();
    missing.assign(cone_dependencies.size(), 0);
    ready.clear();
    for (std::uint32_t i = 0; i < cone_dependencies.size(); ++i) {
      for (const name_id name : dependencies[cone_dependencies[i]].left) {
        if (held_stamp[name] == stamp) continue;
        uses.emplace_back(name, i);
        ++missing[i];
      }
      if (missing[i] == 0) ready.push_back(i);
    }
    std::sort(uses.begin(), uses.end());
    for (std::size_t next = 0; next < ready.size(); ++next) {
      for (const name_id name : dependencies[cone_dependencies[ready[next]]].right) {
        if (name == target) return in_cone::reached;
        if (held_stamp[name] == stamp) continue;
        held_stamp[name] = stamp;
        const auto first = std::lower_bound(uses.begin(), uses.end(), std::make_pair(name, std::uint32_t{0}));
        for (auto at = first; at != uses.end() && at->first == name; ++at) {
          if (--missing[at->second] == 0) ready.push_back(at->second);
        }
      }
    }
    return in_cone::not_reached;
  };
  const auto determined_without = [&](name_id target) {
    const in_cone decided = decide_in_cone(target);
    if (decided == in_cone::too_large) return reaches(target);
    return decided == in_cone::reached;
  };
  for (std::size_t i = all.size(); i-- > 0;) {
    const name_id name = all[i];
    if (producers.of(name).empty()) continue;
    in_key[name] = 0;
    if (by_roots[name] == 0 && !determined_without(name)) in_key[name] = 1;
  }
  attribute_list key;
  for (const name_id name : all) {
    if (in_key[name] != 0) key.push_back(name);
  }
  return key;
}

}  // namespace fdp
