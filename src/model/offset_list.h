// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_OFFSET_LIST_H
#define FDPRESERVE_MODEL_OFFSET_LIST_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/flat_array.h"

namespace fdp {

// A non-decreasing sequence of offsets (the ends of entries stored back to
// back) in 4 bytes each instead of 8. Only the low 32 bits are kept per
// entry; the indexes at which the offsets pass a multiple of 2^32 are kept
// apart, so storage of any size works and costs nothing extra below 4 GiB.
class offset_list {
 public:
  // `offset` is at least the last one pushed.
  void push_back(std::size_t offset) {
    while ((static_cast<std::uint64_t>(offset) >> 32U) > steps_.size()) steps_.push_back(low_.size());
    low_.push_back(static_cast<std::uint32_t>(offset));
  }
  void reserve(std::size_t count) { low_.reserve(count); }
  void pop_back() {
    low_.pop_back();
    while (!steps_.empty() && steps_.back() >= low_.size()) steps_.pop_back();
  }
  [[nodiscard]] std::size_t operator[](std::size_t i) const {
    if (steps_.empty()) return low_[i];
    // The high part is the number of steps taken at or before entry i.
    const auto high = static_cast<std::uint64_t>(std::upper_bound(steps_.begin(), steps_.end(), i) - steps_.begin());
    return static_cast<std::size_t>((high << 32U) | low_[i]);
  }
  // `count` offsets more, left for the caller to write at the returned
  // array, each below 2^32 and none below the last one before them. Only
  // while every offset lies below 2^32.
  [[nodiscard]] std::uint32_t* append_unfilled(std::size_t count) {
    const std::size_t size = low_.size();
    low_.resize_unfilled(size + count);
    return low_.data() + size;
  }
  // Where entry i begins and ends: offset i - 1 (0 for the first) and
  // offset i. Below 4 GiB, which is almost always, two loads beside each
  // other and no search: the collections read an entry this way millions of
  // times a run.
  struct bounds {
    std::size_t begin;
    std::size_t end;
  };
  [[nodiscard]] bounds range(std::size_t i) const {
    if (steps_.empty()) return {i == 0 ? 0 : std::size_t{low_[i - 1]}, low_[i]};
    return {i == 0 ? 0 : (*this)[i - 1], (*this)[i]};
  }
  [[nodiscard]] std::size_t back() const { return (*this)[low_.size() - 1]; }
  [[nodiscard]] std::size_t size() const { return low_.size(); }
  [[nodiscard]] bool empty() const { return low_.empty(); }

 private:
  flat_array<std::uint32_t> low_;
  std::vector<std::size_t> steps_;  // steps_[k]: the first entry at or past (k + 1) * 2^32
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_OFFSET_LIST_H
