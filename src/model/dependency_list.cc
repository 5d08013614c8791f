#include "model/dependency_list.h"

#include <stdexcept>

namespace fdp {

namespace {

std::uint64_t record_hash(dependency_view record) {
  return set_hash(record.left) * 0x9e3779b97f4a7c15ULL + set_hash(record.right);
}

}  // namespace

bool dependency_list::add(attribute_span left, attribute_span right) {
  if (size() >= entry_index::none) throw std::length_error("too many dependencies");
  sides_.append(unique_copy(left));
  sides_.append(unique_copy(right));
  const auto entry = static_cast<std::uint32_t>(size() - 1);
  const dependency_view added = (*this)[entry];
  const std::uint64_t hash = record_hash(added);
  const auto same = [this, added](std::uint32_t other) { return same_dependency((*this)[other], added); };
  if (index_.find(hash, same) != entry_index::none) {
    sides_.pop_back();
    sides_.pop_back();
    return false;
  }
  index_.insert(entry, hash, [this](std::uint32_t e) { return record_hash((*this)[e]); });
  return true;
}

}  // namespace fdp
