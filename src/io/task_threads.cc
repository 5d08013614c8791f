// SPDX-License-Identifier: MIT
#include "io/task_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace fdp {

std::size_t thread_count() {
  if (const char* asked = std::getenv("FDPRESERVE_THREADS")) {
    char* end = nullptr;
    const unsigned long count = std::strtoul(asked, &end, 10);
    if (end != asked && *end == '\0' && count >= 1) return std::min<std::size_t>(count, task_threads::max_threads);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores, 1, task_threads::max_threads);
}

task_threads::task_threads(std::size_t threads) {
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // the tasks run on the threads there are
    }
  }
}

task_threads::~task_threads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void task_threads::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (workers_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  const std::size_t wanted = std::min(workers_.size(), count - 1);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    tickets_ = wanted;
    busy_ = 0;
    failure_ = nullptr;
    ++call_;
  }
  for (std::size_t i = 0; i < wanted; ++i) started_.notify_one();
  work();
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The tasks are all taken: a worker that has not woken yet has
    // nothing left to do, so its ticket is withdrawn rather than waited for.
    tickets_ = 0;
    finished_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void task_threads::serve() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A worker takes part in a call it has not served while the call
      // wants one more; a call that wants none leaves it waiting for the next.
      started_.wait(lock, [&] { return stopping_ || (call_ != seen && tickets_ > 0); });
      if (stopping_) return;
      seen = call_;
      --tickets_;
      ++busy_;
    }
    work();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) finished_.notify_one();
    }
  }
}

void task_threads::work() {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      (*task_)(i);
    } catch (...) {
      // The other tasks still run: they own state the caller frees.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

}  // namespace fdp
