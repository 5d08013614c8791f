// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_CLI_VERDICT_ON_THREADS_H
#define FDPRESERVE_CLI_VERDICT_ON_THREADS_H

#include <algorithm>
#include <cstddef>

#include "io/task_threads.h"
#include "model/design.h"

namespace fdp {

// Inputs below this many bytes are analysed on one thread: their tests
// take less than the threads cost to start.
inline constexpr std::size_t analysis_threshold = std::size_t{256} * 1024;

// What the run holds while the verdict's workers run, for each input byte
// and at least for each name (the design's lists, the lead engine's
// indexes and scratch: a one-thread run's peak is 1.3 times the input and
// 73 bytes a name on embedded 1,000,000, 2.1 times and 110 on random
// 400,000; on hub-pairs-left 48,000, of short names, 6.2 times the input
// and 110 bytes a name), and what one worker costs beside its engine (its
// thread's stack and memory pool).
inline constexpr std::size_t held_per_input_byte = 2;
inline constexpr std::size_t held_per_name = 112;
inline constexpr std::size_t worker_fixed = std::size_t{512} * 1024;

// A worker engine's scratch (it keeps no memos, see preservation_engine):
// its marks and its two closings' states, 20 bytes a name, and its quiet
// hubs (the workers of random 400,000 measured 15 bytes a name in all);
// its counts of schemas; the shortcuts it has enabled and the records of
// its closings.
[[nodiscard]] inline std::size_t worker_estimate(const design& read) {
  return 24 * read.names.size() + 4 * read.schemas.size() + 6 * read.dependencies.size() + worker_fixed;
}

// The input bytes that justify one more thread for the analysis: a thread
// costs its start and its memory pool.
inline constexpr std::size_t analysis_bytes_a_thread = std::size_t{1} << 20U;

// The threads the analysis of an input of `input_bytes` bytes takes: one
// for a small input, else one for each analysis_bytes_a_thread, two at
// least and `threads` at most.
[[nodiscard]] inline std::size_t analysis_threads(std::size_t input_bytes, std::size_t threads) {
  if (input_bytes < analysis_threshold || threads < 2) return 1;
  return std::min(threads, std::max<std::size_t>(2, input_bytes / analysis_bytes_a_thread));
}

// The workers the verdict's tests may use for `read`, of `input_bytes`
// bytes, on `threads` threads: as many as the memory bound (4 times the
// input and 10 MiB) leaves room for, one at least. The embedding check
// runs in pieces on all of them whatever this says: it holds nothing.
[[nodiscard]] std::size_t analysis_workers(const design& read, std::size_t input_bytes, std::size_t threads);

// The verdict of `read`, its embedding check in pieces on `threads` and its
// tests shared by `workers` (analysis/tests_on_tasks.h); with no threads,
// on this thread alone as before.
[[nodiscard]] bool verdict_on_threads(design&& read, std::size_t workers, task_threads* threads);

}  // namespace fdp

#endif  // FDPRESERVE_CLI_VERDICT_ON_THREADS_H
