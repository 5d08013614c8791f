// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_DEPENDENCY_LIST_H
#define FDPRESERVE_MODEL_DEPENDENCY_LIST_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/dependency.h"
#include "model/entry_index.h"
#include "model/flat_array.h"
#include "model/hash.h"
#include "model/list_store.h"

namespace fdp {

// The dependencies in input order, no two `same_dependency`.
class dependency_list {
  // A left side of this many names or more has its length kept apart (see
  // left_sizes_).
  static constexpr std::uint8_t long_left = 0xff;
  struct long_side {
    std::uint32_t record;
    std::uint32_t size;
  };

 public:
  dependency_list() = default;
  explicit dependency_list(hash_key key) : key_(key) {}

  // Whether a record of `names` names over both sides still fits (see
  // list_store::fits).
  [[nodiscard]] bool fits(std::size_t names) const { return names_.fits(1, names); }
  // Whether `records` more records of `names` names in all still fit.
  [[nodiscard]] bool fits(std::size_t records, std::size_t names) const { return names_.fits(records, names); }

  // Appends left -> right, each side made repeat-free, unless an equal
  // record is listed already. Returns whether it was appended. The caller
  // checks `fits` first.
  bool add(attribute_span left, attribute_span right);
  // The same for sides that hold no name twice, as the reader makes them.
  bool add_unique(attribute_span left, attribute_span right) { return add_unique(left, right, hash(left, right)); }
  // The same when the caller has the record's `hash` at hand.
  bool add_unique(attribute_span left, attribute_span right, std::uint64_t hash);

  // Appends left -> right as it is (sides repeat-free), without a lookup:
  // for records the caller found unique elsewhere, assembled in order. The
  // index is freed; the next add places every record in it again.
  void append_as_is(attribute_span left, attribute_span right);

  // append_as_is for records appended in parts that may be written at
  // once: part p appends `records[p]` records of `names[p]` names over both
  // sides through the writer open_parts gives it, after the parts before
  // it; close_parts then takes the parts' long left sides. The caller
  // checks `fits` first, and reads the list only after close_parts.
  class part {
   public:
    void append(attribute_span left, attribute_span right) {
      names_.append(left);
      names_.append(right);
      names_.close_list();
      if (left.size() < long_left) {
        *left_sizes_++ = static_cast<std::uint8_t>(left.size());
      } else {
        *left_sizes_++ = long_left;
        long_lefts_.push_back({record_, static_cast<std::uint32_t>(left.size())});
      }
      ++record_;
    }

   private:
    friend class dependency_list;
    list_store::part names_;
    std::uint8_t* left_sizes_ = nullptr;
    std::uint32_t record_ = 0;  // the number of the next record
    std::vector<long_side> long_lefts_;
  };
  [[nodiscard]] std::vector<part> open_parts(std::span<const std::size_t> records, std::span<const std::size_t> names);
  void close_parts(std::vector<part>& parts);

  // The hash under which left -> right (sides repeat-free) is indexed, and
  // a request to the memory for the index slot a lookup under `hash`
  // starts at, as schema_list has them.
  [[nodiscard]] std::uint64_t hash(attribute_span left, attribute_span right) const;
  void prefetch(std::uint64_t hash) const { index_.prefetch(hash); }

  // Makes room for `records` records of `names` names in all, as
  // schema_list::reserve does.
  void reserve(std::size_t records, std::size_t names) {
    if (size() != 0) return;
    index_.reserve(records);
    names_.reserve(records, names);
    left_sizes_.reserve(records);
  }

  // Frees the index that finding an equal record needs, as
  // schema_list::release_index does.
  void release_index() { index_.release(); }
  // Renames the names of every record by `rename`, one to one (two records
  // stay apart); the list then takes no more records.
  template <typename Rename>
  void rename_all(Rename rename) {
    names_.rename_all(rename);
    index_.release();
  }

  [[nodiscard]] std::size_t size() const { return names_.size(); }
  [[nodiscard]] bool empty() const { return names_.size() == 0; }
  [[nodiscard]] dependency_view operator[](std::size_t i) const {
    const attribute_span both = names_[i];
    const std::size_t left = left_size(i);
    return {{both.data(), left}, {both.data() + left, both.size() - left}};
  }

 private:
  // A record is one list, its left names followed by its right names, and
  // the length of its left side in a byte: 5 bytes a record besides its
  // names, where a list a side took 8. Left sides of `long_left` names or
  // more are rare; their lengths are kept apart, by record.
  [[nodiscard]] std::size_t left_size(std::size_t i) const {
    const std::uint8_t size = left_sizes_[i];
    return size != long_left ? size : long_left_size(i);
  }
  [[nodiscard]] std::size_t long_left_size(std::size_t i) const;
  void store(attribute_span left, attribute_span right);

  hash_key key_;
  list_store names_;                     // record i: its left names, then its right names
  flat_array<std::uint8_t> left_sizes_;  // [i]: left side length of record i, or long_left
  std::vector<long_side> long_lefts_;    // ascending by record
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DEPENDENCY_LIST_H
