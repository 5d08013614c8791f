// SPDX-License-Identifier: MIT
#include "model/schema_list.h"

namespace fdp {

// Adds a schema by writing it into the store's open list first, then keeping or dropping it after
// one index lookup.
bool schema_list::add(attribute_span schema) { return add_unique(unique_copy(schema)); }

bool schema_list::add_unique(attribute_span schema) {
  for (const name_id name : schema) store_.push(name);
  return close_open();
}

bool schema_list::close_open(std::uint64_t hash) {
  const attribute_span schema = store_.open_list();
  const auto same = [this, schema](std::uint32_t other) {
    const attribute_span listed = store_[other];
    return listed.size() == schema.size() && same_schema(listed, schema);
  };
  const auto hash_of = [this](std::uint32_t other) { return this->hash(store_[other]); };
  if (index_.find_or_insert(hash, same, hash_of) != no_entry) {
    store_.drop_open();
    return false;
  }
  // A miss has already entered this schema in the index, so the list must be closed to keep their
  // numbers in step.
  store_.close_list();
  return true;
}

}  // namespace fdp
