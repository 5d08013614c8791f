#include "analysis/preservation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "analysis/closure.h"

namespace fdp {

namespace {

// For each name, the schemas that hold it, in list order.
class schema_index {
 public:
  schema_index(const schema_list& schemas, std::size_t name_count)
      : schemas_(schemas.size(), name_count, [&schemas](std::size_t s) { return schemas[s]; }) {}

  [[nodiscard]] std::span<const std::uint32_t> holding(name_id name) const { return schemas_.of(name); }
  [[nodiscard]] bool in_some_schema(name_id name) const { return !holding(name).empty(); }
  [[nodiscard]] bool holds(std::uint32_t schema, name_id name) const {
    const auto list = holding(name);
    return std::binary_search(list.begin(), list.end(), schema);
  }

 private:
  name_index schemas_;
};

std::size_t name_bound(const schema_list& schemas, const dependency_list& dependencies) {
  std::size_t bound = name_bound(dependencies);
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) bound = std::max<std::size_t>(bound, std::size_t{name} + 1);
  }
  return bound;
}

// The test of one dependency after another, sharing every index and every
// scratch array. The closure of the empty set, C0, is in every closure, so
// it is computed once as the closure state's base; and since z gains C0 ∩ R
// from every schema R, the names of C0 that some schema holds are taken as
// part of every z without being listed.
//
// z grows by a work list of schemas: a schema is closed again only when z
// has gained a name it holds since it was last closed, a schema that z
// covers is never closed, a closure stops once it holds its whole schema,
// and the test stops once the right side is reached.
class preservation_test {
 public:
  preservation_test(const schema_list& schemas, const dependency_list& dependencies)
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

  [[nodiscard]] bool preserved(dependency_view record);

 private:
  static constexpr std::uint32_t no_entry = 0xffffffffU;
  // A schema of at most this many names finds z ∩ R by scanning itself;
  // wider ones keep the names z gained in them as a chain, so that closing
  // one again costs |z ∩ R|, not |R|.
  static constexpr std::size_t scan_limit = 32;
  static constexpr std::size_t compact_after = 4096;

  [[nodiscard]] bool is_wide(std::uint32_t schema) const { return (*schemas_)[schema].size() > scan_limit; }

  [[nodiscard]] bool in_z(name_id name) const {
    return marks_[name] == in_z_mark() || (closure_ && closure_->in_base(name) && holders_.in_some_schema(name));
  }
  // The index, the closure state with C0 as its base, and the per-schema
  // counts: all that only closures need. A design whose every dependency is
  // embedded or trivial never builds them.
  void build_closures();
  [[nodiscard]] bool embedded(dependency_view record) const;
  void gain(name_id name, std::uint32_t closing_schema);
  void close(std::uint32_t schema);
  void close_wide(std::uint32_t schema, std::size_t& inside);
  // Fires what `state` has queued, gaining the names of `schema` it adds.
  void run_closure(closure_state& state, std::uint32_t schema, std::size_t& inside);
  void reset();

  const schema_list* schemas_;
  const dependency_list* dependencies_;
  std::size_t names_;
  schema_index holders_;
  std::optional<dependency_index> index_;
  std::optional<closure_state> closure_;  // refers to *index_: built in place, never moved

  // Scratch of one test, reset by generation or by the touched list.
  // One mark per name, stamped with the test's number: wanted_mark() for a
  // name of the right side not yet in z, in_z_mark() for a name of z.
  std::uint32_t generation_ = 0;
  [[nodiscard]] std::uint32_t wanted_mark() const { return 2 * generation_; }
  [[nodiscard]] std::uint32_t in_z_mark() const { return 2 * generation_ + 1; }
  std::vector<std::uint32_t> marks_;
  std::size_t missing_ = 0;                   // right-side names not yet in z
  std::vector<std::uint32_t> base_inside_;    // |C0 ∩ R|, fixed; these four with the closures
  std::vector<std::uint32_t> gained_inside_;  // |(z \ C0) ∩ R|
  std::vector<std::uint32_t> first_gained_;   // head of R's chain in gained_
  struct gained_name {
    name_id name;
    std::uint32_t next;
  };
  std::vector<gained_name> gained_;  // (z \ C0) ∩ R for each wide R, as chains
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
    closure_state state;
    std::uint32_t schema = no_entry;
    std::uint32_t test = 0;               // generation_ when it was closed
    std::uint32_t chain_seen = no_entry;  // head of the schema's chain it has taken in
    std::uint64_t used = 0;
  };
  static constexpr std::size_t most_kept = 3;
  std::vector<kept_closure> kept_;
  std::uint64_t uses_ = 0;
  std::vector<std::uint32_t> work_;  // schemas to close, first in first out
  std::vector<std::uint32_t> touched_;
};

void preservation_test::build_closures() {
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
}

// A dependency whose names all lie in one schema holds in that schema.
bool preservation_test::embedded(dependency_view record) const {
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
      return true;
    }
  }
  return false;
}

void preservation_test::gain(name_id name, std::uint32_t closing_schema) {
  if (in_z(name)) return;
  if (marks_[name] == wanted_mark()) --missing_;
  marks_[name] = in_z_mark();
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

void preservation_test::run_closure(closure_state& state, std::uint32_t schema, std::size_t& inside) {
  const std::size_t width = (*schemas_)[schema].size();
  state.run([&](name_id name) {
    if (holders_.holds(schema, name)) {
      ++inside;
      gain(name, schema);
    }
    return missing_ == 0 || inside == width;
  });
}

void preservation_test::close(std::uint32_t schema) {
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

void preservation_test::close_wide(std::uint32_t schema, std::size_t& inside) {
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

void preservation_test::reset() {
  for (const std::uint32_t schema : touched_) {
    first_gained_[schema] = no_entry;
    gained_inside_[schema] = 0;
  }
  for (const std::uint32_t schema : work_) queued_[schema] = 0;
  touched_.clear();
  gained_.clear();
  work_.clear();
}

bool preservation_test::preserved(dependency_view record) {
  if (in_z_mark() == 0xffffffffU) {
    std::fill(marks_.begin(), marks_.end(), 0);
    closings_.clear();
    for (kept_closure& kept : kept_) kept.test = 0;
    generation_ = 0;
  }
  ++generation_;
  for (const name_id name : record.left) marks_[name] = in_z_mark();
  missing_ = 0;
  for (const name_id name : record.right) {
    if (in_z(name)) continue;
    // z only ever gains names of the schemas.
    if (!holders_.in_some_schema(name)) return false;
    marks_[name] = wanted_mark();
    ++missing_;
  }
  if (missing_ == 0 || embedded(record)) return true;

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
    queued_[work_[next]] = 0;
    close(work_[next]);
  }
  const bool reached = missing_ == 0;
  reset();
  return reached;
}

}  // namespace

bool preserves_dependencies(const schema_list& schemas, const dependency_list& dependencies) {
  if (dependencies.empty()) return true;
  preservation_test test(schemas, dependencies);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (!test.preserved(dependencies[r])) return false;
  }
  return true;
}

}  // namespace fdp
