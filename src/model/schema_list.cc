#include "model/schema_list.h"

namespace fdp {

bool schema_list::add(attribute_span schema) { return add_unique(unique_copy(schema)); }

bool schema_list::add_unique(attribute_span schema) {
  const auto entry = static_cast<std::uint32_t>(store_.size());
  const auto same = [this, schema](std::uint32_t other) {
    const attribute_span listed = store_[other];
    return listed.size() == schema.size() && same_schema(listed, schema);
  };
  if (index_.find_or_insert(entry, set_hash(schema, key_), same) != no_entry) return false;
  store_.append(schema);
  return true;
}

}  // namespace fdp
