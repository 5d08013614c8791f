// SPDX-License-Identifier: MIT
#include "page_check.h"

#include <vector>

#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/text_report.h"
#include "report/verdict_text.h"

namespace fdp::web {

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
  std::string line;
  const std::size_t lost = write_design_report(
      file, bytes, read, warnings, [&page](std::string_view piece) { page.report += piece; }, report_json::object(),
      [&](std::size_t record, const dependency_answer& answer) {
        line.clear();
        answers.write_answer(line, record, answer);
        sentences += line;
        sentences += '\n';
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
