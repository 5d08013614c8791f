#ifndef FDPRESERVE_MODEL_NAME_TABLE_H
#define FDPRESERVE_MODEL_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/entry_index.h"
#include "model/hash.h"
#include "model/offset_list.h"

namespace fdp {

// Dense number of an interned attribute name: 0, 1, 2, ... in order of
// first appearance.
using name_id = std::uint32_t;

// Every distinct attribute name of a run, stored once. Names are byte
// strings compared byte for byte; the empty name is a name like any other.
// The bytes of all names live back to back in one buffer and the hash index
// holds only ids and hash fragments, so a name costs its bytes plus about
// 14 bytes however often it occurs in the input.
class name_table {
 public:
  // The most names a table holds: ids stay below `no_entry`.
  static constexpr std::size_t max_names = no_entry - 1;

  name_table() = default;
  explicit name_table(hash_key key) : key_(key) {}

  // Returns the id of `name`, adding it when it is new. The caller keeps
  // the table below `max_names` (see `full`).
  name_id intern(std::string_view name);

  // Interning many names at once: `hash` computes what `intern_hashed`
  // takes, and between the two, `prefetch_slot`, `prefetch_offsets` and
  // `prefetch_text`, called in that order over all the names, ask the
  // memory for what each lookup will read: the slot, the stored name's
  // offsets, its bytes. The cache misses of a line's names then overlap
  // instead of following one another. Each stage reads what the one before
  // asked for.
  [[nodiscard]] std::uint64_t hash(std::string_view name) const { return keyed_hash(name, key_); }
  void prefetch_slot(std::uint64_t hash) const { index_.prefetch(hash); }
  void prefetch_offsets(std::uint64_t hash) const;
  void prefetch_text(std::uint64_t hash) const;
  name_id intern_hashed(std::string_view name, std::uint64_t hash);

  // Returns the id of `name` when it has been interned.
  [[nodiscard]] std::optional<name_id> find(std::string_view name) const;

  [[nodiscard]] std::string_view text(name_id id) const;
  [[nodiscard]] std::size_t size() const { return ends_.size(); }
  [[nodiscard]] bool full() const { return size() >= max_names; }

 private:
  hash_key key_;
  std::string bytes_;
  offset_list ends_;  // ends_[id]: end of the name's bytes
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_NAME_TABLE_H
