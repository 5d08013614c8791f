#include "model/schema_list.h"

#include <stdexcept>

namespace fdp {

bool schema_list::add(attribute_span schema) {
  if (store_.size() >= entry_index::none) throw std::length_error("too many schemas");
  // Appended first so that the repeat-free form is made once, in place.
  store_.append(unique_copy(schema));
  const auto entry = static_cast<std::uint32_t>(store_.size() - 1);
  const attribute_span added = store_[entry];
  const std::uint64_t hash = set_hash(added);
  const auto same = [this, added](std::uint32_t other) {
    const attribute_span listed = store_[other];
    return listed.size() == added.size() && same_schema(listed, added);
  };
  if (index_.find(hash, same) != entry_index::none) {
    store_.pop_back();
    return false;
  }
  index_.insert(entry, hash, [this](std::uint32_t e) { return set_hash(store_[e]); });
  return true;
}

}  // namespace fdp
