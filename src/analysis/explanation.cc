// SPDX-License-Identifier: MIT
#include "analysis/explanation.h"

#include <algorithm>
#include <limits>

#include "analysis/preservation_engine.h"

namespace fdp {

step_names& step_names::operator=(const step_names& other) {
  if (this == &other) return *this;
  size_ = 0;
  for (const name_id name : other) push_back(name);
  return *this;
}

step_names& step_names::operator=(step_names&& other) noexcept {
  if (this == &other) return *this;
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  here_ = other.here_;
  away_ = std::move(other.away_);
  return *this;
}

void step_names::push_back(name_id name) {
  if (size_ < in_place) {
    here_[size_++] = name;
    return;
  }
  if (size_ == in_place && capacity_ > in_place) {
    // A block kept from before: the names in place move into it.
    std::copy(here_.begin(), here_.end(), away_.get());
  } else if (size_ == in_place || size_ == capacity_) {
    const std::uint32_t capacity = 2 * std::max(size_, in_place);
    auto grown = std::make_unique<name_id[]>(capacity);  // NOLINT(modernize-avoid-c-arrays)
    std::copy(data(), data() + size_, grown.get());
    away_ = std::move(grown);
    capacity_ = capacity;
  }
  away_[size_++] = name;
}

dependency_explainer::dependency_explainer(const schema_list& schemas, const dependency_list& dependencies)
    : view_(schemas, dependencies),
      dependencies_(&view_.dependencies()),
      engine_(std::make_unique<preservation_engine>(view_.schemas(), view_.dependencies(), view_.name_bound())),
      left_(engine_->name_count(), 0),
      needed_(engine_->name_count(), 0),
      kept_(schemas.size(), 0) {
  engine_->prepare_explanations();
}

dependency_explainer::~dependency_explainer() = default;

dependency_answer dependency_explainer::explain(std::size_t record) {
  dependency_answer answer = explain_in_view(record);
  for (derivation_step& step : answer.steps) view_.restore(step.adds);
  for (attribute_list* names : {&answer.reached, &answer.missing, &answer.unheld}) view_.restore(*names);
  return answer;
}

dependency_answer dependency_explainer::explain_in_view(std::size_t record) {
  const dependency_view dependency = (*dependencies_)[record];
  dependency_answer answer;
  if (stamp_ == std::numeric_limits<std::uint32_t>::max()) {
    std::fill(left_.begin(), left_.end(), 0);
    std::fill(needed_.begin(), needed_.end(), 0);
    std::fill(kept_.begin(), kept_.end(), 0);
    stamp_ = 0;
  }
  ++stamp_;
  for (const name_id name : dependency.left) left_[name] = stamp_;
  if (std::all_of(dependency.right.begin(), dependency.right.end(),
                  [this](name_id name) { return left_[name] == stamp_; })) {
    answer.status = dependency_status::trivial;
    return answer;
  }
  if (const std::uint32_t schema = engine_->embedding_of(record); schema != preservation_engine::no_entry) {
    answer.status = dependency_status::embedded;
    answer.schema = schema;
    return answer;
  }
  if (engine_->preserved_recording(record)) {
    answer.status = dependency_status::derived;
    derive(dependency, answer);
  } else {
    answer.status = dependency_status::lost;
    report_loss(dependency, answer);
  }
  return answer;
}

// Prunes the recorded steps, walking back from the right side. A kept step
// needs every name of its schema that z held before it: those its closure
// may have started from. Names of C0 are in every closure, so no step needs
// them; a later step of the same schema needs a superset of what an
// earlier one needs, so marking the schemas of kept steps is enough: a
// name is needed when the right side wants it or a schema holding it has a
// kept step after the one that gained it.
void dependency_explainer::derive(dependency_view dependency, dependency_answer& answer) {
  const preservation_engine& engine = *engine_;
  std::vector<derivation_step> from_base;
  for (const name_id name : dependency.right) {
    if (left_[name] == stamp_) continue;
    const std::uint32_t origin = engine.origin(name);
    if (origin == preservation_engine::from_base) {
      // z holds it without a step; replayed from the left side it needs
      // one: any schema holding it gains it, from any start.
      const std::uint32_t schema = engine.holders().holding(name).front();
      if (from_base.empty() || from_base.back().schema != schema) from_base.push_back({schema, {}});
      from_base.back().adds.push_back(name);
    } else {
      needed_[name] = stamp_;
    }
  }
  const auto steps = engine.steps();
  const auto gained = engine.gained();
  const auto is_needed = [&](name_id name) {
    if (needed_[name] == stamp_) return true;
    const auto holding = engine.holders().holding(name);
    return std::any_of(holding.begin(), holding.end(), [this](std::uint32_t s) { return kept_[s] == stamp_; });
  };
  // The kept steps are gathered last to first, then turned around, and the
  // steps for names of C0 go before them: all in the one vector, reserved
  // once, so that a derivation of millions of steps is never copied.
  answer.steps.reserve(steps.size() + from_base.size());
  for (std::size_t k = steps.size(); k-- > 0;) {
    const std::size_t begin = k == 0 ? 0 : steps[k - 1].end;
    step_names adds;
    for (std::size_t i = begin; i < steps[k].end; ++i) {
      if (is_needed(gained[i])) adds.push_back(gained[i]);
    }
    if (adds.empty()) continue;
    kept_[steps[k].schema] = stamp_;
    answer.steps.push_back({steps[k].schema, std::move(adds)});
  }
  std::reverse(answer.steps.begin(), answer.steps.end());
  const auto kept = static_cast<std::ptrdiff_t>(answer.steps.size());
  answer.steps.insert(answer.steps.end(), std::make_move_iterator(from_base.begin()),
                      std::make_move_iterator(from_base.end()));
  std::rotate(answer.steps.begin(), answer.steps.begin() + kept, answer.steps.end());
}

void dependency_explainer::report_loss(dependency_view dependency, dependency_answer& answer) {
  const preservation_engine& engine = *engine_;
  answer.reached.assign(dependency.left.begin(), dependency.left.end());
  for (const name_id name : engine.base_names()) {
    if (left_[name] != stamp_) answer.reached.push_back(name);
  }
  answer.reached.insert(answer.reached.end(), engine.gained().begin(), engine.gained().end());
  for (const name_id name : dependency.right) {
    if (left_[name] != stamp_ && engine.origin(name) == preservation_engine::outside) answer.missing.push_back(name);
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
