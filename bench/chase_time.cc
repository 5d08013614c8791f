// SPDX-License-Identifier: MIT
// fdpreserve_chase_time INPUT [REPEAT]: reads INPUT once as the tool does,
// then times the chase for a lossless join alone (chase_lossless, what
// fdpreserve-explain --lossless computes before it writes), the fastest of
// REPEAT runs (default 5). Writing a lossy design's tableau costs a value
// per row and column, whatever the chase costs, so it is left out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "analysis/lossless_join.h"
#include "input/design_reader.h"
#include "timer_input.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    static_cast<void>(std::fputs("usage: fdpreserve_chase_time INPUT [REPEAT]\n", stderr));
    return 2;
  }
  const std::optional<std::string> input = fdp::bench::read_timer_input(argv[1]);
  if (!input) return 2;
  const std::string& bytes = *input;
  const int repeat = fdp::bench::repeat_count(argc >= 3 ? argv[2] : nullptr);
  const fdp::read_result read = fdp::read_design(bytes);
  const fdp::design& design = read.result;
  double best = 1e30;
  bool lossless = false;
  std::size_t steps = 0;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const fdp::lossless_answer answer = fdp::chase_lossless(design.schemas, design.dependencies);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    lossless = answer.lossless;
    steps = answer.steps.size();
  }
  std::printf("%s %.4f %zu\n", lossless ? "lossless" : "lossy", best, steps);
  return 0;
}
