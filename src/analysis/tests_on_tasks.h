// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_TESTS_ON_TASKS_H
#define FDPRESERVE_ANALYSIS_TESTS_ON_TASKS_H

#include <cstddef>

#include "analysis/relevant_names.h"
#include "input/task_runner.h"

namespace fdp {

// How the verdict's tests may be spread over pieces of work. Once the
// embedding check has made the embedded records shortcuts, the tests of
// different records are independent: a record preserved is preserved
// whatever was tested before it, and the shortcuts a test leaves serve
// only speed. So the records left to test are cut into pieces in list
// order, several for each of `workers` shares, each share a worker engine
// (preservation_engine's worker constructor) that reads the lead's indexes,
// keeps scratch and memos of its own and takes the next piece no share has
// taken until none is left; the first record found lost ends every share.
// With one worker the lead tests the records left after the embedding
// check.
struct test_tasks {
  // Runs the shares, and the pieces of the embedding check; none: one
  // engine tests every record, as preserves_dependencies does.
  const task_runner* runner = nullptr;
  // The shares, each a worker engine's scratch, O(names), while it runs.
  std::size_t workers = 1;
  // The pieces of the embedding check, which hold nothing of their own:
  // the threads. With more of them than workers, the lead takes a share of
  // the tests too.
  std::size_t pieces = 1;
  // Fewer records left to test than this stay on the lead engine, which
  // tests them in order: a share costs its engine's scratch, O(names).
  std::size_t least_tests = 4096;
  // The records the lead tests first by itself: where they cost more than
  // a share's work (see worker_work), the workers would each do the same
  // and hand back, so the lead tests every record alone.
  std::size_t lead_tests = 64;
  // The work each share may do before it hands its records left to the
  // lead (see preservation_engine's worker constructor); 0: its part of
  // the work after which one engine builds its memos. Tests set it low so
  // that small designs reach the records handed back, within a test too.
  std::uint64_t worker_work = 0;
  // Engines that build their layers, components and order from the first
  // test on (see preservation_engine), so that small designs reach them.
  bool eager = false;
  // From this many schemas on, the lead's index of schemas is built in
  // `pieces` tasks too, and from this many records on a moved design's
  // names are counted so (see relevant_design); below, the pieces' start
  // costs more than they save.
  std::size_t least_in_pieces = std::size_t{1} << 14U;
};

// preserves_dependencies over the view, its tests spread as `how` says.
[[nodiscard]] bool preserves_on_tasks(const relevant_design& view, const test_tasks& how);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_TESTS_ON_TASKS_H
