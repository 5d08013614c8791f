#ifndef FDPRESERVE_MODEL_SCHEMA_LIST_H
#define FDPRESERVE_MODEL_SCHEMA_LIST_H

#include <cstddef>

#include "model/attribute_list.h"
#include "model/list_store.h"

namespace fdp {

// The decomposition: schemas in input order, no two equal as sets.
class schema_list {
 public:
  // Appends the repeat-free form of `schema` unless an equal set is listed
  // already, in which case the earlier one keeps its place and its order.
  // Returns whether it was appended.
  bool add(attribute_span schema);

  [[nodiscard]] std::size_t size() const { return store_.size(); }
  [[nodiscard]] bool empty() const { return store_.size() == 0; }
  [[nodiscard]] attribute_span operator[](std::size_t i) const { return store_[i]; }
  // The number of names over all schemas, counted per schema.
  [[nodiscard]] std::size_t total_names() const { return store_.total_names(); }

 private:
  list_store store_;
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_SCHEMA_LIST_H
