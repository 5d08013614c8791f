// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_TEXT_REPORT_H
#define FDPRESERVE_REPORT_TEXT_REPORT_H

// One file's explanation as lines of text, the way fdpreserve-explain
// prints it: a line per dependency (FILE:LINE: RECORD: ANSWER), a summary
// line, and the warnings (FILE:LINE: warning: TEXT), each in the words of a
// catalog.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/textbook_trace.h"
#include "input/warnings.h"
#include "model/design.h"
#include "report/catalog.h"
#include "report/display_text.h"

namespace fdp {

// The escape sequences of one stream, all empty when it gets no colour.
// The colours are GCC's: bold locations, bold magenta warnings, bold red
// for what is lost.
struct palette {
  const char* bold = "";
  const char* red = "";
  const char* magenta = "";
  const char* reset = "";
};

[[nodiscard]] palette palette_for(bool colored);

// Takes the text as it is made, a line or a piece of a long line at a time.
using text_sink = std::function<void(std::string_view)>;

// One dependency's answer in the words of a catalog, as its line reads
// after "FILE:LINE: ": the record, ": ", the answer. The page shows these
// sentences, so the command and the page say the same words.
class answer_sentences {
 public:
  // `overflow` takes the front of a line that grows past a buffer's worth
  // (a derivation of thousands of steps), which `write` then leaves out.
  // Every argument is held by reference: each must outlive the writer.
  answer_sentences(const design& read, display_text& shown, const catalog& words, const palette& colors,
                   const text_sink& overflow);
  answer_sentences(const answer_sentences&) = delete;
  answer_sentences& operator=(const answer_sentences&) = delete;
  ~answer_sentences();

  // Appends the sentence of record `record`, whose answer is `answer`.
  void write(std::string& out, std::size_t record, const dependency_answer& answer);
  // The answer alone, after "RECORD: ": the page shows the record's names
  // from the JSON, one box each.
  void write_answer(std::string& out, std::size_t record, const dependency_answer& answer);
  // The textbook's trace of record `record`, its lines indented under the
  // record's own.
  void write_trace(std::string& out, std::size_t record, const dependency_trace& trace);

 private:
  struct state;
  const design& read_;
  display_text& shown_;
  std::unique_ptr<state> state_;
};

// One file's explanation lines, a dependency at a time, as
// write_text_explanations writes them: "FILE:LINE: RECORD: ANSWER", a line
// feed, and the trace when one is given. Writers of their own (each its own
// display_text) may write different records at once, so that the command
// can cut the list into pieces. Every argument is held by reference.
class explanation_lines {
 public:
  // `overflow` takes the front of a line that grows past a buffer's worth,
  // as answer_sentences' does.
  explanation_lines(std::string_view label, const design& read, display_text& shown, const catalog& words,
                    const palette& colors, const text_sink& overflow);

  // Appends record `record`'s line, then `trace`'s lines when not null.
  void write(std::string& out, std::size_t record, const dependency_answer& answer, const dependency_trace* trace);

 private:
  std::string_view label_;
  const design& read_;
  const palette& colors_;
  answer_sentences sentences_;
};

// A warning's words, as its line reads after "FILE:LINE: warning: ".
[[nodiscard]] std::string warning_sentence(const input_warning& warning, display_text& shown, const catalog& words);

// The summary line without its line feed: "LABEL: VERDICT: N of M
// dependencies lost".
[[nodiscard]] std::string summary_sentence(std::string_view label, std::size_t lost, std::size_t total,
                                           const catalog& words, const palette& colors);

// Every warning of the file, a line each. `label` names the file, shown as
// a terminal may show it.
void write_text_warnings(std::string_view label, const std::vector<input_warning>& warnings, display_text& shown,
                         const catalog& words, const palette& colors, const text_sink& write);

// A line per dependency, only the lost ones when `lost_only`, then the
// summary line. With `with_trace`, the line of each dependency that is not
// trivial is followed by its textbook trace (analysis/textbook_trace.h),
// indented: a line per closing that adds a name, then the conclusion.
// Returns how many dependencies are lost.
std::size_t write_text_explanations(std::string_view label, const design& read, display_text& shown,
                                    const catalog& words, bool lost_only, const palette& colors, const text_sink& write,
                                    bool with_trace = false);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_TEXT_REPORT_H
