#include "analysis/preservation_engine.h"

#include <algorithm>

namespace fdp {

bool schema_index::holds(std::uint32_t schema, name_id name) const {
  const auto list = holding(name);
  return std::binary_search(list.begin(), list.end(), schema);
}

namespace {

std::size_t name_bound(const schema_list& schemas, const dependency_list& dependencies) {
  std::size_t bound = name_bound(dependencies);
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
  }
  return bound;
}

}  // namespace

preservation_engine::preservation_engine(const schema_list& schemas, const dependency_list& dependencies)
    : schemas_(&schemas),
      dependencies_(&dependencies),
      names_(name_bound(schemas, dependencies)),
      holders_(schemas, names_),
      marks_(names_, 0) {
  // Without a dependency of empty left side C0 is empty, and the closure
  // machinery waits for the first dependency that needs a closure.
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (dependencies[r].left.empty()) {
      build_closures();
      break;
    }
  }
}

void preservation_engine::build_closures() {
  const std::size_t schema_count = schemas_->size();
  index_.emplace(*dependencies_, names_);
  closure_.emplace(*index_);
  base_inside_.assign(schema_count, 0);
  gained_inside_.assign(schema_count, 0);
  first_gained_.assign(schema_count, no_entry);
  queued_.assign(schema_count, 0);
  closure_->clear();
  for (std::size_t r = 0; r < dependencies_->size(); ++r) {
    if ((*dependencies_)[r].left.empty()) closure_->queue(static_cast<std::uint32_t>(r));
  }
  closure_->run([](name_id) { return false; });
  closure_->keep_as_base();
  for (std::size_t s = 0; s < schema_count; ++s) {
    for (const name_id name : (*schemas_)[s]) base_inside_[s] += closure_->in_base(name) ? 1U : 0U;
  }
  for (std::size_t n = 0; n < names_; ++n) {
    const auto name = static_cast<name_id>(n);
    if (closure_->in_base(name) && holders_.in_some_schema(name)) base_held_.push_back(name);
  }
}

// A dependency whose names all lie in one schema holds in that schema.
std::uint32_t preservation_engine::embedding_schema(dependency_view record) const {
  // Try only the schemas of the name held by the fewest.
  name_id rarest = 0;
  auto fewest = static_cast<std::size_t>(-1);
  for (const attribute_span side : {record.left, record.right}) {
    for (const name_id name : side) {
      if (holders_.holding(name).size() < fewest) {
        fewest = holders_.holding(name).size();
        rarest = name;
      }
    }
  }
  for (const std::uint32_t schema : holders_.holding(rarest)) {
    const auto held = [&](name_id name) { return holders_.holds(schema, name); };
    if (std::all_of(record.left.begin(), record.left.end(), held) &&
        std::all_of(record.right.begin(), record.right.end(), held)) {
      return schema;
    }
  }
  return no_entry;
}

void preservation_engine::gain(name_id name, std::uint32_t closing_schema) {
  if (in_z(name)) return;
  if (marks_[name] == wanted_mark()) --missing_;
  marks_[name] = in_z_mark();
  if (recording_) {
    if (closing_schema == no_entry) {
      gained_by_[name] = from_left;
    } else {
      gained_by_[name] = static_cast<std::uint32_t>(steps_.size());
      log_.push_back(name);
    }
  }
  for (const std::uint32_t schema : holders_.holding(name)) {
    if (gained_inside_[schema]++ == 0) touched_.push_back(schema);
    if (is_wide(schema)) {
      gained_.push_back({name, first_gained_[schema]});
      first_gained_[schema] = static_cast<std::uint32_t>(gained_.size() - 1);
    }
    // The schema being closed already sees the names its own closure adds.
    if (schema != closing_schema && queued_[schema] == 0) {
      queued_[schema] = 1;
      work_.push_back(schema);
    }
  }
}

