// SPDX-License-Identifier: MIT
#include "model/dependency_list.h"

#include <algorithm>

namespace fdp {

namespace {

// Keeps each dependency as one run of names plus a left length, in step with an index that finds
// equal records. add strips repeats and hands over to add_unique, which asks the index first and
// stores only a new record; append_as_is and open_parts just count theirs and free its slots. A
// record's number is its position throughout, so each path must advance them together.
std::uint64_t record_hash(dependency_view record, hash_key key) {
  // Without the factor, A->B and B->A would hash equal.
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
  // On a miss the index has already numbered this record, so store must append it next.
  if (index_.find_or_insert(hash, same, hash_of) != no_entry) return false;
  store(left, right);
  return true;
}

void dependency_list::append_as_is(attribute_span left, attribute_span right) {
  index_.add_unindexed(1);
  store(left, right);
}

std::vector<dependency_list::part> dependency_list::open_parts(std::span<const std::size_t> records,
                                                               std::span<const std::size_t> names) {
  std::size_t added = 0;
  for (const std::size_t count : records) added += count;
  index_.add_unindexed(added);
  std::vector<list_store::part> lists = names_.open_parts(records, names);
  const std::size_t first = left_sizes_.size();
  left_sizes_.resize_unfilled(first + added);
  std::vector<part> parts(records.size());
  std::size_t record = first;
  // Parts lie back to back: on a list of 10 records, counts 3 and 2 start them at records 10 and
  // 13.
  for (std::size_t p = 0; p < records.size(); ++p) {
    parts[p].names_ = lists[p];
    parts[p].left_sizes_ = left_sizes_.data() + record;
    parts[p].record_ = static_cast<std::uint32_t>(record);
    record += records[p];
  }
  return parts;
}

void dependency_list::close_parts(std::vector<part>& parts) {
  // Going in part order keeps long_lefts_ ascending, as the search in long_left_size needs.
  for (part& p : parts) {
    long_lefts_.insert(long_lefts_.end(), p.long_lefts_.begin(), p.long_lefts_.end());
    p.long_lefts_ = std::vector<long_side>();
  }
}

void dependency_list::store(attribute_span left, attribute_span right) {
  for (const name_id name : left) names_.push(name);
  for (const name_id name : right) names_.push(name);
  names_.close_list();
  // 254 left names fit the byte; 255 put long_left there and the length in long_lefts_.
  if (left.size() < long_left) {
    left_sizes_.push_back(static_cast<std::uint8_t>(left.size()));
  } else {
    left_sizes_.push_back(long_left);
    long_lefts_.push_back({static_cast<std::uint32_t>(size() - 1), static_cast<std::uint32_t>(left.size())});
  }
}

// Call only for a record whose byte is long_left: lower_bound then lands on its entry.
std::size_t dependency_list::long_left_size(std::size_t i) const {
  const auto at = std::lower_bound(long_lefts_.begin(), long_lefts_.end(), i,
                                   [](const long_side& side, std::size_t record) { return side.record < record; });
  return at->size;
}

}  // namespace fdp
