// SPDX-License-Identifier: MIT
#include "explain/unreadable_file.h"

#include <cstring>

#include "explain/messages.h"
#include "report/unreadable_report.h"

namespace fdp::explain {

// Builds one report from the locale's catalog and the system's error text, then sends its message
// to standard error and, for JSON that is not quiet, its object to standard output.
void report_unreadable_file(const std::string& program, const std::string& file, int error, const options& chosen,
                            streams& io) {
  // Reads the parameter, not errno, which earlier calls may have changed.
  const unreadable_report report = report_unreadable(gettext_catalog(), file, std::strerror(error));
  const std::string line = program + ": " + report.message + "\n";
  static_cast<void>(std::fwrite(line.data(), 1, line.size(), io.err));
  if (chosen.format == output_format::json && chosen.detail != detail_level::quiet) {
    const std::string object = report.json + "\n";
    static_cast<void>(std::fwrite(object.data(), 1, object.size(), io.out));
  }
}

}  // namespace fdp::explain
