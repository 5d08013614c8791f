// SPDX-License-Identifier: MIT
// The threads that run the core's tasks: every task of a call runs once,
// whatever the call's size against the threads (a call of fewer tasks
// wakes only some of them, and the next call must still reach every
// thread), calls follow one another with no task of one running in the
// next, and a task that throws ends its call with that exception.
#include "io/task_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fdp {
namespace {

TEST(task_threads, every_task_of_every_call_runs_once) {
  std::mt19937 random(20261221);
  for (const std::size_t threads : {1U, 2U, 3U, 8U, 15U}) {
    task_threads pool(threads);
    std::size_t call = 0;
    for (int round = 0; round < 400; ++round) {
      // Sizes around the thread count, where the tickets change.
      const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 2 * threads + 3)(random);
      std::vector<std::atomic<int>> ran(count);
      std::atomic<std::size_t> wrong_call{0};
      const std::size_t this_call = ++call;
      std::atomic<std::size_t> current{this_call};
      pool.run(count, [&](std::size_t i) {
        ran[i].fetch_add(1);
        if (current.load() != this_call) wrong_call.fetch_add(1);
      });
      current.store(0);  // a task of this call still running after run() returned would see it
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(ran[i].load(), 1) << threads << " threads, task " << i;
      ASSERT_EQ(wrong_call.load(), 0U);
    }
  }
}

TEST(task_threads, a_call_uses_as_many_threads_as_it_has_tasks) {
  // Each task waits, for a while, until all `count` run at once: a call
  // that woke fewer threads than its tasks (up to the pool's) runs some of
  // them one after another, and fewer are ever seen at once.
  constexpr std::size_t threads = 6;
  task_threads pool(threads);
  for (int round = 0; round < 20; ++round) {
    for (std::size_t count = 2; count <= threads; ++count) {
      std::atomic<std::size_t> arrived{0};
      std::atomic<std::size_t> running{0};
      std::atomic<std::size_t> most{0};
      pool.run(count, [&](std::size_t) {
        const std::size_t now = running.fetch_add(1) + 1;
        arrived.fetch_add(1);
        std::size_t seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (arrived.load() < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        running.fetch_sub(1);
      });
      ASSERT_EQ(most.load(), count) << "round " << round;
    }
  }
}

TEST(task_threads, a_task_that_throws_ends_its_call_with_that_exception) {
  task_threads pool(4);
  for (const std::size_t count : {1U, 2U, 3U, 9U}) {
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(pool.run(count,
                          [&](std::size_t i) {
                            ran.fetch_add(1);
                            if (i == count - 1) throw std::runtime_error("task failed");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), count);  // the other tasks still ran
    // The pool serves the next call as before.
    std::atomic<std::size_t> after{0};
    pool.run(5, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 5U);
  }
}

}  // namespace
}  // namespace fdp
