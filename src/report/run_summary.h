// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_RUN_SUMMARY_H
#define FDPRESERVE_REPORT_RUN_SUMMARY_H

// The line that ends fdpreserve-explain's text output over several files:
// how many files were found preserving, not preserving and unreadable.

#include <cstddef>
#include <string>

#include "report/catalog.h"

namespace fdp {

struct run_tally {
  std::size_t preserving = 0;
  std::size_t not_preserving = 0;
  std::size_t unreadable = 0;

  [[nodiscard]] std::size_t files() const { return preserving + not_preserving + unreadable; }
};

// "N files: P dependency-preserving, L not dependency-preserving, U
// unreadable", in the catalog's words, with its line feed.
[[nodiscard]] std::string run_summary_line(const catalog& words, const run_tally& tally);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_RUN_SUMMARY_H
