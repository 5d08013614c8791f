// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_MARKED_NUMBERING_H
#define FDPRESERVE_ANALYSIS_MARKED_NUMBERING_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdp {

// Numbers the marked entries of a list 0, 1, 2, ... in list order (the
// wide schemas among the schemas, the records that stay nodes of the
// layers' graph), so that what only they keep lies in an array of their
// own instead of a word for every entry: a bit an entry and a word for
// every 64 of them, and a number found by one count of bits.
class marked_numbering {
 public:
  marked_numbering() = default;
  // `marked(e)` says whether entry e, below `count`, is marked.
  template <typename IsMarked>
  marked_numbering(std::size_t count, IsMarked marked) : bits_((count + 63) / 64, 0), before_(bits_.size(), 0) {
    std::uint32_t seen = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if (s % 64 == 0) before_[s / 64] = seen;
      if (marked(s)) {
        bits_[s / 64] |= std::uint64_t{1} << (s % 64);
        ++seen;
      }
    }
    count_ = seen;
  }

  // How many entries are marked.
  [[nodiscard]] std::size_t size() const { return count_; }
  // The number of marked entry `entry`: how many marked ones come before it.
  [[nodiscard]] std::uint32_t number(std::uint32_t entry) const {
    const std::uint64_t below = bits_[entry / 64] & ((std::uint64_t{1} << (entry % 64)) - 1);
    return before_[entry / 64] + static_cast<std::uint32_t>(std::popcount(below));
  }

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> before_;  // the marked entries before each word's first
  std::uint32_t count_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_MARKED_NUMBERING_H
