// SPDX-License-Identifier: MIT
#include "analysis/schema_repair.h"

#include <cstddef>
#include <cstdint>

#include "analysis/explanation.h"
#include "analysis/lossless_join.h"
#include "analysis/preservation.h"

namespace fdp {

namespace {

schema_list with_added(const schema_list& schemas, const std::vector<attribute_list>& added) {
  schema_list all = schemas;
  for (const attribute_list& schema : added) {
    if (!schema.empty()) all.add(schema);
  }
  return all;
}

bool preserving_with(const schema_list& schemas, const std::vector<attribute_list>& added,
                     const dependency_list& dependencies) {
  return preserves_dependencies(with_added(schemas, added), dependencies);
}

// The schemas that make every lost record embedded: one per left side,
// holding it and the right sides of the lost records that share it.
std::vector<attribute_list> embedding_schemas(const schema_list& schemas, const dependency_list& dependencies) {
  std::vector<attribute_list> added;
  std::vector<attribute_list> lefts;
  dependency_explainer explainer(schemas, dependencies);
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    if (explainer.explain(r).status != dependency_status::lost) continue;
    const dependency_view record = dependencies[r];
    std::size_t k = 0;
    while (k < lefts.size() && !same_schema(lefts[k], record.left)) ++k;
    if (k == lefts.size()) {
      lefts.emplace_back(record.left.begin(), record.left.end());
      added.push_back(lefts.back());
    }
    unite_into(added[k], record.right);
  }
  return added;
}

// A minimal schema whose addition makes the join lossless: a key of the
// union when the chase confirms it, else the union cut down name by name
// as long as the chase stays lossless.
attribute_list lossless_key(const schema_list& schemas, const dependency_list& dependencies) {
  const auto makes_lossless = [&](const attribute_list& schema) {
    return chase_lossless(with_added(schemas, {schema}), dependencies).lossless;
  };
  attribute_list key = union_key(schemas, dependencies);
  if (!key.empty() && makes_lossless(key)) return key;
  attribute_list all;
  for (std::size_t s = 0; s < schemas.size(); ++s) unite_into(all, schemas[s]);
  for (std::size_t i = all.size(); i-- > 0;) {
    attribute_list fewer = all;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (!fewer.empty() && makes_lossless(fewer)) all = std::move(fewer);
  }
  return all;
}

}  // namespace

repair_answer propose_repair(const schema_list& schemas, const dependency_list& dependencies) {
  repair_answer answer;
  if (!preserves_dependencies(schemas, dependencies)) {
    std::vector<attribute_list> added = embedding_schemas(schemas, dependencies);
    // Each lost record is embedded in one of them, so they preserve; the
    // test says so before anything is left out.
    if (preserving_with(schemas, added, dependencies)) {
      // Leaving out a schema or a name only ever loses more (the test is
      // monotone in the schemas' names), so what one pass keeps stays
      // needed: no schema, and no name, can be left out at the end.
      for (std::size_t i = added.size(); i-- > 0;) {
        std::vector<attribute_list> fewer = added;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        if (preserving_with(schemas, fewer, dependencies)) added = std::move(fewer);
      }
      for (attribute_list& schema : added) {
        for (std::size_t i = 0; i < schema.size() && schema.size() > 1;) {
          const name_id left_out = schema[i];
          schema.erase(schema.begin() + static_cast<std::ptrdiff_t>(i));
          if (preserving_with(schemas, added, dependencies)) continue;
          schema.insert(schema.begin() + static_cast<std::ptrdiff_t>(i), left_out);
          ++i;
        }
      }
      answer.added = std::move(added);
    }
  }
  const schema_list repaired = with_added(schemas, answer.added);
  answer.preserving = preserves_dependencies(repaired, dependencies);
  answer.lossless = chase_lossless(repaired, dependencies).lossless;
  if (!answer.lossless) answer.key = lossless_key(repaired, dependencies);
  return answer;
}

}  // namespace fdp
