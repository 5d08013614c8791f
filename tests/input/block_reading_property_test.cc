// SPDX-License-Identifier: MIT
// Reading in blocks must give exactly what the sequential reader gives:
// the names in order of first appearance, the schemas and records with the
// first of equal ones kept, their lines, the lines fed, the bytes consumed,
// the warnings, and for the verdict alone the design that settles it. The
// random inputs hold every kind of line end and boundary (CRLF, a lone CR
// as the input's last byte, NUL bytes, no line feed at the end, empty first
// lines, text after the sections, long lines, long names and names of eight
// bytes 0xff) and are cut into blocks at every line, at random lines, around
// the separator lines and where block_starts cuts, and read both one task
// after another and on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/block_reading.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "io/task_threads.h"
#include "support/read_view.h"

namespace fdp {
namespace {

using testing::read_view;
using testing::view_of;

// What the sequential reader reads for the verdict alone, fed as the
// command feeds it, and the echo it writes: each line taken, and a line
// feed after it.
struct verdict_read {
  read_view view;
  std::string echo;
};

verdict_read read_for_verdict(std::string_view bytes, hash_key key) {
  design_reader reader(key, /*keep_lines=*/false);
  memory_lines lines(bytes);
  std::vector<std::string_view> batch;
  std::string echo;
  for (;;) {
    batch.clear();
    std::string_view line;
    while (batch.size() < 3 && lines.next(line)) batch.push_back(line);
    if (batch.empty()) batch.emplace_back();
    const feed_result fed = reader.feed_lines(batch);
    for (std::size_t i = 0; i < fed.taken; ++i) echo.append(batch[i]).push_back('\n');
    if (fed.status != read_status::more) {
      return {view_of(reader.current(), fed.status, reader.lines(), 0), echo};
    }
  }
}

// The echo the command writes after reading in blocks.
std::string block_echo(std::string_view bytes, const blocks_read& read) {
  std::string echo;
  append_echo(bytes.substr(0, read.read.consumed), echo);
  echo.append(read.ends_fed, '\n');
  return echo;
}

struct warning_view {
  std::vector<std::string> lines;
  bool operator==(const warning_view&) const = default;
};

warning_view warnings_of(std::string_view bytes, const read_result& read) {
  warning_view v;
  for (const input_warning& w : find_warnings(bytes, read)) {
    v.lines.push_back(std::to_string(static_cast<int>(w.kind)) + " " + std::to_string(w.line) + " " + w.detail + " / " +
                      w.other);
  }
  return v;
}

// Random inputs whose names repeat across lines far apart, so that blocks
// share names, schemas and records.
class input_maker {
 public:
  explicit input_maker(std::uint32_t seed) : random_(seed) {}

  std::string input() {
    std::string bytes;
    if (pick(0, 15) == 0) bytes += end();  // no schemas: the first line ends them
    const int schemas = pick(0, 14);
    for (int i = 0; i < schemas; ++i) bytes += schema_line() + end();
    if (pick(0, 12) != 0) bytes += pick(0, 4) == 0 ? "\r\n" : "\n";
    const int dependencies = pick(0, 14);
    for (int i = 0; i < dependencies; ++i) bytes += dependency_line() + end();
    switch (pick(0, 6)) {
      case 0:
        bytes += "\nA,B->C\n\nD\n";  // after the second section: never read
        break;
      case 1:
        bytes += "\r";  // a CR as the last byte: the line end of an empty line
        break;
      case 2:
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();  // a last line without its line feed
        break;
      case 3:
        bytes += "\n";
        break;
      default:
        break;
    }
    return bytes;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string end() { return pick(0, 5) == 0 ? "\r\n" : "\n"; }

  // Short names kept in their heads, long ones, a NUL, the empty name, and
  // eight bytes 0xff (the word that long names share).
  std::string name() {
    static const std::string few[] = {"A",
                                      "B",
                                      "AB",
                                      "",
                                      " C",
                                      "a-b",
                                      "x>y",
                                      "abcdefgh",
                                      "abcdefghi",
                                      "long name",
                                      std::string("A\0", 2),
                                      std::string("\0", 1),
                                      std::string(8, '\xff'),
                                      "C\r"};
    if (pick(0, 2) != 0) return few[static_cast<std::size_t>(pick(0, static_cast<int>(std::size(few)) - 1))];
    // Many long names of one length, so that some meet in a table's slot.
    if (pick(0, 3) == 0) return "a rather long name " + std::to_string(pick(1000, 4000));
    return "n" + std::to_string(pick(0, 40));
  }

  std::string names(int count, std::string_view separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? std::string(separator) : std::string()) + name();
    return text;
  }