void preservation_engine::run_closure(closure_state& state, std::uint32_t schema, std::size_t& inside) {
  const std::size_t width = (*schemas_)[schema].size();
  state.run([&](name_id name) {
    if (holders_.holds(schema, name)) {
      ++inside;
      gain(name, schema);
    }
    return missing_ == 0 || inside == width;
  });
}

void preservation_engine::close(std::uint32_t schema) {
  std::size_t inside = base_inside_[schema] + gained_inside_[schema];
  if (inside == (*schemas_)[schema].size()) return;  // z covers the schema: nothing to gain
  if (is_wide(schema)) {
    close_wide(schema, inside);
    return;
  }
  closure_->clear();
  // Names of C0 are in the closure's base already.
  for (const name_id name : (*schemas_)[schema]) {
    if (marks_[name] == in_z_mark()) closure_->add(name, true);
  }
  run_closure(*closure_, schema, inside);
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
    for (std::uint32_t e = first_gained_[schema]; e != kept->chain_seen; e = gained_[e].next) {
      kept->state.add(gained_[e].name, true);
    }
  } else {
    // The first closings take the shared state; later ones are kept.
    if (repeated && kept_.size() < most_kept) {
      kept_.push_back({*closure_, no_entry, 0, no_entry, 0});  // a copy of the base
    }
    if (repeated) {
      kept = &*std::min_element(kept_.begin(), kept_.end(),
                                [](const kept_closure& x, const kept_closure& y) { return x.used < y.used; });
      kept->schema = schema;
      kept->test = generation_;
    }
    closure_state& state = kept == nullptr ? *closure_ : kept->state;
    state.clear();
    for (std::uint32_t e = first_gained_[schema]; e != no_entry; e = gained_[e].next) {
      state.add(gained_[e].name, true);
    }
  }
  if (kept == nullptr) {
    run_closure(*closure_, schema, inside);
    return;
  }
  kept->used = ++uses_;
  run_closure(kept->state, schema, inside);
  // Taken in: the names it gained itself are in the closure already.
  kept->chain_seen = first_gained_[schema];
}

void preservation_engine::reset() {
  for (const std::uint32_t schema : touched_) {
    first_gained_[schema] = no_entry;
    gained_inside_[schema] = 0;
  }
  for (const std::uint32_t schema : work_) queued_[schema] = 0;
  touched_.clear();
  gained_.clear();
  work_.clear();
}

bool preservation_engine::preserved(dependency_view record) { return test(record, false); }

bool preservation_engine::preserved_recording(dependency_view record) { return test(record, true); }

std::uint32_t preservation_engine::origin(name_id name) const {
  if (marks_[name] == in_z_mark()) return gained_by_[name];
  return in_z(name) ? from_base : outside;
}

bool preservation_engine::test(dependency_view record, bool recording) {
  if (in_z_mark() == 0xffffffffU) {
    std::fill(marks_.begin(), marks_.end(), 0);
    closings_.clear();
    for (kept_closure& kept : kept_) kept.test = 0;
    generation_ = 0;
  }
  ++generation_;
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
    if (!holders_.in_some_schema(name) && !recording) return false;
    marks_[name] = wanted_mark();
    ++missing_;
  }
  if (missing_ == 0) return true;
  if (!recording && embedding_schema(record) != no_entry) return true;

  if (!closure_) build_closures();
  // z starts as the left side: the schemas holding its names are closed first.
  for (const name_id name : record.left) {
    marks_[name] = 0;
    gain(name, no_entry);
  }
  for (std::size_t next = 0; next < work_.size() && missing_ > 0; ++next) {
    if (next >= compact_after && 2 * next >= work_.size()) {
      // Drop the schemas already taken, so the list holds only those waiting.
      work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(next));
      next = 0;
    }
    const std::uint32_t schema = work_[next];
    queued_[schema] = 0;
    close(schema);
    if (recording && log_.size() > (steps_.empty() ? 0 : steps_.back().end)) {
      steps_.push_back({schema, static_cast<std::uint32_t>(log_.size())});
    }
  }
  const bool reached = missing_ == 0;
  reset();
  return reached;
}

}  // namespace fdp
