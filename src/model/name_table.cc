#include "model/name_table.h"

namespace fdp {

std::string_view name_table::text(name_id id) const {
  const std::size_t begin = id == 0 ? 0 : ends_[id - 1];
  return std::string_view(bytes_).substr(begin, ends_[id] - begin);
}

std::optional<name_id> name_table::find(std::string_view name) const {
  const std::uint32_t found =
      index_.find(keyed_hash(name, key_), [this, name](std::uint32_t id) { return text(id) == name; });
  if (found == no_entry) return std::nullopt;
  return found;
}

void name_table::prefetch_offsets(std::uint64_t hash) const {
  const std::uint32_t id = index_.candidate(hash);
  if (id != no_entry) ends_.prefetch(id == 0 ? 0 : id - 1);
}

void name_table::prefetch_text(std::uint64_t hash) const {
#if defined(__GNUC__)
  const std::uint32_t id = index_.candidate(hash);
  if (id != no_entry) __builtin_prefetch(bytes_.data() + (id == 0 ? 0 : ends_[id - 1]));
#else
  static_cast<void>(hash);
#endif
}

name_id name_table::intern(std::string_view name) { return intern_hashed(name, keyed_hash(name, key_)); }

name_id name_table::intern_hashed(std::string_view name, std::uint64_t hash) {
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
