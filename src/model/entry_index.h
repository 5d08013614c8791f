// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_ENTRY_INDEX_H
#define FDPRESERVE_MODEL_ENTRY_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/prefetch.h"

namespace fdp {

// The number of no entry: no name, schema or dependency has it.
inline constexpr std::uint32_t no_entry = 0xffffffffU;

// A set of entry numbers 0..n-1 of some collection (names, schemas,
// dependencies), hashed by the entries' contents, so that finding an equal
// entry costs one probe instead of a scan of the collection.
//
// Each slot holds 8 bits of the entry's hash beside the entry's number: a
// probe runs along the fragments and fetches an entry only where they
// agree, so a lookup that cannot match touches an entry once in 255 slots,
// and one that succeeds compares contents about once. A slot is 5 bytes,
// the fragment and the number side by side: one cache line holds both (but
// for the slots that straddle two), and a design of millions of short lines
// stays within its memory bound, as 6-byte slots (a 16-bit fragment) did
// not. The table is at most three quarters full.
class entry_index {
 public:
  // Returns an entry among those with hash `hash` for which `same(entry)`
  // holds, or `no_entry`.
  template <typename Same>
  [[nodiscard]] std::uint32_t find(std::uint64_t hash, Same same) const {
    if (slots_.empty()) return no_entry;
    const std::uint8_t fragment = fragment_of(hash);
    const std::size_t mask = slot_count() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint8_t here = fragment_at(at);
      if (here == free) return no_entry;
      if (here == fragment && same(entry_at(at))) return entry_at(at);
    }
  }

  // Asks the memory for the slot where a probe for `hash` starts, so that
  // several lookups can wait for their slots at once.
  void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) fdp::prefetch(slots_.data() + slot_bytes * (hash & (slot_count() - 1)));
  }

  // The first entry along the probe for `hash` whose fragment agrees: the
  // entry a lookup will most likely compare with, or `no_entry`.
  [[nodiscard]] std::uint32_t candidate(std::uint64_t hash) const {
    return find(hash, [](std::uint32_t) { return true; });
  }

  // The slots that finding every entry again reads, in all: about the
  // number of entries when the hashes spread, far more when many share
  // their low bits (a table flooded by chosen inputs shows as a count, not
  // as a time). `hash_of` as for `find_or_insert`.
  template <typename HashOf>
  [[nodiscard]] std::size_t probe_count(HashOf hash_of) const {
    std::size_t total = 0;
    const std::size_t mask = slot_count() - 1;
    for (std::size_t at = 0; at < slot_count(); ++at) {
      if (fragment_at(at) != free) total += ((at - hash_of(entry_at(at))) & mask) + 1;
    }
    return total;
  }

  // Returns the entry for which `same` holds as `find` does; when there is
  // none, adds the next entry number (the count of entries added so far:
  // the collection numbers its entries 0, 1, 2, ... as the index takes
  // them) with hash `hash` and returns `no_entry`, so that one probe
  // sequence serves both. `hash_of(e)` gives the hash of any earlier entry
  // when the table grows.
  template <typename Same, typename HashOf>
  std::uint32_t find_or_insert(std::uint64_t hash, Same same, HashOf hash_of) {
    if ((count_ + 1) * 4 > slot_count() * 3) grow(hash_of);
    const std::uint8_t fragment = fragment_of(hash);
    const std::size_t mask = slot_count() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint8_t here = fragment_at(at);
      if (here == free) {
        place(at, fragment, static_cast<std::uint32_t>(count_));
        ++count_;
        return no_entry;
      }
      if (here == fragment && same(entry_at(at))) return entry_at(at);
    }
  }

  // Makes room for `entries` entries in all before any is added, so that
  // the table never grows (and never reads the entries again) on the way.
  void reserve(std::size_t entries) {
    if (count_ != 0 || !slots_.empty()) return;
    std::size_t size = 64;
    while (entries * 4 > size * 3) size *= 2;
    slots_.assign(slot_bytes * size, free);
    slot_count_ = size;
  }

  // Frees the slots of a collection that is done taking entries (its
  // lookups are over): find and candidate find nothing then, and the next
  // find_or_insert places every entry again first.
  void release() {
    std::vector<std::uint8_t>().swap(slots_);  // `= {}` would keep the capacity
    slot_count_ = 0;
  }
  // Counts `count` more entries, added to the collection without slots (a
  // collection assembled from parts already found unique): the slots are
  // freed, as by release(), and the next find_or_insert places every entry.
  void add_unindexed(std::size_t count) {
    release();
    count_ += count;
  }
  // Whether entries are counted that have no slots since release().
  [[nodiscard]] bool released() const { return slots_.empty() && count_ > 0; }

 private:
  static constexpr std::uint8_t free = 0;
  static constexpr std::size_t slot_bytes = 5;

  // The hash's top bits (the low ones place the entry), never `free`.
  static std::uint8_t fragment_of(std::uint64_t hash) {
    const auto fragment = static_cast<std::uint8_t>(hash >> 56U);
    return fragment == free ? 1 : fragment;
  }

  [[nodiscard]] std::size_t slot_count() const { return slot_count_; }
  [[nodiscard]] std::uint8_t fragment_at(std::size_t at) const { return slots_[slot_bytes * at]; }
  [[nodiscard]] std::uint32_t entry_at(std::size_t at) const {
    std::uint32_t entry = 0;
    std::memcpy(&entry, slots_.data() + slot_bytes * at + 1, sizeof entry);
    return entry;
  }
  void place(std::size_t at, std::uint8_t fragment, std::uint32_t entry) {
    slots_[slot_bytes * at] = fragment;
    std::memcpy(slots_.data() + slot_bytes * at + 1, &entry, sizeof entry);
  }

  // Entries are placed again in their own order, not the slots' order:
  // `hash_of` then reads the collection front to back instead of jumping
  // about it, a cache miss per entry on a collection of millions. The new
  // slot of each entry is asked for `ahead` entries before it is written,
  // so that those misses overlap too.
  template <typename HashOf>
  void grow(HashOf hash_of) {
    // Twice the slots, or after release() as many as the entries need.
    std::size_t size = slots_.empty() ? 64 : slot_count() * 2;
    while ((count_ + 1) * 4 > size * 3) size *= 2;
    // The entries are placed again from their hashes, not from the old
    // slots: those go first, so that the two tables are never held at once.
    std::vector<std::uint8_t>().swap(slots_);
    slots_.assign(slot_bytes * size, free);
    slot_count_ = size;
    const std::size_t mask = size - 1;
    constexpr std::uint32_t ahead = 16;
    std::uint64_t hashes[ahead] = {};
    const auto count = static_cast<std::uint32_t>(count_);
    for (std::uint32_t entry = 0; entry < count && entry < ahead; ++entry) {
      hashes[entry] = hash_of(entry);
      prefetch(hashes[entry]);
    }
    for (std::uint32_t entry = 0; entry < count; ++entry) {
      const std::uint64_t hash = hashes[entry % ahead];
      if (entry + ahead < count) {
        hashes[entry % ahead] = hash_of(entry + ahead);
        prefetch(hashes[entry % ahead]);
      }
      std::size_t at = hash & mask;
      while (fragment_at(at) != free) at = (at + 1) & mask;
      place(at, fragment_of(hash), entry);
    }
  }

  std::vector<std::uint8_t> slots_;  // open addressing, linear probing; slot_bytes a slot
  std::size_t slot_count_ = 0;
  std::size_t count_ = 0;  // entries 0..count_-1 are in the index
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_ENTRY_INDEX_H
