// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_RANDOM_KEY_H
#define FDPRESERVE_IO_RANDOM_KEY_H

#include "model/hash.h"

namespace fdp {

// A hash key from the system's random source, fresh for every run, so that
// no input prepared in advance can make the tables' probes collide. Where
// the source cannot be read, the fixed default key serves: the run is still
// correct, only no longer shielded.
[[nodiscard]] hash_key random_hash_key();

}  // namespace fdp

#endif  // FDPRESERVE_IO_RANDOM_KEY_H
