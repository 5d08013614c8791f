// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_BLOCK_BOUNDS_H
#define FDPRESERVE_IO_BLOCK_BOUNDS_H

// When the commands read an input held in memory in blocks on threads
// (input/block_reading.h), and when they read it as a stream instead:
// fdpreserve (cli/run_in_blocks) and fdpreserve-explain decide alike.

#include <cstddef>

#include "input/block_reading.h"

namespace fdp {

// The inputs read in blocks on several threads: at least this many bytes
// (below it the threads cost more than they save) and below the core's
// block_reading_limit.
inline constexpr std::size_t blocks_threshold = std::size_t{256} * 1024;

// The input bytes that justify one more thread.
inline constexpr std::size_t bytes_a_thread = std::size_t{512} * 1024;

// Schemas whose lines are this long on average are read as a stream.
inline constexpr std::size_t long_schema_lines = 1024;

// Each thread's stack and what its memory pool keeps, and what every run
// of reading in blocks holds besides its tables.
inline constexpr std::size_t thread_memory = std::size_t{512} << 10U;
inline constexpr std::size_t blocks_base_memory = std::size_t{4} << 20U;

// What reading in blocks holds at most, as measured on the benchmarks'
// designs (peak resident memory against the input's counts, the largest
// of several runs of each of 20 designs of 2 to 56 MB at least 1 MiB
// below it): the input, some 21 bytes for each name the schemas' lines
// can hold (each piece's names, their merge, the schemas twice; less
// where names repeat), some 90 for each dependency line (its record in a
// piece and merged, their indexes, the names only a dependency holds) and
// the memory of the threads and of the run. It is an estimate, not a
// bound: a design unlike those measured may hold more.
[[nodiscard]] inline std::size_t block_memory_estimate(const block_plan& plan, std::size_t bytes, std::size_t threads) {
  return bytes + 21 * plan.schema_names + 90 * plan.dependency_lines + thread_memory * threads + blocks_base_memory;
}
// The bound allows 4 times the input and this.
inline constexpr std::size_t memory_slack = std::size_t{10} << 20U;

// Whether the plan's design is read in blocks: not where the schemas'
// lines are long (the blocks' merge holds some 50 bytes a name beside the
// input, more than the bound leaves where nearly every byte belongs to a
// new name, and a line is not cut anyway), nor where the blocks' tables
// would pass the memory bound; the reading as a stream holds less.
[[nodiscard]] inline bool reads_in_blocks(const block_plan& plan, std::size_t bytes, std::size_t threads) {
  const std::size_t schema_lines = plan.found > 0 ? plan.empty_number[0] - 1 : plan.total_lines;
  const std::size_t schema_bytes = plan.found > 0 ? plan.empty_begin[0] : bytes;
  return schema_bytes <= long_schema_lines * schema_lines &&
         block_memory_estimate(plan, bytes, threads) <= 4 * bytes + memory_slack;
}

}  // namespace fdp

#endif  // FDPRESERVE_IO_BLOCK_BOUNDS_H
