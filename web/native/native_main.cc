// SPDX-License-Identifier: MIT
// fdpreserve_page_native FILE [RUNS]: the page's check run natively on FILE's
// bytes in memory, RUNS times (5 by default). Prints one JSON line with the
// fastest run in milliseconds, the baseline the browser test sets the page's
// time against.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "page_check.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  if (args.size() < 2) {
    (void)std::fputs("usage: fdpreserve_page_native FILE [RUNS]\n", stderr);
    return 1;
  }
  int runs = 5;
  if (args.size() > 2) {
    const auto [end, error] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), runs);
    if (error != std::errc{} || end != args[2].data() + args[2].size() || runs < 1) {
      (void)std::fputs("fdpreserve_page_native: RUNS is a positive number\n", stderr);
      return 1;
    }
  }
  std::ifstream in(std::string(args[1]), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    (void)std::fprintf(stderr, "fdpreserve_page_native: cannot read %s\n", argv[1]);
    return 2;
  }
  double best = 0;
  fdp::web::page_result result;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    result = fdp::web::check_design(args[1], bytes, fdp::english_catalog());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = run == 0 ? took.count() : std::min(best, took.count());
  }
  // The test reads this line: a write that fails is a failure, not success.
  const int written = std::printf(
      "{\"bytes\":%zu,\"runs\":%d,\"best_ms\":%.3f,\"preserving\":%s,\"joined\":%s,\"output_bytes\":%zu,"
      "\"report_bytes\":%zu}\n",
      bytes.size(), runs, best, result.preserving ? "true" : "false", result.joined ? "true" : "false",
      result.output.size(), result.report.size());
  if (written < 0 || std::fflush(stdout) != 0) {
    (void)std::fputs("fdpreserve_page_native: cannot write the result\n", stderr);
    return 2;
  }
  return 0;
}
