#ifndef FDPRESERVE_MODEL_NAME_TABLE_H
#define FDPRESERVE_MODEL_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/offset_list.h"

namespace fdp {

// Dense number of an interned attribute name: 0, 1, 2, ... in order of
// first appearance.
using name_id = std::uint32_t;

// Every distinct attribute name of a run, stored once. Names are byte
// strings compared byte for byte; the empty name is a name like any other.
// The bytes of all names live back to back in one buffer and the hash index
// holds only ids, so a name costs its bytes plus about 12 bytes however
// often it occurs in the input.
class name_table {
 public:
  // Returns the id of `name`, adding it when it is new.
  name_id intern(std::string_view name);

  // Returns the id of `name` when it has been interned.
  [[nodiscard]] std::optional<name_id> find(std::string_view name) const;

  [[nodiscard]] std::string_view text(name_id id) const;
  [[nodiscard]] std::size_t size() const { return ends_.size(); }

 private:
  [[nodiscard]] std::size_t slot_of(std::string_view name, std::size_t hash) const;
  void grow();

  std::string bytes_;
  offset_list ends_;                   // ends_[id]: end of the name's bytes
  std::vector<std::uint32_t> slots_;   // open addressing: 0 = free, else id + 1
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_NAME_TABLE_H
