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

// The pieces of the records left to test that each share's engine takes
// in turn (see preserves_on_tasks).
constexpr std::size_t pieces_a_share = 8;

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
  if (how.runner == nullptr) {
    preservation_engine lead(view.schemas(), view.dependencies(), view.name_bound(), how.eager);
    return tested_in_order(lead);
  }
  const task_runner& runner = *how.runner;
  // Over many schemas the index of schemas, a cache miss an entry on one
  // thread, is built in pieces too.
  const std::size_t index_pieces = view.schemas().size() >= how.least_in_pieces ? how.pieces : 1;
  preservation_engine lead(view.schemas(), view.dependencies(), view.name_bound(), how.eager, runner, index_pieces);
  lead.find_embeddings(runner, how.pieces);
  const std::span<const std::uint32_t> pending = lead.pending_tests();
  if (how.workers < 2 || pending.size() < std::max<std::size_t>(how.least_tests, 2)) return tested_in_order(lead);
  // A record whose right side holds a name that no schema holds is lost
  // before any closure: the lead answers it without building what the
  // workers share, as its own first such test would.
  if (std::any_of(pending.begin(), pending.end(), [&](std::uint32_t r) { return lead.lost_on_its_face(r); })) {
    return false;
  }
  lead.share_closures(runner, how.pieces);
  // The workers' shares, and the lead's own where a thread is left for it
  // (the pieces of the embedding check take every thread): it tests one
  // too, with the scratch it has already, while its workers are made and
  // test theirs.
  const bool lead_shares = how.workers < how.pieces;
  const std::size_t shares = std::min(how.workers + (lead_shares ? 1 : 0), pending.size());
  // Each share's part of the work after which one engine builds its
  // layers, components and memos: past it the lead, which builds them
  // once, tests the rest.
  const std::uint64_t allowance = how.worker_work != 0 ? how.worker_work : lead.work_budget() / shares;
  for (std::size_t tried = 0; tried < how.lead_tests; ++tried) {
    const std::optional<std::uint32_t> record = lead.next_record();
    if (!record) return true;
    if (!lead.preserved(*record)) return false;
  }
  if (lead.work_done() >= allowance) {
    lead.release_closing_start();
    return tested_in_order(lead);
  }
  // A copy: the lead's share takes the place of its records left.
  const std::vector<std::uint32_t> left(lead.untested().begin(), lead.untested().end());
  if (left.empty()) return true;
  // The lead's shortcuts as they are before its share adds its own, for
  // its workers to start from.
  const std::vector<std::uint8_t> shortcuts = lead_shares ? lead.shortcuts() : std::vector<std::uint8_t>();
  std::vector<share_answer> answers(shares, share_answer::stopped);
  // What each share left to the lead, and the work and tests it did.
  std::vector<std::vector<std::uint32_t>> handed_back(shares);
  std::vector<std::uint64_t> work(shares, 0);
  std::vector<std::uint64_t> tests(shares, 0);
  // Set by the first share to find a record lost: the others stop at
  // their next test, as the verdict is settled.
  std::atomic<bool> settled{false};
  // The records are cut into pieces in list order, several a share, and
  // each share's engine takes the next piece not taken when its own are
  // done: shares of equal records took up to 1.4 times as long as one
  // another, as their tests cost what they cost. An engine keeps what it
  // found preserved from one piece to the next, as one share did.
  const std::size_t pieces = std::min(left.size(), shares * pieces_a_share);
  const auto piece_records = [&](std::size_t piece) {
    return std::vector<std::uint32_t>(left.begin() + static_cast<std::ptrdiff_t>(left.size() * piece / pieces),
                                      left.begin() + static_cast<std::ptrdiff_t>(left.size() * (piece + 1) / pieces));
  };
  std::atomic<std::size_t> next_piece{0};
  // The last share is the lead's, if it takes one.
  const std::size_t lead_share = lead_shares ? shares - 1 : shares;
  runner(shares, [&](std::size_t share) {
    std::size_t piece = next_piece.fetch_add(1, std::memory_order_relaxed);
    if (piece >= pieces) {
      answers[share] = share_answer::held;
      return;
    }
    std::optional<preservation_engine> own;
    if (share == lead_share) {
      lead.begin_share(piece_records(piece), allowance);
    } else {
      own.emplace(lead, lead_shares ? shortcuts : lead.shortcuts(), piece_records(piece), allowance);
    }
    preservation_engine& worker = own ? *own : lead;
    const auto finish = [&](share_answer answer) {
      answers[share] = answer;
      work[share] = worker.work_done();
      tests[share] = worker.tests_done();
    };
    for (;;) {
      if (settled.load(std::memory_order_relaxed)) return;
      if (worker.wants_order()) {
        // Tests this costly call for the layers, components and memos,
        // which one engine keeps once: the lead takes the rest of the
        // piece, and the pieces no share took.
        const std::span<const std::uint32_t> untested = worker.untested();
        handed_back[share].assign(untested.begin(), untested.end());
        finish(share_answer::held);
        return;
      }
      const std::optional<std::uint32_t> record = worker.next_record();
      if (!record) {
        piece = next_piece.fetch_add(1, std::memory_order_relaxed);
        if (piece >= pieces) break;
        worker.take_over(piece_records(piece), 0, 0);
        continue;
      }
      const bool held = worker.preserved(*record);
      if (worker.abandoned()) {
        // Its share of the work ran out within this test: the record and
        // the rest go to the lead.
        const std::span<const std::uint32_t> untested = worker.untested();
        handed_back[share].push_back(*record);
        handed_back[share].insert(handed_back[share].end(), untested.begin(), untested.end());
        finish(share_answer::held);
        return;
      }
      if (!held) {
        finish(share_answer::lost);
        settled.store(true, std::memory_order_relaxed);
        return;
      }
    }
    finish(share_answer::held);
  });
  lead.end_share();
  lead.release_closing_start();
  // A share stopped early was stopped by a lost record of another share,
  // so every share must have held for the design to.
  if (!std::all_of(answers.begin(), answers.end(), [](share_answer a) { return a == share_answer::held; })) {
    return false;
  }
  // The records handed back and those of the pieces no share took, put
  // back in list order, tested by the lead as by an engine that did the
  // shares' work: its order, layers and memos come at once.
  std::vector<std::uint32_t> rest;
  std::uint64_t work_done = 0;
  std::uint64_t tests_done = 0;
  for (std::size_t share = 0; share < shares; ++share) {
    rest.insert(rest.end(), handed_back[share].begin(), handed_back[share].end());
    // The lead's own work and tests it counted itself.
    if (share == lead_share) continue;
    work_done += work[share];
    tests_done += tests[share];
  }
  for (std::size_t piece = std::min(next_piece.load(), pieces); piece < pieces; ++piece) {
    const std::vector<std::uint32_t> records = piece_records(piece);
    rest.insert(rest.end(), records.begin(), records.end());
  }
  std::sort(rest.begin(), rest.end());
  if (rest.empty()) return true;
  handed_back = {};
  lead.take_over(std::move(rest), work_done, tests_done);
  return tested_in_order(lead);
}

}  // namespace fdp
