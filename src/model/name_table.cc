#include "model/name_table.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace fdp {

namespace {

std::size_t hash_bytes(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::string_view name_table::text(name_id id) const {
  const std::size_t begin = id == 0 ? 0 : ends_[id - 1];
  return std::string_view(bytes_).substr(begin, ends_[id] - begin);
}

// Linear probing over a power-of-two table: returns the slot that holds
// `name`, or the free slot where it belongs.
std::size_t name_table::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == 0 || text(entry - 1) == name) return slot;
  }
}

void name_table::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  for (const std::uint32_t entry : old) {
    if (entry != 0) slots_[slot_of(text(entry - 1), hash_bytes(text(entry - 1)))] = entry;
  }
}

std::optional<name_id> name_table::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t entry = slots_[slot_of(name, hash_bytes(name))];
  if (entry == 0) return std::nullopt;
  return entry - 1;
}

name_id name_table::intern(std::string_view name) {
  // Keep the load factor at or below one half.
  if ((ends_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t slot = slot_of(name, hash_bytes(name));
  if (slots_[slot] != 0) return slots_[slot] - 1;
  if (ends_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::length_error("too many distinct attribute names");
  }
  const auto id = static_cast<name_id>(ends_.size());
  bytes_.append(name);
  ends_.push_back(bytes_.size());
  slots_[slot] = id + 1;
  return id;
}

}  // namespace fdp
