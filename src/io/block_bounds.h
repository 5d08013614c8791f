// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_BLOCK_BOUNDS_H
#define FDPRESERVE_IO_BLOCK_BOUNDS_H

// When the commands read an input held in memory in blocks on threads
// (input/block_reading.h), and when they read it as a stream instead:
// fdpreserve (cli/run_in_blocks) and fdpreserve-explain decide alike.

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "input/block_reading.h"

namespace fdp {

// The inputs read in blocks on several threads: at least this many bytes
// (below it the threads cost more than they save; fdpreserve's bound is
// higher, see blocks_from) and below the core's block_reading_limit.
inline constexpr std::size_t blocks_threshold = std::size_t{256} * 1024;

// fdpreserve reads an input of fewer bytes than this as a stream, on any
// number of threads: below it the blocks' fixed costs (the whole input
// read and scanned before the first name, the merges' tables, 512 KiB a
// thread, the threads waiting for one another at every step) cost more
// than the blocks save, and the stream holds half the memory. Fastest of 7
// alternating runs on 15 busy cores, in blocks against the stream: chain
// 80,000 (2.3 MB) 89 ms at 18.3 MiB against 68 at 10.4, broken 80,000 80
// against 77 (medians 105 and 88), random 100,000 (4.4 MB) 137 against
// 151 (medians 169 and 164); wide and zigzag, of long schema lines, read
// whole and planned only to be read again as a stream (181 against 155
// ms, 72 against 59).
inline constexpr std::size_t stream_below = std::size_t{8} << 20U;

// The bytes from which fdpreserve reads a regular input in blocks:
// stream_below, or FDPRESERVE_BLOCKS_FROM's count of bytes where it is set
// (blocks_threshold at least), so that the tests can hold the reading in
// blocks of small inputs to the stream's and the benchmarks measure it.
[[nodiscard]] inline std::size_t blocks_from() {
  if (const char* asked = std::getenv("FDPRESERVE_BLOCKS_FROM")) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(asked, &end, 10);
    if (end != asked && *end == '\0') return std::max<std::size_t>(blocks_threshold, bytes);
  }
  return stream_below;
}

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
// below it, chain and broken 80,000 0.75 MiB since the merges keep each
// entry's hash): the input, some 21 bytes for each name the schemas' lines
// can hold (each piece's names, their merge, the schemas twice; less
// where names repeat), some 90 for each dependency line (its record in a
// piece and merged, their indexes, the names only a dependency holds) and
// the memory of the threads and of the run, for sections cut into
// `blocks` blocks each, a thread reading each. It is an estimate, not a
// bound: a design unlike those measured may hold more.
[[nodiscard]] inline std::size_t block_memory_estimate(const block_plan& plan, std::size_t bytes, std::size_t blocks) {
  return bytes + 21 * plan.schema_names + 90 * plan.dependency_lines + thread_memory * blocks + blocks_base_memory;
}
// The bound allows 4 times the input and this.
inline constexpr std::size_t memory_slack = std::size_t{10} << 20U;

// The blocks a section of an input of `bytes` bytes is cut into, `threads`
// at most (one a thread): all of them where block_memory_estimate keeps
// within the bound, else 0 (read as a stream), but for an input of
// fewer_blocks_least_bytes or more whose estimate passes the bound by
// fewer_blocks_reach at most: there the most blocks, two at least, whose
// estimate leaves fewer_blocks_margin of the bound.
//
// The fitted estimate lies 1 MiB or more above every peak measured, so
// such an input keeps within the bound even where fewer blocks give back
// nothing: embedded 400,000 (estimate 94.9 MiB, bound 94.0) peaked at
// 91.4 MiB on 15 blocks and 92.0 to 93.0 on 11, and is not cut so. Where
// the schemas share their names they give back more than the 512 KiB a
// block that the estimate charges (a name is kept once in each piece that
// holds it), and more than it charges there too, where each entry keeps
// its hash: random 400,000 (estimate 85.7, bound 85.4) took 84.0 MiB on
// 15 blocks, 75 on 10, 74 on 8, all on 15 threads, before the hashes were
// kept, and 88.5, 82.7 and 80.0 with them; the peaks of one count vary by
// 2 MiB from run to run (up to 85.1 on 12 and 83.7 on 8 in eight runs, 80.0
// on 6), hence a margin of 4 MiB, which leaves random 6 blocks. Below
// fewer_blocks_least_bytes the second plan and the merges cost what the
// blocks save (skip 80,000, 2.8 MB: 68 ms on 4 blocks against 56 as a
// stream; embedded 100,000, 4.9 MB, the same either way).
inline constexpr std::size_t fewer_blocks_reach = std::size_t{512} << 10U;
inline constexpr std::size_t fewer_blocks_margin = std::size_t{4} << 20U;
inline constexpr std::size_t fewer_blocks_least_bytes = std::size_t{8} << 20U;
[[nodiscard]] inline std::size_t blocks_within_bound(const block_plan& plan, std::size_t bytes, std::size_t threads) {
  const std::size_t bound = 4 * bytes + memory_slack;
  const std::size_t all = block_memory_estimate(plan, bytes, threads);
  if (all <= bound) return threads;
  if (bytes < fewer_blocks_least_bytes || all > bound + fewer_blocks_reach) return 0;
  for (std::size_t blocks = threads; blocks-- > 2;) {
    if (block_memory_estimate(plan, bytes, blocks) + fewer_blocks_margin <= bound) return blocks;
  }
  return 0;
}

// Whether the plan's design is read in blocks, and on how many: not where
// the schemas' lines are long (the blocks' merge holds some 50 bytes a name
// beside the input, more than the bound leaves where nearly every byte
// belongs to a new name, and a line is not cut anyway), else as
// blocks_within_bound says; 0: the reading as a stream holds less.
[[nodiscard]] inline std::size_t blocks_to_read(const block_plan& plan, std::size_t bytes, std::size_t threads) {
  const std::size_t schema_lines = plan.found > 0 ? plan.empty_number[0] - 1 : plan.total_lines;
  const std::size_t schema_bytes = plan.found > 0 ? plan.empty_begin[0] : bytes;
  if (schema_bytes > long_schema_lines * schema_lines) return 0;
  return blocks_within_bound(plan, bytes, threads);
}

// Whether the plan's design is read in blocks, one a thread, as planned.
[[nodiscard]] inline bool reads_in_blocks(const block_plan& plan, std::size_t bytes, std::size_t threads) {
  return blocks_to_read(plan, bytes, threads) == threads;
}

}  // namespace fdp

#endif  // FDPRESERVE_IO_BLOCK_BOUNDS_H
