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
#include "report/encoding.h"
#include "report/join_answers.h"
#include "report/join_report.h"
#include "report/join_text.h"
#include "report/text_report.h"
#include "report/verdict_text.h"

namespace fdp::web {

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > saturated / b ? saturated : a * b; }
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > saturated - b ? saturated : a + b; }

std::uint64_t schema_names(const design& input) {
  std::uint64_t names = 0;
  for (std::size_t s = 0; s < input.schemas.size(); ++s) names += input.schemas[s].size();
  return names;
}

std::uint64_t dependency_names(const design& input) {
  std::uint64_t names = 0;
  for (std::size_t r = 0; r < input.dependencies.size(); ++r) {
    const dependency_view record = input.dependencies[r];
    names += record.left.size() + record.right.size();
  }
  return names;
}

// The lines write_text_join_answers writes with an empty label (":
// SENTENCE" or ":LINE: SENTENCE") as "LINE\tSENTENCE", LINE 0 for none;
// at most `keep` of them, then the block's empty line.
class join_block {
 public:
  explicit join_block(std::string& out) : out_(out) {}
  [[nodiscard]] text_sink sink() {
    return [this](std::string_view piece) { pending_ += piece; };
  }
  void end(std::size_t keep) {
    std::size_t start = 0;
    for (std::size_t kept = 0; kept < keep && start < pending_.size(); ++kept) {
      std::size_t stop = pending_.find('\n', start);
      if (stop == std::string::npos) stop = pending_.size();
      const std::string_view line = std::string_view(pending_).substr(start, stop - start);
      start = stop + 1;
      // ": " opens a sentence of the design; ":" and digits, one of a line.
      std::size_t digits = 1;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      const bool located = digits > 1 && line.substr(digits, 2) == ": ";
      const std::size_t text = located ? digits + 2 : std::min<std::size_t>(2, line.size());
      out_.append(located ? line.substr(1, digits - 1) : "0");
      out_.push_back('\t');
      out_.append(line.substr(text));
      out_.push_back('\n');
    }
    out_.push_back('\n');
    pending_.clear();
  }

 private:
  std::string& out_;
  std::string pending_;
};

// The words of the three answers, a block each (page_result::join_words).
// Each answer is moved into a join_answers of its own, which the command's
// writer words alone.
std::string join_sentences(const design& input, join_answers& answers, display_text& shown, const catalog& words) {
  std::string out;
  join_block block(out);
  const text_sink sink = block.sink();
  constexpr std::size_t every_line = std::numeric_limits<std::size_t>::max();
  {
    join_answers chase;
    const bool lossy = answers.lossless && !answers.lossless->lossless;
    chase.lossless = std::move(answers.lossless);
    write_text_join_answers("", input, chase, shown, words, sink);
    block.end(lossy ? 1 : every_line);
  }
  {
    join_answers rule;
    rule.rule = std::move(answers.rule);
    write_text_join_answers("", input, rule, shown, words, sink);
    block.end(every_line);
  }
  {
    join_answers repair;
    repair.repair = std::move(answers.repair);
    write_text_join_answers("", input, repair, shown, words, sink);
    block.end(every_line);
  }
  return out;
}

}  // namespace

std::uint64_t join_work_bound(const design& input) {
  const std::uint64_t records = input.dependencies.size();
  const std::uint64_t rows = plus(plus(input.schemas.size(), records), 1);
  const std::uint64_t cells = times(times(rows, input.names.size()), 3);
  if (cells > join_budget) return cells;  // the lists are not walked
  const std::uint64_t in_records = dependency_names(input);
  const std::uint64_t names = plus(schema_names(input), in_records);
  const std::uint64_t tests = times(plus(plus(in_records, records), 3), plus(names, 1));
  return plus(cells, tests);
}

std::uint64_t tableau_cells(const design& input) { return times(input.schemas.size(), input.names.size()); }

std::uint64_t trace_work_bound(const design& input) {
  const std::uint64_t records = input.dependencies.size();
  const std::uint64_t passes = plus(input.names.size(), 1);
  const std::uint64_t schemas = input.schemas.size();
  // Without the names of the lists, already past the budget: the lists are
  // not walked.
  const std::uint64_t closings = times(times(records, passes), schemas);
  if (closings > trace_budget) return closings;
  // A pass: every schema's names twice, and per closing the dependencies'
  // names, the result's and one.
  const std::uint64_t pass = plus(times(schema_names(input), 2), times(schemas, plus(dependency_names(input), passes)));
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
  // The join questions' fields close the JSON, as the command's
  // --format=json --lossless --repair writes them, from one answer.
  std::optional<join_answers> joins;
  report_json join_fields = report_json::object();
  page.joined = tableau_cells(input) <= tableau_budget && join_work_bound(input) <= join_budget;
  if (page.joined) {
    joins = answer_join_questions(input, {true, true});
    join_fields = join_report_fields(input, encoding_of(bytes), *joins);
  }
  std::string line;
  const std::size_t lost = write_design_report(
      file, bytes, read, warnings, [&page](std::string_view piece) { page.report += piece; }, join_fields,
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
  // After the JSON: the tableau's fresh values are numbered as it read them.
  if (joins) page.join_words = join_sentences(input, *joins, shown, words);
  return page;
}

}  // namespace fdp::web
