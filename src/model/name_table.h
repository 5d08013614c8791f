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

  // Interning many names at once, in stages, each called over all the
  // names before the next, so that the cache misses of many lookups overlap
  // instead of following one another: `hash` computes the name's hash and
  // `prefetch_slot` asks the memory for its index slot; `candidate` reads
  // the slot for the id a lookup will most likely find and asks for that
  // name's offsets; `prefetch_text` asks for its bytes; `intern_hashed`
  // then compares with the candidate first and probes only when it is not
  // the name. Each stage reads what the one before asked for.
  [[nodiscard]] std::uint64_t hash(std::string_view name) const { return keyed_hash(name, key_); }
  void prefetch_slot(std::uint64_t hash) const { index_.prefetch(hash); }
  [[nodiscard]] name_id candidate(std::uint64_t hash) const {
    const std::uint32_t id = index_.candidate(hash);
    if (id != no_entry) ends_.prefetch(id == 0 ? 0 : id - 1);
    return id;
  }
  void prefetch_text(name_id candidate) const {
#if defined(__GNUC__)
    if (candidate != no_entry) __builtin_prefetch(bytes_.data() + (candidate == 0 ? 0 : ends_[candidate - 1]));
#else
    static_cast<void>(candidate);
#endif
  }
  name_id intern_hashed(std::string_view name, std::uint64_t hash, name_id candidate = no_entry) {
    // Names are stored once, so a candidate with these bytes is the name.
    if (candidate != no_entry && candidate < size() && text(candidate) == name) return candidate;
    return find_or_add(name, hash);
  }

  // Returns the id of `name` when it has been interned.
  [[nodiscard]] std::optional<name_id> find(std::string_view name) const;

  [[nodiscard]] std::string_view text(name_id id) const {
    const std::size_t begin = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(bytes_).substr(begin, ends_[id] - begin);
  }
  [[nodiscard]] std::size_t size() const { return ends_.size(); }
  // The slots that looking every name up again reads (see entry_index).
  [[nodiscard]] std::size_t probe_count() const {
    return index_.probe_count([this](std::uint32_t id) { return keyed_hash(text(id), key_); });
  }
  [[nodiscard]] bool full() const { return size() >= max_names; }

 private:
  name_id find_or_add(std::string_view name, std::uint64_t hash);

  hash_key key_;
  std::string bytes_;
  offset_list ends_;  // ends_[id]: end of the name's bytes
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_NAME_TABLE_H
