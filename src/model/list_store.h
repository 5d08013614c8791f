#ifndef FDPRESERVE_MODEL_LIST_STORE_H
#define FDPRESERVE_MODEL_LIST_STORE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/attribute_list.h"
#include "model/offset_list.h"

namespace fdp {

// Many attribute lists stored back to back in one array: a list costs its
// names plus one 4-byte offset, so millions of short schemas stay compact.
class list_store {
 public:
  void append(attribute_span list) {
    ids_.insert(ids_.end(), list.begin(), list.end());
    ends_.push_back(ids_.size());
  }
  void pop_back() {
    ends_.pop_back();
    ids_.resize(ends_.empty() ? 0 : ends_.back());
  }
  [[nodiscard]] attribute_span operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return attribute_span(ids_).subspan(begin, ends_[i] - begin);
  }
  [[nodiscard]] std::size_t size() const { return ends_.size(); }
  [[nodiscard]] std::size_t total_names() const { return ids_.size(); }

 private:
  std::vector<name_id> ids_;
  offset_list ends_;
};

// A set of entry numbers 0..n-1 of some collection, hashed by a canonical
// form of the entries, so that finding an equal entry costs one probe
// instead of a scan of the collection. The hashes are not stored: they are
// recomputed from the entries when the table grows.
class entry_index {
 public:
  // Returns the number of an entry for which `same(entry)` holds among those
  // with hash `hash`, or `none`.
  template <typename Same>
  [[nodiscard]] std::uint32_t find(std::uint64_t hash, Same same) const {
    if (slots_.empty()) return none;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == 0) return none;
      if (same(entry - 1)) return entry - 1;
    }
  }

  // Adds entry `entry` with hash `hash`; `hash_of(e)` gives the hash of any
  // earlier entry when the table grows.
  template <typename HashOf>
  void insert(std::uint32_t entry, std::uint64_t hash, HashOf hash_of) {
    if ((count_ + 1) * 2 > slots_.size()) grow(hash_of);
    place(entry, hash);
    ++count_;
  }

  static constexpr std::uint32_t none = 0xffffffffU;

 private:
  void place(std::uint32_t entry, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry + 1;
  }

  template <typename HashOf>
  void grow(HashOf hash_of) {
    const std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (const std::uint32_t entry : old) {
      if (entry != 0) place(entry - 1, hash_of(entry - 1));
    }
  }

  std::vector<std::uint32_t> slots_;  // 0 = free, else entry + 1
  std::size_t count_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_LIST_STORE_H
