// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_DESIGN_REPORT_H
#define FDPRESERVE_REPORT_DESIGN_REPORT_H

// The JSON object of one file, as `fdpreserve-explain --format=json` prints
// it (one per line) and the web page shows it. The fields, in this order:
//
//   file          the file name as given
//   verdict       "preserving" or "not-preserving"
//   encoding      "UTF-8" or "ISO-8859-2": how the names were read
//   schemas       [{"line": N, "names": [...]}], each kept schema at its first line
//   dependencies  [{"line": N, "left": [...], "right": [...], "status": S, ...}]
//                 S "trivial"; "embedded" with "schema": LINE; "derived" with
//                 "steps": [{"schema": LINE, "adds": [...]}]; "lost" with
//                 "reached", "missing" and "unheld"; with the trace asked for, each
//                 that is not trivial also "trace": [{"pass": P, "schema": LINE,
//                 "adds": [...]}], the closings of the textbook's procedure
//                 that add a name (analysis/textbook_trace.h)
//   lost          how many dependencies are lost
//   warnings      [{"line": N, "kind": K, "message": "..."}], the message in English
//
// Names are UTF-8: converted from ISO 8859-2 when the file is not valid UTF-8.
// Keys keep this order (ordered_json), so the line reads like the manual page.
// Nothing here throws but for a failed allocation; dump the result with
// `dump_report`, which cannot meet invalid UTF-8.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explanation.h"
#include "input/design_reader.h"
#include "input/warnings.h"
#include "report/encoding.h"
#include "report/json_text.h"

namespace fdp {

using report_json = nlohmann::ordered_json;

[[nodiscard]] std::string_view status_name(dependency_status status);

// `answers[r]` is the answer for record r of `read.result.dependencies`.
[[nodiscard]] report_json design_report(std::string_view file, std::string_view bytes, const read_result& read,
                                        const std::vector<dependency_answer>& answers,
                                        const std::vector<input_warning>& warnings);

// The same bytes as dump_report(design_report(...)), handed to `write` in
// pieces as they are made: one dependency's answer and object at a time, so
// that a file of many dependencies costs no more than its design. Returns
// how many dependencies are lost; the verdict comes from the same engine.
// `on_answer`, when given, sees each answer as it is written, so that a
// front end that shows the answers in words (the page) runs the engine once.
using answer_observer = std::function<void(std::size_t record, const dependency_answer& answer)>;
// The fields of `more` (an object), if any, follow the warnings.
std::size_t write_design_report(std::string_view file, std::string_view bytes, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write,
                                const report_json& more = report_json::object(), const answer_observer& on_answer = {},
                                bool with_trace = false);
// The same once the bytes are gone: `encoding` is encoding_of(bytes).
std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write,
                                const report_json& more = report_json::object(), const answer_observer& on_answer = {},
                                bool with_trace = false);
// The same with the fields after the warnings written by `more` straight
// into the report's buffer, each with the comma before it.
using field_writer = std::function<void(json_buffer& out)>;
std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const field_writer& more,
                                const answer_observer& on_answer = {}, bool with_trace = false);

// The same with the explainer of the design made by the caller (its
// verdict is the head's), and the dependencies' entries written by
// `dependencies` instead of one at a time here: it is handed the explainer, and
// the sink after the text before the first entry has gone through it,
// writes every entry in list order, a comma between each two, and returns
// how many dependencies are lost. The command writes pieces of the list at
// once so (see dependency_entries).
using entries_writer =
    std::function<std::size_t(dependency_explainer& explainer, const std::function<void(std::string_view)>& write)>;
std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const field_writer& more,
                                dependency_explainer& explainer, const entries_writer& dependencies);

// One dependency's entry, the bytes write_design_report writes for it.
// Writers of their own may write different records at once. Holds the
// design by reference: it must outlive the writer.
class dependency_entries {
 public:
  dependency_entries(const design& read, text_encoding encoding);
  dependency_entries(const dependency_entries&) = delete;
  dependency_entries& operator=(const dependency_entries&) = delete;
  ~dependency_entries();

  // Appends record `record`'s entry, without the comma before it. With
  // `spill`, the text goes to it in pieces as it is made, `out` first.
  void write(std::string& out, std::size_t record, const dependency_answer& answer,
             const std::function<void(std::string_view)>* spill = nullptr);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The English message of a warning, in the encoding of the file's bytes.
[[nodiscard]] std::string warning_message(const input_warning& warning);

// One line of JSON, without the line feed.
[[nodiscard]] std::string dump_report(const report_json& report);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_DESIGN_REPORT_H
