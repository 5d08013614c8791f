// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_BLOCK_READING_H
#define FDPRESERVE_INPUT_BLOCK_READING_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/design_reader.h"
#include "input/task_runner.h"
#include "model/hash.h"

namespace fdp {

// Reading a design held in memory in blocks of whole lines, each block read
// on its own and the blocks' results merged, so that the blocks can be
// read at once (the command runs the tasks on threads; see task_runner).
//
// The result is the sequential reading's (read_design, or design_reader
// without line numbers when `keep_lines` is false), exactly: names in order
// of first appearance, schemas and records in input order with the first
// of equal ones kept, their lines, the lines fed and the bytes consumed.
// How: each block's lines are read into a design of its own, with names
// numbered in the block; the names of all blocks are then found equal
// partition by partition (partitioned_uniques) and numbered in order of
// first appearance; the schemas and records, renamed, are found equal the
// same way. The dependencies are read once the schemas are merged, so that
// a block can stop at a dependency that settles the verdict (see
// design_reader) instead of reading the rest of it into memory.
struct blocks_read {
  read_result read;
  // Empty lines fed for the end of the bytes (0, 1 or 2), after the lines
  // of bytes[0, read.consumed): what the echo adds after those lines.
  std::size_t ends_fed = 0;
};

// A block's lines: how many begin in it, and its first two empty lines.
struct block_scan {
  std::size_t lines = 0;
  std::size_t empties = 0;
  std::size_t empty_line[2] = {};       // their numbers among the block's lines, from 0
  std::size_t empty_begin[2] = {};      // their first byte
  std::size_t empty_end[2] = {};        // one past their line feed (or the end of the bytes)
  std::size_t commas_before_empty = 0;  // commas in the lines before the first empty line
};

// The blocks' lines, scanned before anything is read: where the sections
// end, and so what the reading will consume and feed for the end of the
// bytes (the echo is known before the design is read).
struct block_plan {
  std::vector<std::size_t> starts;
  std::vector<block_scan> scans;
  std::size_t total_lines = 0;
  std::size_t found = 0;             // empty lines found, at most 2
  std::size_t empty_number[2] = {};  // their numbers, from 1
  std::size_t empty_begin[2] = {};   // their bytes (the end of the bytes where not found)
  std::size_t empty_end[2] = {};
  std::size_t consumed = 0;  // as read_result's
  std::size_t lines = 0;     // as read_result's
  std::size_t ends_fed = 0;  // as blocks_read's
  // The names the schemas' lines can hold at most (commas and lines), and
  // the dependencies' lines: what the reading's memory grows with.
  std::size_t schema_names = 0;
  std::size_t dependency_lines = 0;
};

// `starts` are the blocks' first bytes, ascending, the first 0, each one
// just after a line feed (see block_starts); `bytes` is below 2 GiB, so no
// size limit of the design can be reached.
[[nodiscard]] block_plan plan_blocks(std::string_view bytes, std::span<const std::size_t> starts,
                                     const task_runner& run);
// Reads the design by the plan (made for the same bytes).
[[nodiscard]] blocks_read read_planned(std::string_view bytes, const block_plan& plan, hash_key key, bool keep_lines,
                                       const task_runner& run);
// Both.
[[nodiscard]] blocks_read read_design_in_blocks(std::string_view bytes, std::span<const std::size_t> starts,
                                                hash_key key, bool keep_lines, const task_runner& run);

// Where blocks begin so that each section is cut into `count` blocks of
// about equal size: 0, the first empty line, and cuts moved on to just
// after the next line feed (fewer blocks where lines are long).
[[nodiscard]] std::vector<std::size_t> block_starts(std::string_view bytes, std::size_t count, const task_runner& run);

// The largest input read in blocks: below it no name, list or line count
// can reach the design's limits.
inline constexpr std::size_t block_reading_limit = std::size_t{1} << 31U;

// The echo of lines: each line of `bytes` (by the rules of line_end.h, as
// the end of the input when `bytes` does not end in a line feed) and a line
// feed, appended to `out`.
void append_echo(std::string_view bytes, std::string& out);
// Whether the echo of `bytes` is `bytes` itself: no carriage return, and
// a line feed at the end (or no bytes).
[[nodiscard]] bool echo_is_verbatim(std::string_view bytes);

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_BLOCK_READING_H
