// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_TASK_RUNNER_H
#define FDPRESERVE_INPUT_TASK_RUNNER_H

#include <cstddef>
#include <functional>

namespace fdp {

// Runs `task(i)` for every i below `count`, in any order and possibly at
// once, and returns when all are done. The core hands its independent
// pieces of work to one of these and never starts a thread itself: the
// command runs them on threads, the page and the tests one after another.
// Each task touches only state of its own, or reads state no task writes.
using task_runner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// The runner of one thread: the tasks in order.
inline void run_in_order(std::size_t count, const std::function<void(std::size_t)>& task) {
  for (std::size_t i = 0; i < count; ++i) task(i);
}

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_TASK_RUNNER_H
