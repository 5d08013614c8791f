// SPDX-License-Identifier: MIT
#include "cli/run_in_blocks.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/verdict_on_threads.h"
#include "input/block_reading.h"
#include "io/io_messages.h"
#include "io/memory_setup.h"
#include "report/verdict_text.h"

namespace fdp {

namespace {

// Writes the echo of the lines the plan says are read: the bytes of each
// block that are their own echo as they are, the others rewritten, then a
// line feed for each empty line the end of the input reads as.
bool write_echo(std::string_view bytes, const block_plan& plan, output_file& output) {
  const std::vector<std::size_t>& starts = plan.starts;
  std::string rewritten;
  for (std::size_t b = 0; b < starts.size(); ++b) {
    const std::size_t begin = std::min(starts[b], plan.consumed);
    const std::size_t end = b + 1 < starts.size() ? std::min(starts[b + 1], plan.consumed) : plan.consumed;
    const std::string_view part = bytes.substr(begin, end - begin);
    if (echo_is_verbatim(part)) {
      if (!output.write_bytes(part)) return false;
      continue;
    }
    rewritten.clear();
    append_echo(part, rewritten);
    if (!output.write_bytes(rewritten)) return false;
  }
  for (std::size_t i = 0; i < plan.ends_fed; ++i) {
    if (!output.write_line({})) return false;
  }
  return true;
}

// Joins a thread however the scope is left.
class joined {
 public:
  explicit joined(std::thread& thread) : thread_(thread) {}
  joined(const joined&) = delete;
  joined& operator=(const joined&) = delete;
  ~joined() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread& thread_;
};

}  // namespace

std::optional<run_result> run_in_blocks(whole_input& input, output_file& output, hash_key key, const run_names& names,
                                        task_threads& threads) {
  const std::string_view bytes = input.bytes();
  const task_runner run = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  block_plan plan = plan_blocks(bytes, block_starts(bytes, threads.threads(), run), run);
  // Where the blocks' tables would pass the memory bound (see
  // block_memory_estimate), fewer blocks may keep them within it: planned
  // again, since the cuts move. Else the reading as a stream holds less.
  const std::size_t blocks = blocks_to_read(plan, bytes.size(), threads.threads());
  if (blocks == 0) return std::nullopt;
  if (blocks < threads.threads()) plan = plan_blocks(bytes, block_starts(bytes, blocks, run), run);
  const auto fail_output = [&] {
    return run_result{run_status::io_failure, unwritable_output_message(names.program, names.output, output.error())};
  };

  // The plan says what is read, so the echo goes out on a thread of its
  // own while the blocks are read; nothing else writes until it is done.
  bool echoed = false;
  std::exception_ptr echo_failure;
  const auto echo = [&] {
    try {
      echoed = write_echo(bytes, plan, output);
    } catch (...) {
      echo_failure = std::current_exception();
    }
  };
  std::thread writer;
  try {
    writer = std::thread(echo);
  } catch (const std::system_error&) {
    echo();  // no thread to spare: first the echo, then the reading
  }
  blocks_read read;
  {
    const joined wait_for(writer);
    const threads_map_their_blocks mapped;
    read = read_planned(bytes, plan, key, /*keep_lines=*/false, run);
  }
  if (echo_failure) std::rethrow_exception(echo_failure);
  if (!echoed) return fail_output();
  input.release();
  return_free_memory();
  const std::size_t workers = analysis_workers(read.read.result, bytes.size(), threads.threads());
  const bool preserving = verdict_on_threads(std::move(read.read.result), workers, &threads);
  if (!output.write_line(verdict_text(preserving)) || !output.flush()) return fail_output();
  return run_result{run_status::verdict_written, {}};
}

}  // namespace fdp
