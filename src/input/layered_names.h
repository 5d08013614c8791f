// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_LAYERED_NAMES_H
#define FDPRESERVE_INPUT_LAYERED_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/entry_index.h"
#include "model/hash.h"
#include "model/name_table.h"

namespace fdp {

// Names known already, looked up and never added to: the names merged
// from the schemas' blocks, which the blocks of dependencies read against
// at once. Only reads, so several readers may share one.
class name_lookup {
 public:
  name_lookup() = default;
  name_lookup(const name_lookup&) = delete;
  name_lookup& operator=(const name_lookup&) = delete;
  virtual ~name_lookup() = default;
  // The id of `name` (of hash `hash` under the run's key), or `no_entry`;
  // `candidate`, from candidate(hash) or `no_entry`, is tried first.
  [[nodiscard]] virtual name_id find(std::string_view name, std::uint64_t hash, std::uint32_t candidate) const = 0;
  // Asks the memory for what finding a name of hash `hash` reads first.
  virtual void prefetch(std::uint64_t hash) const = 0;
  // Reads what prefetch asked for: the entry a lookup of hash `hash` will
  // most likely compare with (`no_entry` where there is none), whose
  // fields the memory is asked for in turn, so that the lookup itself
  // waits for nothing.
  [[nodiscard]] virtual std::uint32_t candidate(std::uint64_t hash) const = 0;
  // The known names have ids 0 to size() - 1.
  [[nodiscard]] virtual std::size_t size() const = 0;
};

// A name table over known names: a name among them keeps its id; any
// other is interned in a table of its own and numbered after them, in
// order of first appearance. The line grammar interns into it as into a
// name_table (the same stages, see name_table).
class layered_names {
 public:
  layered_names(const name_lookup& known, hash_key key) : known_(&known), known_size_(known.size()), added_(key) {}

  [[nodiscard]] std::uint64_t hash(std::string_view name) const { return added_.hash(name); }
  void prefetch_slot(std::uint64_t hash) const { known_->prefetch(hash); }
  // The candidate is the known names' (see name_lookup::candidate), not
  // an id: only intern_hashed reads it.
  [[nodiscard]] name_id candidate(std::uint64_t hash) const { return known_->candidate(hash); }
  static void prefetch_text(name_id /*candidate*/) {}
  name_id intern_hashed(std::string_view name, std::uint64_t hash, name_id candidate) {
    const name_id known = known_->find(name, hash, candidate);
    if (known != no_entry) return known;
    return static_cast<name_id>(known_size_ + added_.intern_hashed(name, hash));
  }
  [[nodiscard]] bool full() const { return added_.full(); }
  [[nodiscard]] std::size_t size() const { return known_size_ + added_.size(); }

  // The names not known before, by their ids less size of the known ones.
  [[nodiscard]] const name_table& added() const { return added_; }
  [[nodiscard]] std::size_t known_size() const { return known_size_; }
  void release_added() { added_ = name_table(); }

 private:
  const name_lookup* known_;
  std::size_t known_size_;
  name_table added_;
};

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_LAYERED_NAMES_H
