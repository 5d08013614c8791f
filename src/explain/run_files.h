// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_RUN_FILES_H
#define FDPRESERVE_EXPLAIN_RUN_FILES_H

#include <string>

#include "explain/exit_status.h"
#include "explain/explain_file.h"
#include "explain/options.h"

namespace fdp::explain {

// Explains every file of `chosen`, in order, and ends a text run of more
// than one file with the summary line across them. Each file's warnings and
// errors reach standard error at their place among the answers, also when
// both streams go to one file. Returns the worst status of the files; a
// file that exhausts memory ends the run with `trouble`.
[[nodiscard]] exit_status explain_files(const std::string& program, const options& chosen, streams& io);

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_RUN_FILES_H
