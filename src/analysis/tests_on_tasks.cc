// SPDX-License-Identifier: MIT
#include "analysis/tests_on_tasks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/preservation_engine.h"

namespace fdp {

namespace {

// What one share found.
enum class share_answer : std::uint8_t { held, lost, stopped };

bool tested_in_order(preservation_engine& engine) {
  while (const std::optional<std::uint32_t> record = engine.next_record()) {
    if (!engine.preserved(*record)) return false;
  }
  return true;
}

}  // namespace

bool preserves_on_tasks(const relevant_design& view, const test_tasks& how) {
  preservation_engine lead(view.schemas(), view.dependencies(), view.name_bound(), how.eager);
  if (how.runner == nullptr) return tested_in_order(lead);
  const task_runner& runner = *how.runner;
  lead.find_embeddings(runner, how.pieces);
  const std::span<const std::uint32_t> pending = lead.pending_tests();
  if (how.workers < 2 || pending.size() < std::max<std::size_t>(how.least_tests, 2)) return tested_in_order(lead);
  // A record whose right side holds a name that no schema holds is lost
  // before any closure: the lead answers it without building what the
  // workers share, as its own first such test would.
  if (std::any_of(pending.begin(), pending.end(), [&](std::uint32_t r) { return lead.lost_on_its_face(r); })) {
    return false;
  }
  lead.share_closures();
  const std::size_t shares = std::min(how.workers, pending.size());
  std::vector<share_answer> answers(shares, share_answer::stopped);
  // Set by the first share to find a record lost: the others stop at
  // their next test, as the verdict is settled.
  std::atomic<bool> settled{false};
  runner(shares, [&](std::size_t share) {
    const std::size_t begin = pending.size() * share / shares;
    const std::size_t end = pending.size() * (share + 1) / shares;
    preservation_engine worker(lead, std::vector<std::uint32_t>(pending.begin() + static_cast<std::ptrdiff_t>(begin),
                                                                pending.begin() + static_cast<std::ptrdiff_t>(end)));
    while (const std::optional<std::uint32_t> record = worker.next_record()) {
      if (settled.load(std::memory_order_relaxed)) return;
      if (!worker.preserved(*record)) {
        answers[share] = share_answer::lost;
        settled.store(true, std::memory_order_relaxed);
        return;
      }
    }
    answers[share] = share_answer::held;
  });
  // In list order: a share stopped early was stopped by a lost record of
  // another share, so every share must have held for the design to.
  return std::all_of(answers.begin(), answers.end(), [](share_answer a) { return a == share_answer::held; });
}

}  // namespace fdp
