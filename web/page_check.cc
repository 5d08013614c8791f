// SPDX-License-Identifier: MIT
#include "page_check.h"

#include <limits>
#include <optional>
#include <vector>

#include "analysis/textbook_trace.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/text_report.h"
#include "report/verdict_text.h"

namespace fdp::web {

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > saturated / b ? saturated : a * b; }
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > saturated - b ? saturated : a + b; }

}  // namespace

std::uint64_t trace_work_bound(const design& input) {
  const std::uint64_t records = input.dependencies.size();
  const std::uint64_t passes = plus(input.names.size(), 1);
  const std::uint64_t schemas = input.schemas.size();
  // Without the names of the lists, already past the budget: the lists are
  // not walked.
  const std::uint64_t closings = times(times(records, passes), schemas);
  if (closings > trace_budget) return closings;
  std::uint64_t schema_names = 0;
  for (std::size_t s = 0; s < input.schemas.size(); ++s) schema_names += input.schemas[s].size();
  std::uint64_t dependency_names = 0;
  for (std::size_t r = 0; r < input.dependencies.size(); ++r) {
    const dependency_view record = input.dependencies[r];
    dependency_names += record.left.size() + record.right.size();
  }
  // A pass: every schema's names twice, and per closing the dependencies'
  // names, the result's and one.
  const std::uint64_t pass = plus(times(schema_names, 2), times(schemas, plus(dependency_names, passes)));
  return times(times(records, passes), pass);
}

page_result check_design(std::string_view file, std::string_view bytes, const catalog& words) {
  page_result page;
  const read_result read = read_design(bytes);
  if (read.status == read_status::too_large) {
    page.complete = false;
    return page;
  }
  // The command echoes every line it feeds the reader, each with a plain
  // LF: the lines of the bytes it took, then one empty line for each time
  // the end of the bytes stood for one.
  page.output.reserve(read.consumed + read.lines + 32);
  memory_lines lines(bytes.substr(0, read.consumed));
  for (std::size_t fed = 0; fed < read.lines; ++fed) {
    std::string_view line;
    static_cast<void>(lines.next(line));  // past the taken bytes: an empty line
    page.output.append(line);
    page.output.push_back('\n');
  }

  // The JSON and the sentences from one run of the engine: each answer is
  // written in words as the report writes it. Names show as a UTF-8
  // terminal shows them (the page is UTF-8).
  const design& input = read.result;
  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  display_text shown(bytes, true);
  std::string sentences;
  // The sentence writer keeps references to its palette and its sink.
  const palette plain = palette_for(false);
  const text_sink long_line = [&sentences](std::string_view piece) { sentences += piece; };
  answer_sentences answers(input, shown, words, plain, long_line);
  // The traces through a writer of their own, whose long lines go to them.
  std::optional<trace_maker> traces;
  page.traced = trace_work_bound(input) <= trace_budget;
  if (page.traced) traces.emplace(input.schemas, input.dependencies);
  const text_sink long_trace = [&page](std::string_view piece) { page.traces += piece; };
  answer_sentences trace_lines(input, shown, words, plain, long_trace);
  std::string line;
  const std::size_t lost = write_design_report(
      file, bytes, read, warnings, [&page](std::string_view piece) { page.report += piece; }, report_json::object(),
      [&](std::size_t record, const dependency_answer& answer) {
        line.clear();
        answers.write_answer(line, record, answer);
        sentences += line;
        sentences += '\n';
        if (!traces) return;
        if (answer.status != dependency_status::trivial) {
          line.clear();
          trace_lines.write_trace(line, record, traces->trace(record));
          page.traces += line;
        }
        page.traces += '\n';
      });
  page.preserving = lost == 0;
  page.output.append(verdict_text(page.preserving));
  page.output.push_back('\n');

  page.words = words.tr(page.preserving ? "dependency-preserving" : "not dependency-preserving");
  page.words += '\n';
  page.words += summary_sentence(shown.text(file), lost, input.dependencies.size(), words, plain);
  page.words += '\n';
  page.words += sentences;
  for (const input_warning& warning : warnings) {
    page.words += warning_sentence(warning, shown, words);
    page.words += '\n';
  }
  return page;
}

}  // namespace fdp::web
