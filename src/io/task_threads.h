// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_TASK_THREADS_H
#define FDPRESERVE_IO_TASK_THREADS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fdp {

// The threads a command may use: the machine's cores, at most
// `max_threads`; FDPRESERVE_THREADS in the environment (a number from 1)
// sets the count instead, for the benchmarks' one-thread column.
[[nodiscard]] std::size_t thread_count();

// Runs the core's tasks (input/task_runner.h) on threads kept for the
// command's run: the caller's own and `threads - 1` more, started once and
// waiting between calls. A call of fewer tasks than threads wakes only as
// many threads as it has tasks beside the caller's, and waits only for
// those that took a part of it: a run makes hundreds of calls, many of a
// few tasks, and every thread woken and waited for costs a round trip
// through the scheduler. A task that throws ends its call with that
// exception, rethrown in the caller, once every task started has ended.
// Where the system refuses a thread, the tasks run on those it gave.
class task_threads {
 public:
  static constexpr std::size_t max_threads = 32;

  explicit task_threads(std::size_t threads);
  task_threads(const task_threads&) = delete;
  task_threads& operator=(const task_threads&) = delete;
  ~task_threads();

  // Runs task(i) for each i below count; one call at a time.
  void run(std::size_t count, const std::function<void(std::size_t)>& task);
  [[nodiscard]] std::size_t threads() const { return workers_.size() + 1; }

 private:
  void serve();
  // Takes the call's tasks one at a time until none is left.
  void work();

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t call_ = 0;     // the calls so far
  std::size_t tickets_ = 0;  // workers the current call still wants
  std::size_t busy_ = 0;     // workers that took a ticket and are not done
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_TASK_THREADS_H
