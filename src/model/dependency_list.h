#ifndef FDPRESERVE_MODEL_DEPENDENCY_LIST_H
#define FDPRESERVE_MODEL_DEPENDENCY_LIST_H

#include <cstddef>

#include "model/dependency.h"
#include "model/list_store.h"

namespace fdp {

// The dependencies in input order, no two `same_dependency`.
class dependency_list {
 public:
  // Appends left -> right, each side made repeat-free, unless an equal
  // record is listed already. Returns whether it was appended.
  bool add(attribute_span left, attribute_span right);
  bool add(dependency_view record) { return add(record.left, record.right); }

  [[nodiscard]] std::size_t size() const { return sides_.size() / 2; }
  [[nodiscard]] bool empty() const { return sides_.size() == 0; }
  [[nodiscard]] dependency_view operator[](std::size_t i) const {
    return {sides_[2 * i], sides_[2 * i + 1]};
  }

 private:
  list_store sides_;  // left of record i at 2i, right at 2i + 1
  entry_index index_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_DEPENDENCY_LIST_H
