#ifndef FDPRESERVE_MODEL_ENTRY_INDEX_H
#define FDPRESERVE_MODEL_ENTRY_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdp {

// The number of no entry: no name, schema or dependency has it.
inline constexpr std::uint32_t no_entry = 0xffffffffU;

// A set of entry numbers 0..n-1 of some collection (names, schemas,
// dependencies), hashed by the entries' contents, so that finding an equal
// entry costs one probe instead of a scan of the collection.
//
// Beside each slot's entry number, in an array of its own, lie 16 bits of
// the entry's hash: a probe runs along the fragments and fetches an entry
// only where they agree, so a lookup that cannot match touches no entry,
// and one that succeeds compares contents about once. A slot takes 6 bytes,
// not the 8 of a fragment and a number side by side, which keeps a design
// of millions of names within its memory bound; the table is at most three
// quarters full.
class entry_index {
 public:
  // Returns an entry among those with hash `hash` for which `same(entry)`
  // holds, or `no_entry`.
  template <typename Same>
  [[nodiscard]] std::uint32_t find(std::uint64_t hash, Same same) const {
    if (fragments_.empty()) return no_entry;
    const std::uint16_t fragment = fragment_of(hash);
    const std::size_t mask = fragments_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      if (fragments_[at] == free) return no_entry;
      if (fragments_[at] == fragment && same(entries_[at])) return entries_[at];
    }
  }

  // Asks the memory for the fragment and the entry where a probe for `hash`
  // starts, so that several lookups can wait for their slots at once.
  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    if (fragments_.empty()) return;
    const std::size_t at = hash & (fragments_.size() - 1);
    __builtin_prefetch(fragments_.data() + at);
    __builtin_prefetch(entries_.data() + at);
#else
    static_cast<void>(hash);
#endif
  }

  // The first entry along the probe for `hash` whose fragment agrees: the
  // entry a lookup will most likely compare with, or `no_entry`.
  [[nodiscard]] std::uint32_t candidate(std::uint64_t hash) const {
    if (fragments_.empty()) return no_entry;
    const std::uint16_t fragment = fragment_of(hash);
    const std::size_t mask = fragments_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      if (fragments_[at] == free) return no_entry;
      if (fragments_[at] == fragment) return entries_[at];
    }
  }

  // Returns the entry for which `same` holds as `find` does; when there is
  // none, adds the next entry number (the count of entries added so far:
  // the collection numbers its entries 0, 1, 2, ... as the index takes
  // them) with hash `hash` and returns `no_entry`, so that one probe
  // sequence serves both. `hash_of(e)` gives the hash of any earlier entry
  // when the table grows.
  template <typename Same, typename HashOf>
  std::uint32_t find_or_insert(std::uint64_t hash, Same same, HashOf hash_of) {
    if ((count_ + 1) * 4 > fragments_.size() * 3) grow(hash_of);
    const std::uint16_t fragment = fragment_of(hash);
    const std::size_t mask = fragments_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      if (fragments_[at] == free) {
        fragments_[at] = fragment;
        entries_[at] = static_cast<std::uint32_t>(count_);
        ++count_;
        return no_entry;
      }
      if (fragments_[at] == fragment && same(entries_[at])) return entries_[at];
    }
  }

 private:
  static constexpr std::uint16_t free = 0;

  // The hash's top bits (the low ones place the entry), never `free`.
  static std::uint16_t fragment_of(std::uint64_t hash) {
    const auto fragment = static_cast<std::uint16_t>(hash >> 48U);
    return fragment == free ? 1 : fragment;
  }

  // Entries are placed again in their own order, not the slots' order:
  // `hash_of` then reads the collection front to back instead of jumping
  // about it, a cache miss per entry on a collection of millions.
  template <typename HashOf>
  void grow(HashOf hash_of) {
    const std::size_t size = fragments_.empty() ? 64 : fragments_.size() * 2;
    fragments_.assign(size, free);
    entries_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t entry = 0; entry < count_; ++entry) {
      const std::uint64_t hash = hash_of(entry);
      std::size_t at = hash & mask;
      while (fragments_[at] != free) at = (at + 1) & mask;
      fragments_[at] = fragment_of(hash);
      entries_[at] = entry;
    }
  }

  std::vector<std::uint16_t> fragments_;  // open addressing, linear probing
  std::vector<std::uint32_t> entries_;    // the entry of each used slot
  std::size_t count_ = 0;  // entries 0..count_-1 are in the index
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_ENTRY_INDEX_H
