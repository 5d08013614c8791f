// SPDX-License-Identifier: MIT
// The WebAssembly module's exports, plain C functions that the page's worker
// calls with pointers into the module's memory. A result is a heap object
// the caller frees, so the module keeps nothing between two checks.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string_view>

#include "page_check.h"
#include "page_words.h"

using fdp::web::page_result;

extern "C" {

// Checks `size` bytes at `bytes` for a file named by `file_size` bytes at
// `file`, its answers said in `language` (0 English, 1 Hungarian).
// Allocation failure aborts the module, and the worker then starts a fresh
// one.
EMSCRIPTEN_KEEPALIVE page_result* fdp_check(const char* file, std::size_t file_size, const char* bytes,
                                            std::size_t size, int language) {
  const fdp::catalog words =
      fdp::web::page_catalog(language == 1 ? fdp::web::page_language::hungarian : fdp::web::page_language::english);
  return new page_result(fdp::web::check_design({file, file_size}, {bytes, size}, words));
}

EMSCRIPTEN_KEEPALIVE int fdp_complete(const page_result* result) { return result->complete ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int fdp_preserving(const page_result* result) { return result->preserving ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* fdp_output(const page_result* result) { return result->output.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_output_size(const page_result* result) { return result->output.size(); }
EMSCRIPTEN_KEEPALIVE const char* fdp_report(const page_result* result) { return result->report.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_report_size(const page_result* result) { return result->report.size(); }
EMSCRIPTEN_KEEPALIVE const char* fdp_words(const page_result* result) { return result->words.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_words_size(const page_result* result) { return result->words.size(); }
// Whether the check traced the textbook's procedure (page_check.h), and the
// trace lines.
EMSCRIPTEN_KEEPALIVE int fdp_traced(const page_result* result) { return result->traced ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* fdp_traces(const page_result* result) { return result->traces.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_traces_size(const page_result* result) { return result->traces.size(); }
// Whether the check answered the join questions (page_check.h), and their words.
EMSCRIPTEN_KEEPALIVE int fdp_joined(const page_result* result) { return result->joined ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* fdp_join_words(const page_result* result) { return result->join_words.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_join_words_size(const page_result* result) { return result->join_words.size(); }
EMSCRIPTEN_KEEPALIVE void fdp_release(page_result* result) { delete result; }

}  // extern "C"