  // Up to 6 names, or now and then 20 to 60 (repeats found by marks).
  std::string schema_line() {
    const bool many = pick(0, 6) == 0;
    std::string line = names(many ? pick(20, 60) : pick(1, 6), ",");
    if (pick(0, 5) == 0) line += ",";
    if (line.empty() || line == "\r") line = ",";  // an empty line would end the section
    return line;
  }

  std::string dependency_line() {
    std::string line;
    switch (pick(0, 2)) {
      case 0: {
        const bool many = pick(0, 6) == 0;
        line = names(many ? pick(10, 40) : pick(0, 3), ",") + "->" + names(many ? pick(10, 40) : pick(0, 3), ",");
        break;
      }
      case 1:
        line = names(pick(1, 4), ",");
        break;
      default: {
        static const char bytes[] = {'A', 'B', ',', '-', '>', ' '};
        const int length = pick(1, 10);
        for (int i = 0; i < length; ++i) line += bytes[pick(0, 5)];
      }
    }
    if (line.empty() || line == "\r") line = "-";
    return line;
  }

  std::mt19937 random_;
};

// Where the lines of `bytes` begin (a last line without a line feed too).
std::vector<std::size_t> line_starts(std::string_view bytes) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n' && at + 1 < bytes.size()) starts.push_back(at + 1);
  }
  return starts;
}

// The ways to cut an input into blocks: every line a block, random lines,
// the empty lines each in a block of their own (and blocks that start with
// them), one block, and block_starts' cuts.
std::vector<std::vector<std::size_t>> cuts_of(std::string_view bytes, std::mt19937& random) {
  const std::vector<std::size_t> lines = line_starts(bytes);
  std::vector<std::vector<std::size_t>> cuts{lines, {0}};
  for (int k = 0; k < 3; ++k) {
    std::vector<std::size_t> some{0};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (random() % 3 == 0) some.push_back(lines[i]);
    }
    cuts.push_back(some);
  }
  // Around each empty line: a block of it alone, and blocks that start with it.
  std::vector<std::size_t> around{0};
  std::vector<std::size_t> starting{0};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t end = i + 1 < lines.size() ? lines[i + 1] : bytes.size();
    const std::string_view line = bytes.substr(lines[i], end - lines[i]);
    if (line != "\n" && line != "\r\n" && line != "\r") continue;
    if (lines[i] > around.back()) around.push_back(lines[i]);
    if (end < bytes.size()) around.push_back(end);
    if (lines[i] > starting.back()) starting.push_back(lines[i]);
  }
  cuts.push_back(around);
  cuts.push_back(starting);
  for (std::size_t count = 2; count <= 6; ++count) cuts.push_back(block_starts(bytes, count, run_in_order));
  return cuts;
}

std::string shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\0') {
      text += "\\0";
    } else {
      text += c;
    }
  }
  return text;
}

// Every cut, with `run`, against the sequential reading.
void check_against_sequential(std::uint32_t seed, const task_runner& run) {
  input_maker maker(seed);
  const std::string bytes = maker.input();
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + shown(bytes));
  const hash_key key{seed * 0x9e3779b97f4a7c15ULL, seed + 1ULL};
  const read_result whole = read_design(bytes, key);
  const read_view expected = view_of(whole.result, whole.status, whole.lines, whole.consumed);
  const warning_view expected_warnings = warnings_of(bytes, whole);
  const verdict_read expected_verdict = read_for_verdict(bytes, key);
  std::mt19937 random(seed);
  for (const std::vector<std::size_t>& starts : cuts_of(bytes, random)) {
    SCOPED_TRACE(::testing::PrintToString(starts));
    blocks_read read = read_design_in_blocks(bytes, starts, key, /*keep_lines=*/true, run);
    EXPECT_EQ(view_of(read.read.result, read.read.status, read.read.lines, read.read.consumed), expected);
    EXPECT_EQ(warnings_of(bytes, read.read), expected_warnings);
    const blocks_read verdict = read_design_in_blocks(bytes, starts, key, /*keep_lines=*/false, run);
    EXPECT_EQ(view_of(verdict.read.result, verdict.read.status, verdict.read.lines, 0), expected_verdict.view);
    EXPECT_EQ(shown(block_echo(bytes, verdict)), shown(expected_verdict.echo));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(block_reading, reads_as_the_sequential_reader_at_every_cut) {
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    check_against_sequential(seed, run_in_order);
    if (::testing::Test::HasFailure()) return;
  }
}

