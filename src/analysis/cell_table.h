// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_CELL_TABLE_H
#define FDPRESERVE_ANALYSIS_CELL_TABLE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fdp {

// The chase's map from a tableau cell (its row and column in one 64-bit
// key) to its element: open addressing with linear probes in one array,
// kept at most half full. The chase makes and looks up millions of cells,
// and a node-based map spends most of its time in the allocator and in
// cache misses along the node chains.
class cell_table {
 public:
  static constexpr std::uint32_t absent = 0xFFFFFFFFU;

  void reserve(std::size_t cells) {
    std::size_t capacity = 16;
    while (capacity < 2 * cells) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  // The element of `key`, or `absent`.
  [[nodiscard]] std::uint32_t find(std::uint64_t key) const {
    if (slots_.empty()) return absent;
    for (std::size_t at = start(key);; at = (at + 1) & mask()) {
      if (slots_[at].key == key) return slots_[at].value;
      if (slots_[at].key == empty_key) return absent;
    }
  }

  // The slot of `key`'s element, made holding `absent` when the key is new;
  // the second part tells whether it was made. The reference lasts until
  // the next call that makes a slot.
  std::pair<std::uint32_t&, bool> try_emplace(std::uint64_t key) {
    if (2 * (size_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    std::size_t at = start(key);
    while (slots_[at].key != key && slots_[at].key != empty_key) at = (at + 1) & mask();
    const bool made = slots_[at].key == empty_key;
    if (made) {
      slots_[at] = {key, absent};
      ++size_;
    }
    return {slots_[at].value, made};
  }

  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  // No cell has this key: rows and columns stay below 2^32 - 1.
  static constexpr std::uint64_t empty_key = ~std::uint64_t{0};
  struct slot {
    std::uint64_t key = empty_key;
    std::uint32_t value = absent;
  };

  [[nodiscard]] std::size_t mask() const { return slots_.size() - 1; }
  [[nodiscard]] std::size_t start(std::uint64_t key) const {
    // The finalizer of splitmix64: every bit of row and column moves the
    // slot, so the cells of one row or one column spread out.
    std::uint64_t mixed = key;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::size_t>(mixed ^ (mixed >> 31)) & mask();
  }
  void rehash(std::size_t capacity) {
    std::vector<slot> old(capacity);
    old.swap(slots_);
    for (const slot& entry : old) {
      if (entry.key == empty_key) continue;
      std::size_t at = start(entry.key);
      while (slots_[at].key != empty_key) at = (at + 1) & mask();
      slots_[at] = entry;
    }
  }

  std::vector<slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_CELL_TABLE_H
