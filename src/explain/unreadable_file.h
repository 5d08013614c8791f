// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_UNREADABLE_FILE_H
#define FDPRESERVE_EXPLAIN_UNREADABLE_FILE_H

#include <string>

#include "explain/explain_file.h"
#include "explain/options.h"

namespace fdp::explain {

// Says that `file` could not be read (`error` an errno value): one line on
// standard error in the locale's words, PROGRAM: MESSAGE, and in JSON output
// the file's object with the same message, so that every file named has its
// line. Nothing goes to standard output under --quiet.
void report_unreadable_file(const std::string& program, const std::string& file, int error, const options& chosen,
                            streams& io);

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_UNREADABLE_FILE_H
