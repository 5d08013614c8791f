// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_WEB_PAGE_CHECK_H
#define FDPRESERVE_WEB_PAGE_CHECK_H

#include <cstdint>
#include <string>
#include <string_view>

#include "model/design.h"
#include "report/catalog.h"

namespace fdp::web {

// What the page shows for one input.
struct page_result {
  bool complete = true;     // false: a size limit of the reader was passed, nothing below was computed
  bool preserving = false;  // the verdict of fdpreserve
  std::string output;       // exactly the bytes fdpreserve writes: the echo and the verdict line
  // The JSON object fdpreserve-explain --format=json --lossless --repair
  // prints for the file when `joined`, else that of --format=json.
  std::string report;
  // fdpreserve-explain's words for the same answers, in the page's language,
  // a line each: the verdict ("dependency-preserving"), the summary line,
  // then a sentence per dependency (its line after "FILE:LINE: RECORD: ") and a
  // sentence per warning (after "FILE:LINE: warning: "), in the JSON's order.
  std::string words;
  // Whether `traces` holds the textbook's traces: only a design within
  // trace_budget gets them, so that no large design's check is slower.
  bool traced = false;
  // fdpreserve-explain --trace's lines under each dependency, in the JSON's
  // order: a dependency's trace lines (none for a trivial one), each as the
  // command indents it, then an empty line. Empty when not `traced`.
  std::string traces;
  // Whether the join questions were answered (fdpreserve-explain --lossless
  // --repair): only a design within join_budget and tableau_budget gets
  // them, and then the JSON holds their fields too.
  bool joined = false;
  // Their words, the lines the command prints after the summary, each as
  // "LINE\tSENTENCE": LINE the line the command names after "FILE:" (a
  // chase step's dependency), 0 where it names none. Three blocks, each
  // ended by an empty line: the chase (for a lossy join its first line
  // alone: the page draws the tableau from the JSON), the rule for two
  // schemas, the repair. Empty when not `joined`.
  std::string join_words;
};

// A bound on the work of the textbook's trace of every dependency of
// `input`: per dependency at most one pass per name and one more, per pass
// a closing per schema, each touching at most every dependency's names, the
// schema's and the result's. Saturates at the largest value.
[[nodiscard]] std::uint64_t trace_work_bound(const design& input);
// The designs whose trace_work_bound is at most this get their traces with
// the check. A course's designs stay far below it (a design of the examples
// adds a tenth of a millisecond); the slowest found within it, a chain of 48
// two-name schemas in reverse order that every trace crosses one pass a
// name, takes 18 ms in node.
inline constexpr std::uint64_t trace_budget = std::uint64_t{1} << 26;

// A bound on the work of the join questions for `input`: the chase's
// tableau, a row per schema and per schema the repair may add, a column
// per name, filled three times (the design's, the repaired design's and
// the one with its key), and the repair's preservation tests, one per
// name of a dependency and per dependency and three more, each over every
// name of the lists. Saturates at the largest value.
[[nodiscard]] std::uint64_t join_work_bound(const design& input);
// The designs whose join_work_bound is at most this get the join answers
// with the check, so that no large design's check is slower: a lossy
// tableau of a million cells is a JSON of megabytes, and the repair's
// tests grow with the square of the design. A course's designs stay far
// below it.
inline constexpr std::uint64_t join_budget = std::uint64_t{1} << 25;

// The cells of the chase's tableau for `input`, a row per schema and a
// column per name: a lossy answer's JSON holds every one of them.
[[nodiscard]] std::uint64_t tableau_cells(const design& input);
// The designs whose tableau_cells is at most this, and whose
// join_work_bound is within join_budget, get the join answers: a lossy
// answer's JSON then stays within a few megabytes.
inline constexpr std::uint64_t tableau_budget = std::uint64_t{1} << 18;

// Reads `bytes` as fdpreserve reads a file named `file` and answers as the
// command and fdpreserve-explain do, with no run of the engine beside the
// report's. Pure: the wasm entry and the native timing run share it, so
// the page's times are the same code's.
[[nodiscard]] page_result check_design(std::string_view file, std::string_view bytes, const catalog& words);

}  // namespace fdp::web

#endif  // FDPRESERVE_WEB_PAGE_CHECK_H
