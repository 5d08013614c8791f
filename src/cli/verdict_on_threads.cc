// SPDX-License-Identifier: MIT
#include "cli/verdict_on_threads.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "analysis/preservation.h"
#include "analysis/tests_on_tasks.h"
#include "input/task_runner.h"
#include "io/memory_setup.h"

namespace fdp {

std::size_t analysis_workers(const design& read, std::size_t input_bytes, std::size_t threads) {
  const std::size_t bound = 4 * input_bytes + (std::size_t{10} << 20U);
  const std::size_t held = std::max(held_per_input_byte * input_bytes, held_per_name * read.names.size());
  if (threads < 2 || held >= bound) return 1;
  return std::clamp<std::size_t>((bound - held) / worker_estimate(read), 1, threads);
}

bool verdict_on_threads(design&& read, std::size_t workers, task_threads* threads) {
  if (threads == nullptr || threads->threads() < 2) return preserves_dependencies(std::move(read));
  // Each worker's scratch is freed in its thread's memory pool when its
  // share ends: handed back to the system before the lead takes its own
  // memory for the records handed back, so that the two never add up.
  const task_runner run = [threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads->run(count, task);
    return_free_memory();
  };
  test_tasks how;
  how.runner = &run;
  how.workers = workers;
  how.pieces = threads->threads();
  return preserves_dependencies(std::move(read), how);
}

}  // namespace fdp
