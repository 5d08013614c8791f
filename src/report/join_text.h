// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_JOIN_TEXT_H
#define FDPRESERVE_REPORT_JOIN_TEXT_H

// The answers to --lossless and --repair as lines of text, after the
// explanation's summary, in the words of a catalog: FILE: for what holds
// of the design, FILE:LINE: for a chase step (the dependency's line) and
// a tableau row (its schema's line).

#include <string_view>

#include "model/design.h"
#include "report/catalog.h"
#include "report/display_text.h"
#include "report/join_answers.h"
#include "report/text_report.h"

namespace fdp {

void write_text_join_answers(std::string_view label, const design& read, join_answers& answers, display_text& shown,
                             const catalog& words, const text_sink& write);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_JOIN_TEXT_H
