// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_ATTRIBUTE_LIST_H
#define FDPRESERVE_MODEL_ATTRIBUTE_LIST_H

#include <cstdint>
#include <span>
#include <vector>

#include "model/hash.h"
#include "model/name_table.h"

namespace fdp {

// An ordered list of attribute names that the operations below keep free of
// repeats: a schema, a side of a dependency, any intermediate set. The order
// is the order in which names were first added, and every iteration follows
// it. The only lists that may repeat a name are the raw lists a caller
// hands to unique_copy or to a collection's `add`.
using attribute_list = std::vector<name_id>;
using attribute_span = std::span<const name_id>;

// The set operations. Short lists are scanned; long ones are sorted into a
// copy of 4 bytes a name, so that a line of millions of names costs little
// more than its ids.
[[nodiscard]] bool contains(attribute_span list, name_id name);
[[nodiscard]] bool is_subset(attribute_span a, attribute_span b);
// Appends to `target`, in `source` order, each name of `source` that
// `target` does not hold yet.
void unite_into(attribute_list& target, attribute_span source);
// The first occurrence of each name of `source`, in `source` order.
[[nodiscard]] attribute_list unique_copy(attribute_span source);
// Equal as sets: each a subset of the other.
[[nodiscard]] bool same_schema(attribute_span x, attribute_span y);

// An order-independent hash of a repeat-free list under `key`: equal sets
// hash equal.
[[nodiscard]] std::uint64_t set_hash(attribute_span list, hash_key key);

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_ATTRIBUTE_LIST_H
