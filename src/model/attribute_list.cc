#include "model/attribute_list.h"

#include <algorithm>
#include <unordered_set>

namespace fdp {

namespace {

// Up to this many names a linear scan beats building a hash set.
constexpr std::size_t linear_scan_limit = 16;

// Membership in a list that may grow while it is asked: a plain scan for
// short lists, a hash set for long ones.
class membership {
 public:
  explicit membership(attribute_span list) : list_(list.begin(), list.end()) {
    if (list_.size() > linear_scan_limit) set_.insert(list_.begin(), list_.end());
  }

  [[nodiscard]] bool contains(name_id name) const {
    if (list_.size() > linear_scan_limit) return set_.contains(name);
    return std::find(list_.begin(), list_.end(), name) != list_.end();
  }

  // Adds `name`; returns false when it was already there.
  bool insert(name_id name) {
    if (contains(name)) return false;
    list_.push_back(name);
    if (list_.size() > linear_scan_limit) {
      if (set_.empty()) {
        set_.insert(list_.begin(), list_.end());
      } else {
        set_.insert(name);
      }
    }
    return true;
  }

 private:
  attribute_list list_;
  std::unordered_set<name_id> set_;
};

std::uint64_t mix(std::uint64_t x) {
  // splitmix64's finaliser: spreads consecutive ids over all 64 bits.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31U);
}

}  // namespace

bool contains(attribute_span list, name_id name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_subset(attribute_span a, attribute_span b) {
  if (b.size() <= linear_scan_limit || a.size() <= 2) {
    return std::all_of(a.begin(), a.end(), [b](name_id name) { return contains(b, name); });
  }
  const membership in_b(b);
  return std::all_of(a.begin(), a.end(), [&in_b](name_id name) { return in_b.contains(name); });
}

void unite_into(attribute_list& target, attribute_span source) {
  membership in_target(target);
  for (const name_id name : source) {
    if (in_target.insert(name)) target.push_back(name);
  }
}

attribute_list unique_copy(attribute_span source) {
  attribute_list result;
  result.reserve(source.size());
  unite_into(result, source);
  return result;
}

attribute_list intersection(attribute_span a, attribute_span b) {
  const membership in_b(b);
  membership taken(attribute_span{});
  attribute_list result;
  for (const name_id name : a) {
    if (in_b.contains(name) && taken.insert(name)) result.push_back(name);
  }
  return result;
}

attribute_list difference(attribute_span a, attribute_span b) {
  const membership in_b(b);
  attribute_list result;
  for (const name_id name : a) {
    if (!in_b.contains(name)) result.push_back(name);
  }
  return result;
}

bool same_schema(attribute_span x, attribute_span y) { return is_subset(x, y) && is_subset(y, x); }

std::uint64_t set_hash(attribute_span list) {
  std::uint64_t sum = 0;
  for (const name_id name : list) sum += mix(name);
  return mix(sum ^ list.size());
}

}  // namespace fdp
