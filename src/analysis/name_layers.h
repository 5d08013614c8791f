// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_NAME_LAYERS_H
#define FDPRESERVE_ANALYSIS_NAME_LAYERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/closure.h"
#include "model/relational_model.h"

namespace fdp {

// The layers (name_order.h) of the names, below `name_count`, in the graph of
// left-side names to records to right-side names: each name's is what
// layers() gives it on that graph, and no derivation of a name passes a
// name of a larger layer.
//
// A record of one left-side name a is not a node of its own: its edges
// become a's edges to its right-side names, which count two layers (a to
// the record, the record to the name) or, when the record lies on a cycle
// through a (one of its names reaches a), one. On designs of one-name left
// sides that halves the nodes, the walk's depth and its memory.
[[nodiscard]] std::vector<std::uint32_t> name_layers(const dependency_index& index, std::size_t name_count);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_NAME_LAYERS_H
