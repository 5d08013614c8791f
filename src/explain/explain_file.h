// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_EXPLAIN_FILE_H
#define FDPRESERVE_EXPLAIN_EXPLAIN_FILE_H

#include <cstdio>
#include <string>

#include "explain/exit_status.h"
#include "explain/options.h"
#include "report/text_report.h"

namespace fdp::explain {

struct streams {
  std::FILE* out;
  std::FILE* err;
  palette out_colors;
  palette err_colors;
  bool names_to_utf8;  // the locale is UTF-8: ISO 8859-2 names are converted for display
};

// Reads one file ("-": standard input) by the rules of fdpreserve, explains
// every dependency and writes as `chosen` asks. A file that cannot be read
// gives one line on `err` in the locale's words (and, in JSON, its object
// on `out`: see unreadable_file.h), and `trouble`.
[[nodiscard]] exit_status explain_file(const std::string& program, const std::string& file, const options& chosen,
                                       streams& io);

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_EXPLAIN_FILE_H
