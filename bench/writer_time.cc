// SPDX-License-Identifier: MIT
// fdpreserve_writer_time INPUT [REPEAT]: reads INPUT once as
// fdpreserve-explain does, then times its two writers on the design read,
// each into a sink that only counts the bytes, the fastest of REPEAT runs
// (default 5): the JSON report (write_design_report) and the text lines
// (write_text_explanations, in English, without colour). Both find the
// answers as they write, so the explanations alone are timed too, and the
// JSON's verdict, which it settles before its first byte; what is left is
// the writing, given in MB/s of output:
//
//   INPUT: json BYTES S MB/s, text BYTES S MB/s, explanations S, verdict S
//
// where S after the bytes is the whole writer's time and MB/s the bytes
// over that time less the analysis it holds.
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
#include "input/warnings.h"
#include "report/catalog.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/text_report.h"
#include "timer_input.h"

namespace {

double seconds_of(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

double megabytes_per_second(std::size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    static_cast<void>(std::fputs("usage: fdpreserve_writer_time INPUT [REPEAT]\n", stderr));
    return 2;
  }
  const std::optional<std::string> input = fdp::bench::read_timer_input(argv[1]);
  if (!input) return 2;
  const std::string& bytes = *input;
  const int repeat = fdp::bench::repeat_count(argc >= 3 ? argv[2] : nullptr);
  const fdp::read_result read = fdp::read_design(bytes);
  const fdp::design& design = read.result;
  const std::vector<fdp::input_warning> warnings = fdp::find_warnings(bytes, read);

  std::size_t counted = 0;
  const std::function<void(std::string_view)> count = [&counted](std::string_view piece) { counted += piece.size(); };

  const auto explain = [&] {
    fdp::dependency_explainer explainer(design.schemas, design.dependencies);
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) counted += explainer.explain(r).steps.size();
  };
  const auto verdict = [&] { counted += fdp::preserves_dependencies(design.schemas, design.dependencies) ? 1U : 0U; };
  std::size_t json_bytes = 0;
  const auto json = [&] {
    counted = 0;
    static_cast<void>(fdp::write_design_report(argv[1], bytes, read, warnings, count));
    json_bytes = counted;
  };
  std::size_t text_bytes = 0;
  const fdp::catalog words = fdp::english_catalog();
  const auto text = [&] {
    counted = 0;
    fdp::display_text shown(bytes, true);
    static_cast<void>(
        fdp::write_text_explanations(argv[1], design, shown, words, false, fdp::palette_for(false), count));
    text_bytes = counted;
  };
  // In turns, so that a change in the machine's load falls on all four.
  double explain_seconds = 1e30;
  double verdict_seconds = 1e30;
  double json_seconds = 1e30;
  double text_seconds = 1e30;
  for (int i = 0; i < repeat; ++i) {
    explain_seconds = std::min(explain_seconds, seconds_of(explain));
    verdict_seconds = std::min(verdict_seconds, seconds_of(verdict));
    json_seconds = std::min(json_seconds, seconds_of(json));
    text_seconds = std::min(text_seconds, seconds_of(text));
  }
  std::printf("%s: json %zu %.4f s %.1f MB/s, text %zu %.4f s %.1f MB/s, explanations %.4f s, verdict %.4f s\n",
              argv[1], json_bytes, json_seconds,
              megabytes_per_second(json_bytes, json_seconds - explain_seconds - verdict_seconds), text_bytes,
              text_seconds, megabytes_per_second(text_bytes, text_seconds - explain_seconds), explain_seconds,
              verdict_seconds);
  return 0;
}
