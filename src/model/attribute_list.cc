// SPDX-License-Identifier: MIT
#include "model/attribute_list.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace fdp {

namespace {

// Up to this many names a linear scan beats sorting a copy.
constexpr std::size_t linear_scan_limit = 16;

// Membership in a fixed list: a scan for a short list, a binary search in a
// sorted copy for a long one.
class membership {
 public:
  explicit membership(attribute_span list) : list_(list) {
    if (list.size() > linear_scan_limit) {
      sorted_.assign(list.begin(), list.end());
      std::sort(sorted_.begin(), sorted_.end());
    }
  }

  [[nodiscard]] bool contains(name_id name) const {
    if (list_.size() <= linear_scan_limit) return std::find(list_.begin(), list_.end(), name) != list_.end();
    return std::binary_search(sorted_.begin(), sorted_.end(), name);
  }

 private:
  attribute_span list_;
  attribute_list sorted_;
};

}  // namespace

bool contains(attribute_span list, name_id name) { return std::find(list.begin(), list.end(), name) != list.end(); }

bool is_subset(attribute_span a, attribute_span b) {
  if (b.size() <= linear_scan_limit || a.size() <= 2) {
    return std::all_of(a.begin(), a.end(), [b](name_id name) { return contains(b, name); });
  }
  const membership in_b(b);
  return std::all_of(a.begin(), a.end(), [&in_b](name_id name) { return in_b.contains(name); });
}

void unite_into(attribute_list& target, attribute_span source) {
  if (target.size() + source.size() <= linear_scan_limit) {
    for (const name_id name : source) {
      if (!contains(target, name)) target.push_back(name);
    }
    return;
  }
  // The names of `source` that `target` lacks, each with its position, sorted
  // by name and then position: the first of each run of equal names is the
  // one to append, and sorting by position again restores `source` order.
  const membership in_target(target);
  std::vector<std::pair<name_id, std::size_t>> fresh;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (!in_target.contains(source[i])) fresh.emplace_back(source[i], i);
  }
  std::sort(fresh.begin(), fresh.end());
  fresh.erase(std::unique(fresh.begin(), fresh.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
              fresh.end());
  std::sort(fresh.begin(), fresh.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
  target.reserve(target.size() + fresh.size());
  for (const auto& [name, position] : fresh) target.push_back(name);
}

attribute_list unique_copy(attribute_span source) {
  attribute_list result;
  unite_into(result, source);
  return result;
}

bool same_schema(attribute_span x, attribute_span y) { return is_subset(x, y) && is_subset(y, x); }

std::uint64_t set_hash(attribute_span list, hash_key key) {
  std::uint64_t sum = 0;
  for (const name_id name : list) sum += keyed_mix(name, key);
  return keyed_mix(sum ^ list.size(), key);
}

}  // namespace fdp
