// SPDX-License-Identifier: MIT
// fdpreserve_analysis_time INPUT [REPEAT [verdict [THREADS]]]: reads INPUT
// once as the tool does, then times the analysis alone on the design read,
// the fastest of REPEAT runs (default 5) of each: the verdict
// (preserves_dependencies, its tests on THREADS threads when given, as the
// command spreads them) and, unless `verdict` follows, the explanations
// of every record (explain_dependencies). The
// whole-process times of bench/run.sh mix reading and analysis; this
// separates the part after reading, which the reading's noise hides.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "input/design_reader.h"
#include "input/task_runner.h"
#include "io/task_threads.h"
#include "timer_input.h"

namespace {

template <typename Run>
double fastest(int repeat, Run run) {
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5 || (argc >= 4 && std::string_view(argv[3]) != "verdict")) {
    static_cast<void>(std::fputs("usage: fdpreserve_analysis_time INPUT [REPEAT [verdict [THREADS]]]\n", stderr));
    return 2;
  }
  const std::size_t threads = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1;
  std::optional<fdp::task_threads> workers;
  if (threads > 1) workers.emplace(threads);
  const fdp::task_runner on_threads = [&workers](std::size_t count, const std::function<void(std::size_t)>& task) {
    workers->run(count, task);
  };
  const std::optional<std::string> input = fdp::bench::read_timer_input(argv[1]);
  if (!input) return 2;
  const std::string& bytes = *input;
  const int repeat = fdp::bench::repeat_count(argc >= 3 ? argv[2] : nullptr);
  const fdp::read_result read = fdp::read_design(bytes);
  const fdp::design& design = read.result;
  bool verdict = false;
  const double verdict_seconds = fastest(repeat, [&] {
    verdict = workers ? fdp::preserves_dependencies(design.schemas, design.dependencies,
                                                    fdp::test_tasks{&on_threads, threads, threads})
                      : fdp::preserves_dependencies(design.schemas, design.dependencies);
  });
  std::size_t answers = 0;
  const double explain_seconds = argc >= 4 ? 0.0 : fastest(repeat, [&] {
    answers = fdp::explain_dependencies(design.schemas, design.dependencies).size();
  });
  std::printf("%s: %s, verdict %.4f s, explanations of %zu records %.4f s\n", argv[1],
              verdict ? "preserving" : "not preserving", verdict_seconds, answers, explain_seconds);
  return 0;
}
