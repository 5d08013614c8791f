// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_WIDE_DESIGNS_H
#define FDPRESERVE_TESTS_SUPPORT_WIDE_DESIGNS_H

// Random designs whose schemas are wider than any subset enumeration
// reaches, so that they take the analysis's paths for wide schemas. Each
// wide schema holds a private name and most of the shared ones; a chain
// over the shared names needs, at each step, the private name of one
// schema or another, so that the schemas hand the chain to each other a
// name at a time and the same wide schema is closed again and again within
// one test. A shared name left out of a schema, or a missing link, breaks
// the chain now and then.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>

#include "model/relational_model.h"

namespace fdp::testing {

struct wide_shape {
  std::size_t fewest_names;
  std::size_t most_names;
  std::size_t drop_odds;           // one shared name in this many is left out of a schema
  std::size_t most_small_schemas;  // small random schemas besides the wide ones
  std::size_t break_odds;          // one link in this many is left out of the chain
};

// Adds such a design to `schemas` and `dependencies`; `small_schema(names)`
// and `extra_record(names)` add the random extras over `names` names.
template <typename SmallSchema, typename ExtraRecord>
void add_wide_design(std::mt19937& random, const wide_shape& shape, schema_list& schemas, dependency_list& dependencies,
                     SmallSchema small_schema, ExtraRecord extra_record) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t wide_count = pick(2, 3);
  const std::size_t names = pick(shape.fewest_names, shape.most_names);
  attribute_list shared(names - wide_count);
  std::iota(shared.begin(), shared.end(), static_cast<name_id>(wide_count));
  for (std::size_t s = 0; s < wide_count; ++s) {
    attribute_list schema{static_cast<name_id>(s)};
    for (const name_id name : shared) {
      if (schema.size() < 34 || pick(0, shape.drop_odds) != 0) schema.push_back(name);
    }
    std::shuffle(schema.begin(), schema.end(), random);
    schemas.add(schema);
  }
  for (std::size_t s = pick(0, shape.most_small_schemas); s > 0; --s) small_schema(names);
  std::shuffle(shared.begin(), shared.end(), random);
  const std::size_t chain = pick(2, shared.size());
  for (std::size_t i = 0; i + 1 < chain; ++i) {
    if (pick(0, shape.break_odds) == 0) continue;
    const attribute_list left{shared[i], static_cast<name_id>(pick(0, wide_count - 1))};
    dependencies.add(left, attribute_span(shared).subspan(i + 1, 1));
  }
  attribute_list goal_left(wide_count);
  std::iota(goal_left.begin(), goal_left.end(), name_id{0});
  goal_left.push_back(shared[0]);
  dependencies.add(goal_left, attribute_span(shared).subspan(chain - 1, 1));
  for (std::size_t d = pick(0, 6); d > 0; --d) extra_record(names);
}

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_WIDE_DESIGNS_H
