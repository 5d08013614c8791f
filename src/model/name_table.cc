#include "model/name_table.h"

namespace fdp {

std::optional<name_id> name_table::find(std::string_view name) const {
  const std::uint32_t found =
      index_.find(keyed_hash(name, key_), [this, name](std::uint32_t id) { return text(id) == name; });
  if (found == no_entry) return std::nullopt;
  return found;
}

name_id name_table::intern(std::string_view name) { return find_or_add(name, keyed_hash(name, key_)); }

name_id name_table::find_or_add(std::string_view name, std::uint64_t hash) {
  const auto id = static_cast<name_id>(ends_.size());
  const std::uint32_t found = index_.find_or_insert(
      hash, [this, name](std::uint32_t other) { return text(other) == name; },
      [this](std::uint32_t other) { return keyed_hash(text(other), key_); });
  if (found != no_entry) return found;
  bytes_.append(name);
  ends_.push_back(bytes_.size());
  return id;
}

}  // namespace fdp
