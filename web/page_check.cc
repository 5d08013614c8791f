// SPDX-License-Identifier: MIT
#include "page_check.h"

#include <vector>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "report/design_report.h"
#include "report/verdict_text.h"

namespace fdp::web {

page_result check_design(std::string_view file, std::string_view bytes) {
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
  const design& input = read.result;
  // The verdict as the command finds it; the explanation is the second
  // command's, and the tests hold the two to each other.
  page.preserving = preserves_dependencies(input.schemas, input.dependencies);
  page.output.append(verdict_text(page.preserving));
  page.output.push_back('\n');

  const std::vector<dependency_answer> answers = explain_dependencies(input.schemas, input.dependencies);
  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  page.report = dump_report(design_report(file, bytes, read, answers, warnings));
  return page;
}

}  // namespace fdp::web
