// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_PREFETCH_H
#define FDPRESERVE_MODEL_PREFETCH_H

namespace fdp {

// Asks the memory for the cache line at `address` ahead of a read that
// would otherwise wait for it, so that the misses of several lookups
// overlap. A hint only: it reads nothing, and a compiler without the
// builtin leaves it out.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#endif
}

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_PREFETCH_H
