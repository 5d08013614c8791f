// SPDX-License-Identifier: MIT
#include "analysis/textbook_trace.h"

#include <algorithm>
#include <limits>

namespace fdp {

// Replays the taught procedure for one dependency at a time, on one closure state that the
// constructor prepares and later traces reuse. The constructor closes the records with empty left
// sides and keeps that as the base. A trace then grows a stamped set of result names schema by
// schema, until the right side is covered or a pass adds nothing.
trace_maker::trace_maker(const schema_list& schemas, const dependency_list& dependencies)
    : schemas_(&schemas),
      dependencies_(&dependencies),
      index_(dependencies, name_bound(schemas, dependencies)),
      state_(index_),
      in_result_(name_bound(schemas, dependencies), 0) {
  // The records with an empty left side fire in every closure: once, as the base.
  state_.clear();
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (dependencies[r].left.empty()) state_.queue(static_cast<std::uint32_t>(r));
  }
  state_.run([](name_id) { return false; });
  state_.keep_as_base();
}

dependency_trace trace_maker::trace(std::size_t record) {
  // Stamps left by earlier traces would match again after a wrap, so the marks are zeroed and
  // counting restarts at 1.
  if (stamp_ == std::numeric_limits<std::uint32_t>::max()) {
    std::fill(in_result_.begin(), in_result_.end(), 0);
    stamp_ = 0;
  }
  ++stamp_;
  const dependency_view dependency = (*dependencies_)[record];
  const auto in_result = [this](name_id name) { return in_result_[name] == stamp_; };
  for (const name_id name : dependency.left) in_result_[name] = stamp_;
  std::size_t wanted = 0;  // right-side names not yet in the result
  // A name repeated on the right counts once, because the loop below takes it off `wanted` only
  // once, when it is added.
  for (const name_id name : unique_copy(dependency.right)) wanted += in_result(name) ? 0U : 1U;
  dependency_trace trace;
  trace.reached = wanted == 0;
  while (!trace.reached) {
    ++trace.passes;
    bool added = false;
    // Names added here already count for later schemas of the same pass. With A->B, B->C and A->C,
    // tracing A->C over (A,B), (B,C) takes one pass; over (B,C), (A,B) it takes two.
    for (std::size_t s = 0; s < schemas_->size() && !trace.reached; ++s) {
      const attribute_span schema = (*schemas_)[s];
      state_.clear();
      trace_closing closing{trace.passes, static_cast<std::uint32_t>(s), {}, {}, {}};
      for (const name_id name : schema) {
        if (in_result(name)) {
          closing.held.push_back(name);
          state_.add(name, true);
        }
      }
      state_.run([](name_id) { return false; });
      // The closure may reach names outside the schema; walking the schema's own names does the
      // intersection.
      for (const name_id name : schema) {
        if (!state_.is_present(name)) continue;
        closing.closed.push_back(name);
        if (!in_result(name)) closing.adds.push_back(name);
      }
      if (closing.adds.empty()) continue;
      added = true;
      for (const name_id name : closing.adds) {
        in_result_[name] = stamp_;
        if (contains(dependency.right, name)) --wanted;
      }
      trace.reached = wanted == 0;
      trace.closings.push_back(std::move(closing));
    }
    // Another pass would start from the same result and add nothing again, so the trace ends with
    // `reached` false.
    if (!added) break;
  }
  return trace;
}

}  // namespace fdp
