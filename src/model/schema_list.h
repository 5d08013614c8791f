// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_SCHEMA_LIST_H
#define FDPRESERVE_MODEL_SCHEMA_LIST_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/attribute_list.h"
#include "model/entry_index.h"
#include "model/hash.h"
#include "model/list_store.h"

namespace fdp {

// The decomposition: schemas in input order, no two equal as sets.
class schema_list {
 public:
  schema_list() = default;
  explicit schema_list(hash_key key) : key_(key) {}

  // Whether a schema of `names` names still fits (see list_store::fits).
  [[nodiscard]] bool fits(std::size_t names) const { return store_.fits(1, names); }
  // Whether `schemas` more schemas of `names` names in all still fit.
  [[nodiscard]] bool fits(std::size_t schemas, std::size_t names) const { return store_.fits(schemas, names); }

  // Appends the repeat-free form of `schema` unless an equal set is listed
  // already, in which case the earlier one keeps its place and its order.
  // Returns whether it was appended. The caller checks `fits` first.
  bool add(attribute_span schema);
  // The same for a schema that holds no name twice.
  bool add_unique(attribute_span schema);

  // A schema built in place, a name at a time (no name twice), then kept as
  // `add_unique` keeps one, or dropped: the reader's way for long lines.
  void push_open(name_id name) { store_.push(name); }
  [[nodiscard]] attribute_span open_schema() const { return store_.open_list(); }
  bool close_open() { return close_open(hash(open_schema())); }
  // The same when the caller has the open schema's `hash` at hand.
  bool close_open(std::uint64_t hash);
  // Appends `schema` as it is, equal to a listed one or not: for a view of
  // another list whose schemas must keep their numbers. A list filled this
  // way takes no `add` or `close_open` (its index numbers only the schemas
  // those kept).
  void append_as_is(attribute_span schema) { store_.append(schema); }
  // Appends `schema` (repeat-free), which the caller knows to be unlike
  // every listed one (found unique elsewhere, assembled in order), without
  // a lookup. The index is freed; the next add places every schema again.
  void append_new(attribute_span schema) {
    index_.add_unindexed(1);
    store_.append(schema);
  }
  // append_new for schemas appended in parts that may be written at once
  // (see list_store::open_parts): part p appends `schemas[p]` schemas of
  // `names[p]` names in all through its writer (`append`, then
  // `close_list`, for each). The caller checks `fits` first.
  using part = list_store::part;
  [[nodiscard]] std::vector<part> open_parts(std::span<const std::size_t> schemas, std::span<const std::size_t> names) {
    std::size_t added = 0;
    for (const std::size_t count : schemas) added += count;
    index_.add_unindexed(added);
    return store_.open_parts(schemas, names);
  }
  void drop_open() { store_.drop_open(); }
  // Renames the names of every schema by `rename`, dropping those it maps
  // to `no_entry`; each schema keeps its number, so two may become equal.
  // The list then takes no `add` or `close_open`, as with append_as_is.
  template <typename Rename>
  void rename_all(Rename rename) {
    store_.rename_all(rename);
    index_.release();
  }

  // The hash under which `schema` (repeat-free) is indexed, and a request
  // to the memory for the index slot a lookup under `hash` starts at, so
  // that the lookups of several lines can wait for their slots at once.
  [[nodiscard]] std::uint64_t hash(attribute_span schema) const { return set_hash(schema, key_); }
  void prefetch(std::uint64_t hash) const { index_.prefetch(hash); }

  // Makes room for `schemas` schemas of `names` names in all before the
  // first is added, as name_table::reserve does.
  void reserve(std::size_t schemas, std::size_t names) {
    if (size() != 0) return;
    index_.reserve(schemas);
    store_.reserve(schemas, names);
  }

  // Frees the index that finding an equal schema needs, once the list is
  // complete: the analysis never looks a schema up. A later add builds it
  // again.
  void release_index() { index_.release(); }

  // The slots that looking every schema up again reads (see entry_index).
  [[nodiscard]] std::size_t probe_count() const {
    return index_.probe_count([this](std::uint32_t s) { return hash(store_[s]); });
  }

  [[nodiscard]] std::size_t size() const { return store_.size(); }
  [[nodiscard]] bool empty() const { return store_.size() == 0; }
  [[nodiscard]] attribute_span operator[](std::size_t i) const { return store_[i]; }

 private:
  hash_key key_;
  list_store store_;
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_SCHEMA_LIST_H
