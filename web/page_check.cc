#include "page_check.h"

#include <utility>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "cli/verdict_text.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "report/design_report.h"

namespace fdp::web {

page_result check_design(std::string_view file, std::string_view bytes) {
  page_result page;
  // The echo is built line by line as the reader takes the lines, as the
  // command writes it: every line fed, the empty ones that the end of the
  // bytes stands for included, ends in a plain LF.
  page.output.reserve(bytes.size() + 32);
  memory_lines lines(bytes);
  design_reader reader;
  read_status status = read_status::more;
  while (status == read_status::more) {
    std::string_view line;
    static_cast<void>(lines.next(line));  // at the end of the bytes: an empty line
    page.output.append(line);
    page.output.push_back('\n');
    status = reader.feed(line);
  }
  if (status == read_status::too_large) {
    page.complete = false;
    return page;
  }
  const read_result read{reader.take(), status, lines.position()};
  const design& input = read.result;
  page.preserving = preserves_dependencies(input.schemas, input.dependencies);
  page.output.append(verdict_text(page.preserving));
  page.output.push_back('\n');

  const std::vector<dependency_answer> answers = explain_dependencies(input.schemas, input.dependencies);
  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  page.report = design_report(file, bytes, read, answers, warnings).dump();
  return page;
}

}  // namespace fdp::web
