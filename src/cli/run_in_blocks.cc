// SPDX-License-Identifier: MIT
#include "cli/run_in_blocks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "analysis/preservation.h"
#include "input/block_reading.h"
#include "io/io_messages.h"
#include "report/verdict_text.h"

namespace fdp {

run_result run_in_blocks(whole_input& input, output_file& output, hash_key key, const run_names& names,
                         task_threads& threads) {
  const std::string_view bytes = input.bytes();
  static auto last = std::chrono::steady_clock::now();
  const task_runner run = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    auto a = std::chrono::steady_clock::now();
    threads.run(count, task);
    auto b = std::chrono::steady_clock::now();
    long pages = 0, rss = 0; if (FILE* f = std::fopen("/proc/self/statm", "r")) { if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0; std::fclose(f); }
    if (std::getenv("FDP_TIMING")) std::fprintf(stderr, "rss %ld MiB gap %.1f ms, run %zu: %.1f ms\n", rss * 4 / 1024, std::chrono::duration<double, std::milli>(a - last).count(), count, std::chrono::duration<double, std::milli>(b - a).count());
    last = b;
  };
  const block_plan plan = plan_blocks(bytes, block_starts(bytes, threads.threads(), run), run);
  const std::vector<std::size_t>& starts = plan.starts;
  blocks_read read = read_planned(bytes, plan, key, /*keep_lines=*/false, run);

  // The echo of the lines read, block by block: most blocks are their own
  // echo; one with a carriage return, or the input's last line without a
  // line feed, is rewritten, the blocks at once.
  const std::size_t consumed = read.read.consumed;
  const auto part = [&](std::size_t b) {
    const std::size_t begin = std::min(starts[b], consumed);
    const std::size_t end = b + 1 < starts.size() ? std::min(starts[b + 1], consumed) : consumed;
    return bytes.substr(begin, end - begin);
  };
  std::vector<std::string> rewritten(starts.size());
  run(starts.size(), [&](std::size_t b) {
    if (!echo_is_verbatim(part(b))) append_echo(part(b), rewritten[b]);
  });
  const auto fail_output = [&] { return run_result{run_status::io_failure, unwritable_output_message(names.program, names.output, output.error())}; };
  for (std::size_t b = 0; b < starts.size(); ++b) {
    const std::string_view echo = echo_is_verbatim(part(b)) ? part(b) : std::string_view(rewritten[b]);
    if (!output.write_bytes(echo)) return fail_output();
    std::string().swap(rewritten[b]);
  }
  for (std::size_t i = 0; i < read.ends_fed; ++i) {
    if (!output.write_line({})) return fail_output();
  }
  input.release();
  auto a = std::chrono::steady_clock::now();
  if (std::getenv("FDP_TIMING")) std::fprintf(stderr, "gap to analysis %.1f ms\n", std::chrono::duration<double, std::milli>(a - last).count());
  const bool preserving = preserves_dependencies(std::move(read.read.result));
  auto b = std::chrono::steady_clock::now();
  if (std::getenv("FDP_TIMING")) std::fprintf(stderr, "analysis %.1f ms\n", std::chrono::duration<double, std::milli>(b - a).count());
  if (!output.write_line(verdict_text(preserving)) || !output.flush()) return fail_output();
  return {run_status::verdict_written, {}};
}

}  // namespace fdp
