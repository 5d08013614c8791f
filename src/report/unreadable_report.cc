// SPDX-License-Identifier: MIT
#include "report/unreadable_report.h"

#include "report/design_report.h"
#include "report/encoding.h"
#include "report/message_format.h"
#include "report/terminal_text.h"

namespace fdp {

unreadable_report report_unreadable(const catalog& words, std::string_view file, std::string_view reason) {
  const char* format = words.tr("cannot read the input file: %s: %s");
  const std::string shown = shown_file_name(file);
  unreadable_report report;
  report.message = fill_format(format, {shown, reason});
  // The pieces are converted one by one: in an ISO 8859-2 locale the words
  // and the reason are ISO 8859-2 while the name may well be UTF-8.
  const std::string in_utf8 = fill_format(as_utf8(format), {as_utf8(shown), as_utf8(reason)});
  report_json object = report_json::object();
  object["file"] = as_utf8(file);
  object["error"] = in_utf8;
  report.json = dump_report(object);
  return report;
}

}  // namespace fdp
