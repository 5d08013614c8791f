// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_EXIT_STATUS_H
#define FDPRESERVE_EXPLAIN_EXIT_STATUS_H

// The exit statuses of fdpreserve-explain, as cmp and grep use them. Only
// main turns them into a number; every other part returns one of these.

namespace fdp::explain {

enum class exit_status {
  preserving = 0,      // every file read and preserving (and --help, --version)
  not_preserving = 1,  // every file read, some not preserving
  trouble = 2,         // some file could not be read, a bad option, or output failed
};

// The status of a run of several files: the worst of them.
[[nodiscard]] constexpr exit_status worse(exit_status a, exit_status b) { return a < b ? b : a; }

[[nodiscard]] constexpr int exit_code(exit_status status) { return static_cast<int>(status); }

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_EXIT_STATUS_H
