// SPDX-License-Identifier: MIT
// What decides how a large input is read: the blocks a section is cut
// into, the most whose estimate keeps within the memory bound, or none (a
// stream), on a table of counts around the bound's edges; and an input
// that fits the bound only on fewer blocks than threads, read so, gives
// the bytes of the reading on one thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/run_in_blocks.h"
#include "input/block_reading.h"
#include "input/task_runner.h"
#include "io/block_bounds.h"
#include "support/run_tool.h"

namespace fdp::testing {
namespace {

constexpr std::size_t mib = std::size_t{1} << 20U;

TEST(blocks_within_bound, the_most_blocks_whose_estimate_keeps_within_the_bound) {
  // On 16 MiB of input the bound is 74 MiB (fewer blocks than threads
  // must leave 4 MiB of it, and the estimate on every thread's block may
  // pass it by 512 KiB at most) and the estimate 20 MiB, the counts' 21
  // and 90 bytes, and 512 KiB a block; 21 * 26 + 90 * 594,187 is 51 MiB
  // exactly, 90 * 5,826 is 512 KiB and 52 bytes. On 4 MiB the bound is 26
  // MiB and the estimate 8 MiB beside the counts: 21 * 20 + 90 * 174,758
  // is 15 MiB exactly.
  struct count_case {
    std::size_t bytes;
    std::size_t schema_names;
    std::size_t dependency_lines;
    std::size_t threads;
    std::size_t blocks;
  };
  constexpr std::size_t large = 16 * mib;
  constexpr std::size_t small = 4 * mib;
  const count_case cases[] = {
      {large, 0, 0, 8, 8},               // far below: a block for every thread
      {large, 26, 594187, 6, 6},         // a block for every thread makes the bound exactly
      {large, 26, 594187, 3, 3},         //
      {large, 26, 594187 - 5826, 8, 0},  // 52 bytes within the reach on 8, but no 2 or more leave the margin
      {large, 26, 547583, 15, 6},        // 56 bytes within the reach on 15 (40,778 lines fewer); 6 leave the margin
      {large, 26, 594187 - 5825, 8, 0},  // 38 bytes past the reach: a stream
      {large, 26, 594187, 8, 0},         // 1 MiB past the bound, 0.5 past the reach
      {small, 20, 174758, 6, 6},         // the bound exactly, on a small input too
      {small, 20, 174758 - 5826, 8, 0},  // within the reach, but the input is small
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.dependency_lines);
    block_plan plan;
    plan.schema_names = c.schema_names;
    plan.dependency_lines = c.dependency_lines;
    const std::size_t bytes = c.bytes;
    const std::size_t blocks = blocks_within_bound(plan, bytes, c.threads);
    EXPECT_EQ(blocks, c.blocks);
    // Against what it means: within the bound, or its margin on fewer
    // blocks than threads for an input near enough, where one more is not.
    const std::size_t bound = 4 * bytes + memory_slack;
    const auto fits = [&](std::size_t count) {
      return block_memory_estimate(plan, bytes, count) + (count < c.threads ? fewer_blocks_margin : 0) <= bound;
    };
    const bool near = bytes >= fewer_blocks_least_bytes &&
                      block_memory_estimate(plan, bytes, c.threads) <= bound + fewer_blocks_reach;
    if (blocks != 0) {
      EXPECT_TRUE(fits(blocks));
      EXPECT_TRUE(blocks == c.threads || near);
      if (blocks < c.threads) {
        EXPECT_FALSE(fits(blocks + 1));
      }
    } else {
      EXPECT_TRUE(!near || !fits(2));
    }
  }
}

// Schemas of three names of ten bytes, two of them their own and one
// shared with the next, and `dependencies` records each within its
// schema, then `tail`. Names that long leave the schemas room within the
// bound, which the records then use up.
std::string design_text(std::size_t dependencies, const std::string& tail) {
  const auto name = [](char first, std::size_t number) {
    std::string digits = std::to_string(number);
    return first + std::string(9 - digits.size(), '0') + digits;
  };
  std::string text;
  constexpr std::size_t schemas = 400000;
  for (std::size_t i = 0; i < schemas; ++i) {
    text += name('s', i) + "," + name('t', i) + "," + name('u', i / 2) + "\n";
  }
  text += "\n";
  for (std::size_t i = 0; i < dependencies; ++i) {
    text += name('s', i % schemas) + "->" + name('t', i % schemas) + "\n";
  }
  return text + tail + "\n";
}

// The size from which fdpreserve reads in blocks: 8 MiB, or the count of
// bytes FDPRESERVE_BLOCKS_FROM gives, never below the threads' threshold;
// anything but a count leaves the 8 MiB.
TEST(blocks_within_bound, the_size_read_in_blocks_from) {
  struct from_case {
    const char* asked;  // nullptr: unset
    std::size_t from;
  };
  const from_case cases[] = {
      {nullptr, 8 * mib},      {"262144", 262144},      {"3000000", 3000000},
      {"1", blocks_threshold}, {"0", blocks_threshold}, {"", 8 * mib},
      {"12x", 8 * mib},        {"x", 8 * mib},          {"99999999999", 99999999999},
  };
  for (const from_case& c : cases) {
    SCOPED_TRACE(c.asked == nullptr ? "unset" : c.asked);
    if (c.asked == nullptr) {
      ASSERT_EQ(::unsetenv("FDPRESERVE_BLOCKS_FROM"), 0);
    } else {
      ASSERT_EQ(::setenv("FDPRESERVE_BLOCKS_FROM", c.asked, 1), 0);
    }
    EXPECT_EQ(blocks_from(), c.from);
  }
  ::unsetenv("FDPRESERVE_BLOCKS_FROM");
}

std::size_t blocks_for(const std::string& text, std::size_t threads) {
  const task_runner run = run_in_order;
  const block_plan plan = plan_blocks(text, block_starts(text, threads, run), run);
  return blocks_within_bound(plan, text.size(), threads);
}

TEST(blocks_within_bound, an_input_read_on_fewer_blocks_reads_as_on_one_thread) {
  // Records for which 15 blocks pass the bound (the tool takes 15 threads
  // for an input of 8 MiB or more), found in steps of 8,000 from below:
  // within 512 KiB past it, fewer blocks leave the margin.
  std::size_t dependencies = 600000;
  while (blocks_for(design_text(dependencies, {}), 15) == 15) dependencies += 8000;
  const std::string preserving = "f\xFCgg\xF5s\xE9g\xF5rz\xF5\n";
  struct input_case {
    std::string text;
    bool preserving;
  };
  const input_case inputs[] = {
      {design_text(dependencies, {}), true},
      {design_text(dependencies, "s5->u9\n"), false},
  };
  const scratch_dir scratch;
  for (const input_case& input : inputs) {
    SCOPED_TRACE(input.preserving);
    ASSERT_GE(input.text.size(), fewer_blocks_least_bytes);
    const std::size_t blocks = blocks_for(input.text, 15);
    ASSERT_GE(blocks, 2U);
    ASSERT_LT(blocks, 15U);
    write_file(scratch.file("in"), input.text);
    std::string outputs[2];
    for (int threads = 0; threads < 2; ++threads) {
      ASSERT_EQ(::setenv("FDPRESERVE_THREADS", threads == 0 ? "1" : "15", 1), 0);
      const tool_run run = run_tool({scratch.file("in"), scratch.file("out")});
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.err, "");
      outputs[threads] = read_file(scratch.file("out"));
    }
    ::unsetenv("FDPRESERVE_THREADS");
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_EQ(outputs[1], input.text + (input.preserving ? preserving : "nem " + preserving));
  }
}

}  // namespace
}  // namespace fdp::testing
