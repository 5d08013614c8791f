// SPDX-License-Identifier: MIT
#include "support/reference.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fdp::reference {

// Answers whether dependencies are preserved in separate ways that can be compared: by closing
// every subset of each schema, and by repeated passes over the schemas, one of which also records
// its steps. Most routines turn name lists into 64-bit masks, with bit n for name id n, and share
// one closure loop; an id of 64 or more throws here before it could be shifted too far. The pass
// test near the end uses one flag per name instead, with its own closure loop, and so has no such
// limit.
name_mask mask_of(attribute_span names) {
  name_mask mask = 0;
  for (const name_id name : names) {
    if (name >= 64) throw std::out_of_range("the reference handles name ids below 64 only");
    mask |= name_mask{1} << name;
  }
  return mask;
}

namespace {

using mask_dependency = std::pair<name_mask, name_mask>;

name_mask close_under(const std::vector<mask_dependency>& dependencies, name_mask start) {
  name_mask result = start;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [left, right] : dependencies) {
      // The second condition lets a dependency fire only if it adds a name, so every repeated
      // round has grown the set and the loop must end.
      if ((left & ~result) == 0 && (right & ~result) != 0) {
        result |= right;
        changed = true;
      }
    }
  }
  return result;
}

std::vector<mask_dependency> masks_of(const dependency_list& dependencies) {
  std::vector<mask_dependency> masks;
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    masks.emplace_back(mask_of(dependencies[i].left), mask_of(dependencies[i].right));
  }
  return masks;
}

}  // namespace

name_mask closure(const dependency_list& dependencies, name_mask start) {
  return close_under(masks_of(dependencies), start);
}

std::vector<bool> preserved_records(const schema_list& schemas, const dependency_list& dependencies) {
  const std::vector<mask_dependency> f = masks_of(dependencies);
  std::vector<mask_dependency> g;
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    const name_mask schema = mask_of(schemas[s]);
    // Every subset of the schema, by the usual walk over sub-masks.
    for (name_mask subset = schema;; subset = (subset - 1) & schema) {
      // The closure uses all dependencies, but only names of this schema are kept, which gives one
      // projected dependency per subset. A schema of n names adds 2^n pairs.
      g.emplace_back(subset, close_under(f, subset) & schema);
      // The test comes after the work so that the empty subset is included, and it must stop here,
      // since (0 - 1) & schema would start again at the full schema. For schema 101 the walk is
      // 101, 100, 001, 000.
      if (subset == 0) break;
    }
  }
  std::vector<bool> preserved;
  for (const auto& [left, right] : f) preserved.push_back((right & ~close_under(g, left)) == 0);
  return preserved;
}

bool preserves(const schema_list& schemas, const dependency_list& dependencies) {
  const std::vector<bool> preserved = preserved_records(schemas, dependencies);
  // With no dependencies the list is empty and the answer is true.
  return std::all_of(preserved.begin(), preserved.end(), [](bool held) { return held; });
}

name_mask reached_by_passes(const schema_list& schemas, const dependency_list& dependencies, name_mask start) {
  const std::vector<mask_dependency> f = masks_of(dependencies);
  name_mask z = start;
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      const name_mask schema = mask_of(schemas[s]);
      // Only what z holds inside the schema may be used, and only names new to z are kept. They
      // join z at once, so later schemas in the same pass already see them.
      const name_mask added = close_under(f, z & schema) & schema & ~z;
      if (added != 0) {
        z |= added;
        grew = true;
      }
    }
  }
  return z;
}

namespace {

using name_set = std::vector<bool>;

name_set close_literally(const dependency_list& dependencies, name_set result) {
  // Captured by reference, so names added earlier in a round count for the records after them.
  const auto present = [&result](name_id name) { return result[name]; };
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      const dependency_view record = dependencies[i];
      if (!std::all_of(record.left.begin(), record.left.end(), present)) continue;
      for (const name_id name : record.right) {
        // The chained assignment sets the name's flag and asks for another round.
        if (!result[name]) result[name] = changed = true;
      }
    }
  }
  return result;
}

}  // namespace

bool preserves_by_passes(const schema_list& schemas, const dependency_list& dependencies) {
  std::size_t names = 0;
  const auto widen = [&names](attribute_span list) {
    // The flag vectors need one place more than the highest id in use: ids 0 and 4 give a size of
    // 5. Every list is widened over first, so the unchecked indexing below stays in range.
    for (const name_id name : list) names = std::max<std::size_t>(names, std::size_t{name} + 1);
  };
  for (std::size_t s = 0; s < schemas.size(); ++s) widen(schemas[s]);
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    widen(dependencies[i].left);
    widen(dependencies[i].right);
  }
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    name_set z(names, false);
    for (const name_id name : dependencies[i].left) z[name] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t s = 0; s < schemas.size(); ++s) {
        name_set part(names, false);
        for (const name_id name : schemas[s]) part[name] = z[name];
        const name_set closed = close_literally(dependencies, part);
        // Going through the schema's names alone drops whatever the closure reached outside it.
        for (const name_id name : schemas[s]) {
          if (closed[name] && !z[name]) z[name] = grew = true;
        }
      }
    }
    const auto reached = [&z](name_id name) { return z[name]; };
    if (!std::all_of(dependencies[i].right.begin(), dependencies[i].right.end(), reached)) return false;
  }
  return true;
}

trace_result textbook_trace(const schema_list& schemas, const dependency_list& dependencies, name_mask left,
                            name_mask right) {
  const std::vector<mask_dependency> f = masks_of(dependencies);
  trace_result trace;
  name_mask result = left;
  // If the right side already lies within the left, no pass runs and the trace has no steps.
  trace.reached = (right & ~result) == 0;
  while (!trace.reached) {
    ++trace.passes;
    const name_mask before = result;
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      const name_mask schema = mask_of(schemas[s]);
      const name_mask adds = close_under(f, result & schema) & schema & ~result;
      if (adds == 0) continue;
      result |= adds;
      // Take A->B and B->C with schemas BC, AB, tracing A to C. Pass 1 gets nothing from BC and B
      // from AB; pass 2 gets C from BC and stops there, leaving two steps and two passes.
      trace.steps.push_back({trace.passes, s, adds});
      if ((right & ~result) == 0) {
        trace.reached = true;
        break;
      }
    }
    // A pass that adds nothing ends the trace unreached, but is still counted in the passes.
    if (result == before) break;
  }
  return trace;
}

}  // namespace fdp::reference
