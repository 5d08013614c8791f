#ifndef FDPRESERVE_ANALYSIS_NAME_INDEX_H
#define FDPRESERVE_ANALYSIS_NAME_INDEX_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/attribute_list.h"

namespace fdp {

// For each name, the numbers of the entries (schemas, dependencies) whose
// list holds it, ascending. All ranges live in one array, built by a
// counting sort without a second array: count, sum up to the end of each
// name's range, then place the entries from the last to the first, moving
// each end down to its range's beginning.
class name_index {
 public:
  // `list_of(e)` is the list of entry e, for e below `entries`; every name
  // in it is below `name_count`. The collections keep their entries and
  // their names in all below 2^32 - 1 (list_store::fits), so 32 bits count
  // them.
  template <typename ListOf>
  name_index(std::size_t entries, std::size_t name_count, ListOf list_of) : begin_(name_count + 1, 0) {
    std::size_t total = 0;
    for (std::size_t e = 0; e < entries; ++e) {
      for (const name_id name : list_of(e)) ++begin_[name];
      total += list_of(e).size();
    }
    for (std::size_t n = 1; n <= name_count; ++n) begin_[n] += begin_[n - 1];
    entries_.resize(total);
    for (std::size_t e = entries; e-- > 0;) {
      for (const name_id name : list_of(e)) entries_[--begin_[name]] = static_cast<std::uint32_t>(e);
    }
  }

  [[nodiscard]] std::span<const std::uint32_t> of(name_id name) const {
    return std::span<const std::uint32_t>(entries_).subspan(begin_[name], begin_[name + 1] - begin_[name]);
  }
  [[nodiscard]] std::size_t name_count() const { return begin_.size() - 1; }

 private:
  std::vector<std::uint32_t> begin_;    // begin_[n]..begin_[n + 1]: entries of name n
  std::vector<std::uint32_t> entries_;  // ascending for each name
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_NAME_INDEX_H
