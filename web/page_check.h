// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_WEB_PAGE_CHECK_H
#define FDPRESERVE_WEB_PAGE_CHECK_H

#include <string>
#include <string_view>

#include "report/catalog.h"

namespace fdp::web {

// What the page shows for one input.
struct page_result {
  bool complete = true;     // false: a size limit of the reader was passed, nothing below was computed
  bool preserving = false;  // the verdict of fdpreserve
  std::string output;       // exactly the bytes fdpreserve writes: the echo and the verdict line
  std::string report;       // the JSON object fdpreserve-explain --format=json prints for the file
  // fdpreserve-explain's words for the same answers, in the page's language,
  // a line each: the verdict ("dependency-preserving"), the summary line,
  // then a sentence per dependency (its line after "FILE:LINE: RECORD: ") and a
  // sentence per warning (after "FILE:LINE: warning: "), in the JSON's order.
  std::string words;
};

// Reads `bytes` as fdpreserve reads a file named `file` and answers as the
// command and fdpreserve-explain do, with no run of the engine beside the
// report's. Pure: the wasm entry and the native timing run share it, so
// the page's times are the same code's.
[[nodiscard]] page_result check_design(std::string_view file, std::string_view bytes, const catalog& words);

}  // namespace fdp::web

#endif  // FDPRESERVE_WEB_PAGE_CHECK_H
