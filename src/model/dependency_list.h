// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_DEPENDENCY_LIST_H
#define FDPRESERVE_MODEL_DEPENDENCY_LIST_H

#include <cstddef>
#include <cstdint>

#include "model/dependency.h"
#include "model/entry_index.h"
#include "model/hash.h"
#include "model/list_store.h"

namespace fdp {

// The dependencies in input order, no two `same_dependency`.
class dependency_list {
 public:
  dependency_list() = default;
  explicit dependency_list(hash_key key) : key_(key) {}

  // Whether a record of `names` names over both sides still fits (see
  // list_store::fits).
  [[nodiscard]] bool fits(std::size_t names) const { return sides_.fits(2, names); }

  // Appends left -> right, each side made repeat-free, unless an equal
  // record is listed already. Returns whether it was appended. The caller
  // checks `fits` first.
  bool add(attribute_span left, attribute_span right);
  // The same for sides that hold no name twice, as the reader makes them.
  bool add_unique(attribute_span left, attribute_span right) { return add_unique(left, right, hash(left, right)); }
  // The same when the caller has the record's `hash` at hand.
  bool add_unique(attribute_span left, attribute_span right, std::uint64_t hash);

  // The hash under which left -> right (sides repeat-free) is indexed, and
  // a request to the memory for the index slot a lookup under `hash`
  // starts at, as schema_list has them.
  [[nodiscard]] std::uint64_t hash(attribute_span left, attribute_span right) const;
  void prefetch(std::uint64_t hash) const { index_.prefetch(hash); }

  // Frees the index that finding an equal record needs, as
  // schema_list::release_index does.
  void release_index() { index_.release(); }
  // Renames the names of every record by `rename`, one to one (two records
  // stay apart); the list then takes no more records.
  template <typename Rename>
  void rename_all(Rename rename) {
    sides_.rename_all(rename);
    index_.release();
  }

  [[nodiscard]] std::size_t size() const { return sides_.size() / 2; }
  [[nodiscard]] bool empty() const { return sides_.size() == 0; }
  [[nodiscard]] dependency_view operator[](std::size_t i) const { return {sides_[2 * i], sides_[2 * i + 1]}; }

 private:
  hash_key key_;
  list_store sides_;  // left of record i at 2i, right at 2i + 1
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DEPENDENCY_LIST_H
