// SPDX-License-Identifier: MIT
#include "analysis/goal_directed_chase.h"

#include <algorithm>
#include <limits>

#include "analysis/closure.h"
#include "analysis/name_index.h"

namespace fdp {

namespace {

constexpr std::uint32_t none = 0xFFFFFFFFU;

// The closures of single rows, one after another over shared state: names
// and counters are reset lazily by a generation number, so a row costs
// what its closure touches.
class goal_search {
 public:
  goal_search(const schema_list& schemas, const dependency_list& dependencies)
      : schemas_(schemas),
        dependencies_(dependencies),
        bound_(name_bound(schemas, dependencies)),
        index_(dependencies, bound_),
        schemas_by_name_(schemas.size(), bound_, [&schemas](std::size_t s) { return schemas[s]; }),
        in_union_(bound_, 0),
        present_(bound_, 0),
        missing_(dependencies.size(), 0),
        counted_(dependencies.size(), 0) {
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
  void start(std::uint32_t row);
  void add(name_id name);
  // The restricted chase of the row started: true when it reaches the union.
  bool gain_by_witnesses(std::uint32_t row);
  // Completes the started row's closure without restriction: true when it
  // holds the union.
  bool close_fully();
  // A row other than `row` whose schema holds the left side of `dependency`
  // and `name`, or none.
  [[nodiscard]] std::uint32_t witness(std::uint32_t dependency, name_id name, std::uint32_t row) const;

  const schema_list& schemas_;
  const dependency_list& dependencies_;
  std::size_t bound_;
  dependency_index index_;
  name_index schemas_by_name_;
  std::vector<std::uint8_t> in_union_;
  std::size_t union_size_ = 0;
  std::vector<std::uint8_t> root_;
  std::size_t roots_ = 0;
  std::vector<std::uint32_t> empty_left_;

  // The started row's closure: a name is present in the current
  // generation; a dependency's count of missing left-side names is valid
  // when counted in it.
  std::uint32_t generation_ = 0;
  std::vector<std::uint32_t> present_;
  std::vector<std::uint32_t> missing_;
  std::vector<std::uint32_t> counted_;
  std::vector<std::uint32_t> ready_;  // dependencies whose left side is present, in the order completed
  std::size_t reached_ = 0;           // names of the union present
  std::vector<chase_step> steps_;
};

void goal_search::start(std::uint32_t row) {
  if (generation_ == std::numeric_limits<std::uint32_t>::max()) {
    std::fill(present_.begin(), present_.end(), 0);
    std::fill(counted_.begin(), counted_.end(), 0);
    generation_ = 0;
  }
  ++generation_;
  ready_ = empty_left_;
  reached_ = 0;
  steps_.clear();
  for (const name_id name : schemas_[row]) add(name);
}

void goal_search::add(name_id name) {
  present_[name] = generation_;
  reached_ += in_union_[name];
  for (const std::uint32_t d : index_.started_by(name)) {
    if (counted_[d] != generation_) {
      counted_[d] = generation_;
      missing_[d] = static_cast<std::uint32_t>(dependencies_[d].left.size());
    }
    if (--missing_[d] == 0) ready_.push_back(d);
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

bool goal_search::gain_by_witnesses(std::uint32_t row) {
  if (reached_ == union_size_) return true;
  // A witness's schema is fixed, so a dependency without one for a name
  // now has none later: each fires once. add() appends to ready_, so it
  // is walked by position.
  for (std::size_t next = 0; next < ready_.size();) {
    const std::uint32_t d = ready_[next++];
    for (const name_id name : dependencies_[d].right) {
      if (present_[name] == generation_ || in_union_[name] == 0) continue;
      const std::uint32_t t = witness(d, name, row);
      if (t == none) continue;
      steps_.push_back({d, row, t, name});
      add(name);
      if (reached_ == union_size_) return true;
    }
  }
  return false;
}

bool goal_search::close_fully() {
  // Every dependency fired so far fires again, now adding each name.
  for (std::size_t next = 0; next < ready_.size();) {
    const std::uint32_t d = ready_[next++];
    for (const name_id name : dependencies_[d].right) {
      if (present_[name] == generation_) continue;
      add(name);
      if (reached_ == union_size_) return true;
    }
  }
  return reached_ == union_size_;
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
    start(row);
    if (gain_by_witnesses(row)) {
      outcome.answer = goal_outcome::verdict::lossless;
      outcome.row = row;
      outcome.steps = std::move(steps_);
      return outcome;
    }
    // A candidate the restricted chase cannot complete: the full chase
    // decides, so trying more rows would only add to its cost.
    if (close_fully()) return outcome;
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
