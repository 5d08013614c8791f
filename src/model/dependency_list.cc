// SPDX-License-Identifier: MIT
#include "model/dependency_list.h"

#include <algorithm>

namespace fdp {

namespace {

std::uint64_t record_hash(dependency_view record, hash_key key) {
  return set_hash(record.left, key) * 0x9e3779b97f4a7c15ULL + set_hash(record.right, key);
}

}  // namespace

std::uint64_t dependency_list::hash(attribute_span left, attribute_span right) const {
  return record_hash({left, right}, key_);
}

bool dependency_list::add(attribute_span left, attribute_span right) {
  return add_unique(unique_copy(left), unique_copy(right));
}

bool dependency_list::add_unique(attribute_span left, attribute_span right, std::uint64_t hash) {
  const dependency_view added{left, right};
  const auto same = [this, added](std::uint32_t other) { return same_dependency((*this)[other], added); };
  const auto hash_of = [this](std::uint32_t other) { return record_hash((*this)[other], key_); };
  if (index_.find_or_insert(hash, same, hash_of) != no_entry) return false;
  store(left, right);
  return true;
}

void dependency_list::append_as_is(attribute_span left, attribute_span right) {
  index_.add_unindexed(1);
  store(left, right);
}

void dependency_list::store(attribute_span left, attribute_span right) {
  for (const name_id name : left) names_.push(name);
  for (const name_id name : right) names_.push(name);
  names_.close_list();
  if (left.size() < long_left) {
    left_sizes_.push_back(static_cast<std::uint8_t>(left.size()));
  } else {
    left_sizes_.push_back(long_left);
    long_lefts_.push_back({static_cast<std::uint32_t>(size() - 1), static_cast<std::uint32_t>(left.size())});
  }
}

std::size_t dependency_list::long_left_size(std::size_t i) const {
  const auto at = std::lower_bound(long_lefts_.begin(), long_lefts_.end(), i,
                                   [](const long_side& side, std::size_t record) { return side.record < record; });
  return at->size;
}

}  // namespace fdp
