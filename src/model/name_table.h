// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_NAME_TABLE_H
#define FDPRESERVE_MODEL_NAME_TABLE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/entry_index.h"
#include "model/flat_array.h"
#include "model/hash.h"
#include "model/offset_list.h"
#include "model/prefetch.h"

namespace fdp {

// Dense number of an interned attribute name: 0, 1, 2, ... in order of
// first appearance.
using name_id = std::uint32_t;

// Every distinct attribute name of a run, stored once. Names are byte
// strings compared byte for byte; the empty name is a name like any other.
//
// Each name has an 8-byte head, by id. A short name (at most 8 bytes, the
// last of them not NUL) is its own head: its bytes, padded with NULs, so
// its length is where the padding begins. Any other name is long: its head
// holds its number among the long names, whose bytes lie back to back in
// one buffer. A lookup of a short name is then two fetches, its index slot
// and its head, compared as one word; a long name takes a third, its bytes.
// The hash index holds only ids and hash fragments, so a short name costs
// 16 to 24 bytes however often it occurs in the input, and a long one its
// bytes plus 20 to 28.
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
  // name's head; `prefetch_text` asks for a long name's bytes;
  // `intern_hashed` then compares with the candidate first and probes only
  // when it is not the name. Each stage reads what the one before asked for.
  [[nodiscard]] std::uint64_t hash(std::string_view name) const { return keyed_hash(name, key_); }
  void prefetch_slot(std::uint64_t hash) const { index_.prefetch(hash); }
  [[nodiscard]] name_id candidate(std::uint64_t hash) const {
    const std::uint32_t id = index_.candidate(hash);
    if (id != no_entry) fdp::prefetch(heads_.data() + id);
    return id;
  }
  // Asks for the bytes of name `id` (any id below `size()`, or `no_entry`).
  void prefetch_text(name_id id) const {
    if (id == no_entry || id >= size()) return;
    if (!is_long(id)) {
      fdp::prefetch(heads_.data() + id);
      return;
    }
    const std::size_t k = long_number(id);
    fdp::prefetch(long_bytes_.data() + (k == 0 ? 0 : long_ends_[k - 1]));
  }
  name_id intern_hashed(std::string_view name, std::uint64_t hash, name_id candidate = no_entry) {
    // Names are stored once, so a candidate with these bytes is the name.
    if (candidate != no_entry && candidate < size() && holds(candidate, name)) return candidate;
    return find_or_add(name, hash);
  }

  // Appends `name`, which the caller knows the table does not hold (names
  // found unique elsewhere, assembled in order): the next id, without a
  // lookup. The index is freed as by release_index.
  name_id append_new(std::string_view name) {
    index_.add_unindexed(1);
    return add(name);
  }

  // A word that tells name `id` from other names without their bytes: a
  // short name's head. Two names of different words differ; two names of
  // the word `long_word` (a long name, or eight bytes 0xff) are compared
  // by their bytes.
  static constexpr std::uint64_t long_word = ~std::uint64_t{0};
  [[nodiscard]] std::uint64_t short_word(name_id id) const { return is_long(id) ? long_word : word(heads_[id]); }
  // The same for a name given by its bytes.
  [[nodiscard]] static std::uint64_t short_word(std::string_view name) {
    return is_short(name) ? packed(name) : long_word;
  }

  // Returns the id of `name` when it has been interned.
  [[nodiscard]] std::optional<name_id> find(std::string_view name) const;

  // Makes room for `names` names before the first is added, so that a
  // reader that knows its input's size about finds them without growing
  // the index (and hashing every name again) on the way.
  void reserve(std::size_t names) {
    if (size() != 0) return;
    index_.reserve(names);
    heads_.reserve(names);
    long_marks_.reserve(names / 64 + 1);
  }

  // Frees the index once the names are all read and hardly looked up any
  // more: `find` then compares name after name, and the next `intern`
  // builds the index again.
  void release_index() { index_.release(); }

  [[nodiscard]] std::string_view text(name_id id) const {
    const head& bytes = heads_[id];
    if (!is_long(id)) return {bytes.data(), short_length(bytes)};
    const std::size_t k = long_number(id);
    const std::size_t begin = k == 0 ? 0 : long_ends_[k - 1];
    return std::string_view(long_bytes_).substr(begin, long_ends_[k] - begin);
  }
  [[nodiscard]] std::size_t size() const { return heads_.size(); }
  // The slots that looking every name up again reads (see entry_index).
  [[nodiscard]] std::size_t probe_count() const {
    return index_.probe_count([this](std::uint32_t id) { return hash(text(id)); });
  }
  [[nodiscard]] bool full() const { return size() >= max_names; }

 private:
  using head = std::array<char, 8>;
  static constexpr std::size_t short_limit = 8;

  static bool is_short(std::string_view name) {
    return name.size() <= short_limit && (name.empty() || name.back() != '\0');
  }
  // The bytes of a head as one word, and back (the head's bytes in memory
  // order, whatever the machine's byte order).
  static std::uint64_t word(const head& bytes) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w;
  }
  static head head_of(std::uint64_t w) {
    head bytes{};
    std::memcpy(bytes.data(), &w, sizeof w);
    return bytes;
  }
  // The number among the long names of long name `id`.
  [[nodiscard]] std::size_t long_number(name_id id) const { return static_cast<std::size_t>(word(heads_[id])); }
  // A short name's bytes as its head holds them, as one word.
  static std::uint64_t packed(std::string_view name) {
    const std::size_t n = name.size();
    if constexpr (std::endian::native == std::endian::little) {
      // Two overlapping loads instead of a copy of n bytes.
      const char* p = name.data();
      if (n >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return low | (std::uint64_t{high} << (8 * (n - 4)));
      }
      if (n == 0) return 0;
      const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
      return byte(0) | byte(n / 2) | byte(n - 1);
    } else {
      head bytes{};
      std::copy(name.begin(), name.end(), bytes.begin());
      return word(bytes);
    }
  }
  static std::size_t short_length(const head& bytes) {
    const std::uint64_t w = word(bytes);
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>((std::bit_width(w) + 7) / 8);
    } else {
      return w == 0 ? 0 : short_limit - static_cast<std::size_t>(std::countr_zero(w)) / 8;
    }
  }
  [[nodiscard]] bool is_long(name_id id) const { return ((long_marks_[id / 64] >> (id % 64)) & 1U) != 0; }
  // Whether name `id` is `name`.
  [[nodiscard]] bool holds(name_id id, std::string_view name) const {
    if (is_short(name)) return !is_long(id) && word(heads_[id]) == packed(name);
    return is_long(id) && text(id) == name;
  }

  name_id find_or_add(std::string_view name, std::uint64_t hash);
  // Stores `name` under the next id; the index has counted it already.
  name_id add(std::string_view name);

  hash_key key_;
  flat_array<head> heads_;                // by id
  flat_array<std::uint64_t> long_marks_;  // bit id: name id is long
  std::string long_bytes_;                // the long names' bytes, back to back
  offset_list long_ends_;                 // long_ends_[k]: end of long name k's bytes
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_NAME_TABLE_H
