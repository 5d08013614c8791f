// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_WIDE_SCHEMAS_H
#define FDPRESERVE_ANALYSIS_WIDE_SCHEMAS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdp {

// Numbers the wide schemas among all schemas 0, 1, 2, ... in list order,
// so that what only wide schemas keep lies in an array of their own
// instead of a word for every schema: a bit a schema and a word for every
// 64 of them, and a number found by one count of bits.
class wide_schemas {
 public:
  wide_schemas() = default;
  // `wide(s)` says whether schema s, below `count`, is wide.
  template <typename IsWide>
  wide_schemas(std::size_t count, IsWide wide) : bits_((count + 63) / 64, 0), before_(bits_.size(), 0) {
    std::uint32_t seen = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if (s % 64 == 0) before_[s / 64] = seen;
      if (wide(s)) {
        bits_[s / 64] |= std::uint64_t{1} << (s % 64);
        ++seen;
      }
    }
    count_ = seen;
  }

  // How many schemas are wide.
  [[nodiscard]] std::size_t size() const { return count_; }
  // The number of wide schema `schema`: how many wide schemas come before it.
  [[nodiscard]] std::uint32_t number(std::uint32_t schema) const {
    const std::uint64_t below = bits_[schema / 64] & ((std::uint64_t{1} << (schema % 64)) - 1);
    return before_[schema / 64] + static_cast<std::uint32_t>(std::popcount(below));
  }

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> before_;  // the wide schemas before each word's first
  std::uint32_t count_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_WIDE_SCHEMAS_H
