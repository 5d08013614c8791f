// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_JOIN_REPORT_H
#define FDPRESERVE_REPORT_JOIN_REPORT_H

// The answers to --lossless and --repair as the last fields of the file's
// JSON object (report/design_report.h), in this order:
//
//   lossless  {"answer": "lossless", "row": LINE, "steps": [{"dependency":
//             LINE, "rows": [LINE, LINE], "column": NAME}, ...]} or
//             {"answer": "lossy", "instance": {"names": [...], "rows":
//             [[...], ...]}}: a row per schema, in the order of "schemas";
//             a distinguished value is the column's name, a fresh one a
//             symbol equal to no name of the design. For two schemas also
//             "two_schemas": {"common": [...], "reached": [...],
//             "determines": LINE or null}.
//   repair    {"add": [[...], ...], "lossless": true|false}, and when the
//             join stays lossy, "key": [...], one more schema that makes it
//             lossless.

#include <string_view>

#include "model/design.h"
#include "report/design_report.h"
#include "report/join_answers.h"
#include "report/json_text.h"

namespace fdp {

// The fields as an object; `bytes` are the file's, for the names' encoding.
[[nodiscard]] report_json join_report_fields(const design& read, text_encoding encoding, join_answers& answers);
// The same fields as JSON text, each with the comma before it, appended to
// `out` without building them (a lossy instance holds a value per schema
// and name): the bytes that the dump of join_report_fields' items gives.
void write_join_report_fields(json_buffer& out, const design& read, text_encoding encoding, join_answers& answers);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_JOIN_REPORT_H