// The same on threads (run under the thread sanitizer too): tasks that run
// at once touch only their own state.
TEST(block_reading, reads_the_same_on_threads) {
  task_threads threads(4);
  const task_runner run = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  for (std::uint32_t seed = 1000; seed <= 1150; ++seed) {
    check_against_sequential(seed, run);
    if (::testing::Test::HasFailure()) return;
  }
}

// The fixed shapes the random inputs may miss, each at every cut.
TEST(block_reading, reads_every_boundary_as_the_sequential_reader) {
  using namespace std::string_literals;
  const std::string inputs[] = {
      "",
      "\n",
      "\r",
      "\n\n",
      "\r\n\r\n",
      "A,B\n\nA->B\n\n",
      "A,B\r\nB,C\r\n\r\nA->C\r\n\r\n",
      "A,B\nB,C\n\nA->C",
      "A,B\nB,C\n\nA->C\r",
      "A,B\n\nA->B\n\r",
      "A,B\n\nA->B\n\nC,D\n\nE\n",
      "\nA->B\nB->C\n",
      "A\0B,C\n\nA\0B->C\n"s,
      "A,B\nB,A\nA,B,A\n\nA->B\nB->A\nA->B\n",
      "A,B\n\nA->Z\nB->Y\nC->X\n",          // settled by its first dependency
      "A,B,C\n\nA->B\nB->C\nC->Q\nQ->A\n",  // settled late
      "A\nB\n\n\n",
      "X\r\r\n\r\n",
  };
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(shown(bytes));
    const hash_key key{};
    const read_result whole = read_design(bytes, key);
    const read_view expected = view_of(whole.result, whole.status, whole.lines, whole.consumed);
    const verdict_read expected_verdict = read_for_verdict(bytes, key);
    std::mt19937 random(7);
    for (const std::vector<std::size_t>& starts : cuts_of(bytes, random)) {
      SCOPED_TRACE(::testing::PrintToString(starts));
      const blocks_read read = read_design_in_blocks(bytes, starts, key, true, run_in_order);
      EXPECT_EQ(view_of(read.read.result, read.read.status, read.read.lines, read.read.consumed), expected);
      const blocks_read verdict = read_design_in_blocks(bytes, starts, key, false, run_in_order);
      EXPECT_EQ(view_of(verdict.read.result, verdict.read.status, verdict.read.lines, 0), expected_verdict.view);
      EXPECT_EQ(shown(block_echo(bytes, verdict)), shown(expected_verdict.echo));
    }
  }
}

// Thousands of long names of one length, twice over in other blocks: the
// kinds' tables meet unequal long names of equal words in their slots, so
// a comparison that took them for equal would show.
TEST(block_reading, tells_long_names_of_one_length_apart) {
  std::string bytes;
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 1000; n < 4000; ++n) bytes += "a rather long name " + std::to_string(n) + "\n";
  }
  bytes += "\n";
  for (int n = 1000; n < 4000; n += 2) {
    bytes += "a rather long name " + std::to_string(n) + "->a rather long name " + std::to_string(n + 1) + "\n";
  }
  const hash_key key{};
  const read_result whole = read_design(bytes, key);
  const read_view expected = view_of(whole.result, whole.status, whole.lines, whole.consumed);
  for (std::size_t count = 1; count <= 8; ++count) {
    const std::vector<std::size_t> starts = block_starts(bytes, count, run_in_order);
    const blocks_read read = read_design_in_blocks(bytes, starts, key, true, run_in_order);
    EXPECT_EQ(view_of(read.read.result, read.read.status, read.read.lines, read.read.consumed), expected) << count;
  }
}

// The echo helpers: a block is its own echo only without carriage returns
// and with its line feed.
TEST(block_reading, echo_is_verbatim_only_without_carriage_returns) {
  struct row {
    std::string_view bytes;
    bool verbatim;
    std::string_view echo;
  };
  const row rows[] = {
      {"", true, ""},
      {"A,B\n", true, "A,B\n"},
      {"A,B", false, "A,B\n"},
      {"A,B\r\n", false, "A,B\n"},
      {"A\rB\n", false, "A\rB\n"},
      {"A\r", false, "A\n"},
      {"\r", false, "\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(shown(r.bytes));
    EXPECT_EQ(echo_is_verbatim(r.bytes), r.verbatim);
    std::string echo;
    append_echo(r.bytes, echo);
    EXPECT_EQ(shown(echo), shown(r.echo));
  }
}

}  // namespace
}  // namespace fdp
