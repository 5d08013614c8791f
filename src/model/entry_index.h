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
// Each slot holds a 32-bit fragment of the entry's hash beside its number:
// a probe compares fragments first and fetches an entry only when they
// agree, so a lookup that cannot match touches only the table, and one that
// succeeds compares contents about once. The fragment also places the entry,
// so the table grows without hashing any entry again.
class entry_index {
 public:
  // Returns an entry among those with hash `hash` for which `same(entry)`
  // holds, or `no_entry`.
  template <typename Same>
  [[nodiscard]] std::uint32_t find(std::uint64_t hash, Same same) const {
    if (slots_.empty()) return no_entry;
    const std::uint32_t fragment = fragment_of(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = fragment & mask;; at = (at + 1) & mask) {
      const slot& probe = slots_[at];
      if (probe.entry == 0) return no_entry;
      if (probe.fragment == fragment && same(probe.entry - 1)) return probe.entry - 1;
    }
  }

  // Asks the memory for the slot where a probe for `hash` starts, so that
  // several lookups can wait for their slots at once.
  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    if (!slots_.empty()) __builtin_prefetch(&slots_[fragment_of(hash) & (slots_.size() - 1)]);
#else
    static_cast<void>(hash);
#endif
  }

  // The first entry along the probe for `hash` whose fragment agrees: the
  // entry a lookup will most likely compare with, or `no_entry`.
  [[nodiscard]] std::uint32_t candidate(std::uint64_t hash) const {
    if (slots_.empty()) return no_entry;
    const std::uint32_t fragment = fragment_of(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = fragment & mask;; at = (at + 1) & mask) {
      const slot& probe = slots_[at];
      if (probe.entry == 0) return no_entry;
      if (probe.fragment == fragment) return probe.entry - 1;
    }
  }

  // Returns the entry for which `same` holds as `find` does; when there is
  // none, adds `entry` with hash `hash` and returns `no_entry`. One probe
  // sequence serves both.
  template <typename Same>
  std::uint32_t find_or_insert(std::uint32_t entry, std::uint64_t hash, Same same) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const std::uint32_t fragment = fragment_of(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = fragment & mask;; at = (at + 1) & mask) {
      slot& probe = slots_[at];
      if (probe.entry == 0) {
        probe = {entry + 1, fragment};
        ++count_;
        return no_entry;
      }
      if (probe.fragment == fragment && same(probe.entry - 1)) return probe.entry - 1;
    }
  }

 private:
  struct slot {
    std::uint32_t entry;  // 0 = free, else the entry's number + 1
    std::uint32_t fragment;
  };

  static std::uint32_t fragment_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32U)); }

  void grow() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, slot{0, 0});
    const std::size_t mask = slots_.size() - 1;
    for (const slot& moved : old) {
      if (moved.entry == 0) continue;
      std::size_t at = moved.fragment & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = moved;
    }
  }

  std::vector<slot> slots_;  // open addressing, linear probing, at most three quarters full
  std::size_t count_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_ENTRY_INDEX_H
