// SPDX-License-Identifier: MIT
#include "model/name_table.h"

namespace fdp {

std::optional<name_id> name_table::find(std::string_view name) const {
  if (index_.released()) {
    for (name_id id = 0; id < size(); ++id) {
      if (holds(id, name)) return id;
    }
    return std::nullopt;
  }
  const std::uint32_t found = index_.find(hash(name), [this, name](std::uint32_t id) { return holds(id, name); });
  if (found == no_entry) return std::nullopt;
  return found;
}

name_id name_table::intern(std::string_view name) { return find_or_add(name, hash(name)); }

name_id name_table::find_or_add(std::string_view name, std::uint64_t hash) {
  // Growth may rehash ids from their stored text, so each id the index already counts needs its
  // head and bytes in place.
  const std::uint32_t found = index_.find_or_insert(
      hash, [this, name](std::uint32_t other) { return holds(other, name); },
      [this](std::uint32_t other) { return this->hash(text(other)); });
  if (found != no_entry) return found;
  // The index has counted the new name by now; without this step its ids would run ahead of
  // `heads_`.
  return add(name);
}

name_id name_table::add(std::string_view name) {
  const auto id = static_cast<name_id>(heads_.size());
  // Ids 0, 64, 128 open a new word of marks; id 70 is bit 6 of word 1.
  if (id % 64 == 0) long_marks_.push_back(0);
  if (is_short(name)) {
    heads_.push_back(head_of(packed(name)));
  } else {
    long_marks_.back() |= std::uint64_t{1} << (id % 64);
    // Read before the push below, so the first long name gets number 0 and its end lands in
    // `long_ends_[0]`.
    heads_.push_back(head_of(long_ends_.size()));
    long_bytes_.append(name);
    long_ends_.push_back(long_bytes_.size());
  }
  return id;
}

}  // namespace fdp
