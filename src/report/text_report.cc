// SPDX-License-Identifier: MIT
#include "report/text_report.h"

#include <memory>
#include <optional>
#include <utility>

#include "analysis/explanation.h"
#include "analysis/textbook_trace.h"
#include "report/message_format.h"
#include "report/warning_text.h"

namespace fdp {

// Turns the answers about a design's dependencies into lines of text in a catalog's words, and
// passes them to a sink. write_text_explanations asks dependency_explainer for one answer at a
// time; explanation_lines puts the location before it, answer_sentences adds the record, and
// line_writer fills the formats that line_words keeps. All of them append to one string owned by
// the caller. A long answer or trace hands that string to the sink and clears it on the way, so
// what is left in it afterwards may be only the end of the text and still has to be written.
// Warnings and the summary are built apart from this, with fill_format.
palette palette_for(bool colored) {
  if (!colored) return {};
  return {"\033[01m", "\033[01;31m", "\033[01;35m", "\033[m"};
}

namespace {

// The reset follows only when a colour was written, so a palette of empty strings leaves the text
// without a single escape byte. `color` is read at once and must not be null; "no colour" is the
// empty string.
void paint(std::string& out, const char* color, std::string_view text, const palette& colors) {
  if (*color != '\0') out += color;
  out += text;
  if (*color != '\0') out += colors.reset;
}

std::string painted(const char* color, std::string_view text, const palette& colors) {
  std::string out;
  paint(out, color, text, colors);
  return out;
}

// The words of the explanation lines, translated once per file.
struct line_words {
  // The initializers read the parameter `words`, not the member words_: members are set up in the
  // order of their declaration, and words_ comes after these, so it is not bound yet when they
  // run.
  explicit line_words(const catalog& words)
      : trivial(words.tr("trivial: the right side lies within the left side")),
        embedded(words.tr("embedded in line %s (%s)")),
        preserved(words.tr("preserved")),
        lost(words.tr("lost")),
        reach_nothing(words.tr("from the empty left side the schemas reach nothing")),
        trace_head(words.tr("pass %s, line %s (%s)")),
        trace_none_held(words.tr("it holds no name of the result")),
        trace_closed(words.tr("closed within it: %s")),
        trace_result(words.tr("result: %s")),
        trace_reached(words.tr("the result holds the right side: preserved")),
        trace_stopped(words.tr("pass %s adds nothing, and the result lacks %s: lost")),
        words_(words) {}

  std::string trivial;
  compiled_format embedded;
  std::string preserved;
  std::string lost;
  std::string reach_nothing;
  compiled_format trace_head;
  std::string trace_none_held;
  compiled_format trace_closed;
  compiled_format trace_result;
  std::string trace_reached;
  compiled_format trace_stopped;

  // The reference returned here, and by the functions like it below, points either into this
  // object's table or into `spare`. The caller must keep `spare` alive while it uses the format,
  // and must be done with one format before it passes the same `spare` again.
  const compiled_format& missing_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(missing_, spare, count,
                   [this](std::size_t n) { return words_.plural("%s is missing", "%s are missing", n); });
  }
  // The forms that name a list take its count, so that a language can say
  // "this" of one name and "these" of several.
  const compiled_format& step_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(step_, spare, count, [this](std::size_t n) {
      return words_.plural("line %s (%s) gives %s", "line %s (%s) gives %s", n);
    });
  }
  // A citation: the line of a dependency shown preserved, the dependency,
  // and the names of its right side it adds.
  const compiled_format& citation_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(citation_, spare, count, [this](std::size_t n) {
      return words_.plural("line %s (%s), preserved, gives %s", "line %s (%s), preserved, gives %s", n);
    });
  }
  const compiled_format& reach_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(reach_, spare, count, [this](std::size_t n) {
      return words_.plural("from %s the schemas reach only %s", "from %s the schemas reach only %s", n);
    });
  }
  const compiled_format& reach_from_empty_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(reach_from_empty_, spare, count, [this](std::size_t n) {
      return words_.plural("from the empty left side the schemas reach only %s",
                           "from the empty left side the schemas reach only %s", n);
    });
  }
  const compiled_format& held_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(held_, spare, count, [this](std::size_t n) {
      return words_.plural("of the result it holds %s", "of the result it holds %s", n);
    });
  }
  const compiled_format& adds_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(adds_, spare, count, [this](std::size_t n) { return words_.plural("adds %s", "adds %s", n); });
  }
  const compiled_format& unheld_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(unheld_, spare, count,
                   [this](std::size_t n) { return words_.plural("no schema holds %s", "no schema holds %s", n); });
  }

 private:
  template <typename Lookup>
  static const compiled_format& counted(std::vector<std::optional<compiled_format>>& kept,
                                        std::optional<compiled_format>& spare, std::size_t count, Lookup lookup) {
    // Counts 0 to 15 have a slot in the table, looked up the first time and kept. From 16 on the
    // caller's spare is used and always filled anew, since it may still hold the form for another
    // count or of another sentence. So a count of 3 costs one lookup per file, and a count of 20
    // one at each use.
    std::optional<compiled_format>& slot = count < kept.size() ? kept[count] : spare;
    if (!slot || count >= kept.size()) slot.emplace(lookup(count));
    return *slot;
  }

  // Used long after construction, whenever a count is met for the first time, so the catalog must
  // outlive this object. Those first uses also change the tables, so two threads must not share
  // one line_words.
  const catalog& words_;
  // The plural form by count; the counts of names stay small, so a few are kept.
  std::vector<std::optional<compiled_format>> missing_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> unheld_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> step_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> citation_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> reach_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> reach_from_empty_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> held_ = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> adds_ = std::vector<std::optional<compiled_format>>(16);
};

// One file's explanation lines, each built in one reused buffer.
class line_writer {
 public:
  line_writer(const design& read, display_text& shown, const palette& colors, line_words& words, const text_sink& write)
      : read_(read), shown_(shown), colors_(colors), words_(words), write_(write) {}

  // Fills the pair "line %s (%s)" with which the formats name a schema: argument 0 is its line
  // number, any other its text. A format with something before the pair must shift its argument
  // number first, as trace does.
  void schema_at(std::string& out, std::uint32_t schema, std::size_t argument) {
    if (argument == 0) {
      append_number(out, read_.schema_line(schema));
    } else {
      shown_.schema(out, read_.schemas[schema], read_.names);
    }
  }

  // Appends the answer without a line feed. The trivial, embedded and derived cases return from
  // inside the switch; lost leaves it and is written below. A status added without a case of its
  // own would leave the switch too and be reported as lost.
  void explanation(std::string& out, dependency_view record, const dependency_answer& answer) {
    const name_table& names = read_.names;
    switch (answer.status) {
      case dependency_status::trivial:
        out += words_.trivial;
        return;
      case dependency_status::embedded:
        words_.embedded.write(out, [&](std::string& to, std::size_t k) { schema_at(to, answer.schema, k); });
        return;
      case dependency_status::derived: {
        out += words_.preserved;
        out += ':';
        for (std::size_t i = 0; i < answer.steps.size(); ++i) {
          // The size is tested between steps, so a piece ends after a whole step and can pass the
          // limit by the length of one. The first piece also carries whatever the caller had put
          // in `out`, such as the location and the record.
          const derivation_step& step = answer.steps[i];
          // A derivation of thousands of steps goes out as it is written.
          if (out.size() > flush_at) {
            write_(out);
            out.clear();
          }
          // The index decides the separator, not whether `out` is empty: after a flush the buffer
          // is empty in the middle of the list, and the next piece must still begin with "; ".
          out += i == 0 ? " " : "; ";
          std::optional<compiled_format> spare;
          // A step rests either on another dependency or on a schema. `cited` is used as an index
          // into the dependencies and `schema` as one into the schemas, so this test must come
          // before either is read.
          if (step.cites()) {
            words_.citation_for(step.adds.size(), spare).write(out, [&](std::string& to, std::size_t k) {
              if (k == 0) {
                append_number(to, read_.dependency_line(step.cited));
              } else if (k == 1) {
                shown_.cited_record(to, read_.dependencies[step.cited], names);
              } else {
                shown_.names(to, step.adds, names);
              }
            });
            continue;
          }
          words_.step_for(step.adds.size(), spare).write(out, [&](std::string& to, std::size_t k) {
            if (k < 2) {
              schema_at(to, step.schema, k);
            } else {
              shown_.names(to, step.adds, names);
            }
          });
        }
        return;
      }
      case dependency_status::lost:
        break;
    }
    paint(out, colors_.red, words_.lost, colors_);
    out += ": ";
    std::optional<compiled_format> spare;
    // An empty left side has no names to put after "from", so it gets sentences of its own, and
    // one more when nothing is reached at all. The plural form follows the number of names
    // reached, not of those on the left: one name that reaches three asks for the form of 3. A
    // full answer reads like "lost: from A the schemas reach only A; C is missing; no schema holds
    // C".
    if (!record.left.empty()) {
      words_.reach_for(answer.reached.size(), spare).write(out, [&](std::string& to, std::size_t k) {
        shown_.names(to, k == 0 ? record.left : attribute_span(answer.reached), names);
      });
    } else if (!answer.reached.empty()) {
      words_.reach_from_empty_for(answer.reached.size(), spare).write(out, [&](std::string& to, std::size_t) {
        shown_.names(to, answer.reached, names);
      });
    } else {
      out += words_.reach_nothing;
    }
    out += "; ";
    // One `spare` serves the reach, missing and unheld sentences in turn. With 16 or more names
    // this lookup overwrites the previous format, which has been written out by then.
    words_.missing_for(answer.missing.size(), spare).write(out, [&](std::string& to, std::size_t) {
      shown_.names(to, answer.missing, names);
    });
    if (!answer.unheld.empty()) {
      out += "; ";
      words_.unheld_for(answer.unheld.size(), spare).write(out, [&](std::string& to, std::size_t) {
        shown_.names(to, answer.unheld, names);
      });
    }
  }

  // The textbook's trace of a record, a line per closing that adds a name,
  // then the conclusion, each indented under the record's line.
  void trace(std::string& out, dependency_view record, const dependency_trace& trace) {
    const name_table& names = read_.names;
    std::optional<compiled_format> spare;
    // The trace gives only what each closing adds, so the running result is rebuilt here: it
    // starts as the left side and grows in the order of the closings. For a left side A and
    // closings that add B and then C, the lines show A, B and then A, B, C.
    attribute_list result(record.left.begin(), record.left.end());
    for (const trace_closing& closing : trace.closings) {
      out += "  ";
      words_.trace_head.write(out, [&](std::string& to, std::size_t k) {
        if (k == 0) {
          append_number(to, closing.pass);
        } else {
          // In "pass %s, line %s (%s)" the schema's pair starts at argument 1, so 1 and 2 become
          // schema_at's 0 and 1: the line number, then the text.
          schema_at(to, closing.schema, k - 1);
        }
      });
      out += ": ";
      if (closing.held.empty()) {
        out += words_.trace_none_held;
      } else {
        words_.held_for(closing.held.size(), spare).write(out, [&](std::string& to, std::size_t) {
          shown_.names(to, closing.held, names);
        });
      }
      out += "; ";
      words_.trace_closed.write(out, [&](std::string& to, std::size_t) { shown_.names(to, closing.closed, names); });
      out += "; ";
      words_.adds_for(closing.adds.size(), spare).write(out, [&](std::string& to, std::size_t) {
        shown_.names(to, closing.adds, names);
      });
      out += "; ";
      // The new names must join the result before it is shown, because the line gives the result
      // after this closing. The conclusion below relies on the complete list as well.
      result.insert(result.end(), closing.adds.begin(), closing.adds.end());
      words_.trace_result.write(out, [&](std::string& to, std::size_t) { shown_.names(to, result, names); });
      out += '\n';
      // Tested after the line feed, so a piece of the trace ends with a whole line. At the first
      // closing `out` may still hold the record's own line, which then goes out in front.
      if (out.size() > flush_at) {
        write_(out);
        out.clear();
      }
    }
    out += "  ";
    if (trace.reached) {
      out += words_.trace_reached;
    } else {
      attribute_list lacking;
      for (const name_id name : record.right) {
        // The second test keeps a name that is repeated on the right side from being listed twice:
        // with the result A and the right side C, C, D, the names lacking are C, D, in the order
        // of the record.
        if (!contains(result, name) && !contains(lacking, name)) lacking.push_back(name);
      }
      words_.trace_stopped.write(out, [&](std::string& to, std::size_t k) {
        if (k == 0) {
          append_number(to, trace.passes);
        } else {
          shown_.names(to, lacking, names);
        }
      });
    }
    out += '\n';
  }

 private:
  const design& read_;
  display_text& shown_;
  const palette& colors_;
  line_words& words_;
  // Refers to the caller's std::function. A lambda passed straight to the constructor would become
  // a temporary that is gone when that statement ends, so the caller has to keep a named text_sink
  // for as long as it writes.
  const text_sink& write_;
  // 65536 bytes. It is a threshold for handing text on, not a bound on the size of the buffer.
  static constexpr std::size_t flush_at = std::size_t{1} << 16;
};

}  // namespace

// The writer keeps a reference to `sentences` in the same object, so a state must stay where it
// was built: in a copy, the writer would still refer to the sentences of the first one. Held
// through a unique_ptr, it keeps its address.
struct answer_sentences::state {
  state(const design& read, display_text& shown, const catalog& words, const palette& colors, const text_sink& overflow)
      : sentences(words), writer(read, shown, colors, sentences, overflow) {}
  line_words sentences;
  line_writer writer;
};

answer_sentences::answer_sentences(const design& read, display_text& shown, const catalog& words, const palette& colors,
                                   const text_sink& overflow)
    : read_(read), shown_(shown), state_(std::make_unique<state>(read, shown, words, colors, overflow)) {}

// Defined here, where `state` is a complete type: unique_ptr needs that to delete it, and the
// header only declares the name.
answer_sentences::~answer_sentences() = default;

// `record` indexes the dependencies without a check, and `answer` must be the one for that same
// record, since names from both end up in one sentence.
void answer_sentences::write(std::string& out, std::size_t record, const dependency_answer& answer) {
  shown_.record(out, read_.dependencies[record], read_.names);
  out += ": ";
  write_answer(out, record, answer);
}

void answer_sentences::write_answer(std::string& out, std::size_t record, const dependency_answer& answer) {
  state_->writer.explanation(out, read_.dependencies[record], answer);
}

void answer_sentences::write_trace(std::string& out, std::size_t record, const dependency_trace& trace) {
  state_->writer.trace(out, read_.dependencies[record], trace);
}

// The label is kept as a view, so its characters must outlive this object, like the arguments held
// by reference.
explanation_lines::explanation_lines(std::string_view label, const design& read, display_text& shown,
                                     const catalog& words, const palette& colors, const text_sink& overflow)
    : label_(label), read_(read), colors_(colors), sentences_(read, shown, words, colors, overflow) {}

// Bold covers the label, the line number and both colons. The bytes are the same as those
// write_text_warnings makes with painted, but they are appended directly, without a temporary
// string.
void explanation_lines::write(std::string& out, std::size_t record, const dependency_answer& answer,
                              const dependency_trace* trace) {
  if (*colors_.bold != '\0') out += colors_.bold;
  out += label_;
  out += ':';
  append_number(out, read_.dependency_line(record));
  out += ':';
  if (*colors_.bold != '\0') out += colors_.reset;
  out += ' ';
  // From here on `out` may be passed to the sink and cleared, so the location has to be in it
  // already.
  sentences_.write(out, record, answer);
  out += '\n';
  if (trace != nullptr) sentences_.write_trace(out, record, *trace);
}

std::string warning_sentence(const input_warning& warning, display_text& shown, const catalog& words) {
  // Both texts are passed for every kind, though the formats hold none, one or two %s. The order
  // is fixed: the first %s is `detail`, the second `other`.
  return fill_format(words.tr(warning_format(warning.kind)), {shown.text(warning.detail), shown.text(warning.other)});
}

void write_text_warnings(std::string_view label, const std::vector<input_warning>& warnings, display_text& shown,
                         const catalog& words, const palette& colors, const text_sink& write) {
  for (const input_warning& warning : warnings) {
    // The label is copied into a string because a string_view cannot be joined to a literal with
    // +. The result is like "LABEL:3:", coloured as one piece.
    std::string line = painted(colors.bold, std::string(label) + ":" + number_text(warning.line) + ":", colors);
    line += ' ';
    line += painted(colors.magenta, std::string(words.tr("warning")) + ":", colors);
    line += ' ';
    line += warning_sentence(warning, shown, words);
    line += '\n';
    write(line);
  }
}

std::size_t write_text_explanations(std::string_view label, const design& read, display_text& shown,
                                    const catalog& words, bool lost_only, const palette& colors, const text_sink& write,
                                    bool with_trace) {
  // One answer at a time, written at once: the answers are never all held,
  // and a line longer than the buffer goes out in pieces.
  explanation_lines lines(label, read, shown, words, colors, write);
  dependency_explainer explainer(read.schemas, read.dependencies);
  // Built only when traces are asked for; otherwise it stays empty, and that alone switches them
  // off in the loop.
  std::optional<trace_maker> traces;
  if (with_trace) traces.emplace(read.schemas, read.dependencies);
  std::size_t lost = 0;
  std::string line;
  for (std::size_t r = 0; r < read.dependencies.size(); ++r) {
    const dependency_answer answer = explainer.explain(r);
    const bool is_lost = answer.status == dependency_status::lost;
    // Counted before the filter below, so the summary and the returned number do not depend on
    // `lost_only`.
    lost += is_lost ? 1 : 0;
    if (lost_only && !is_lost) continue;
    line.clear();
    std::optional<dependency_trace> trace;
    // A trivial dependency holds by its own two sides and needs no closing, so it gets no trace;
    // the null pointer passed on then leaves the lines out.
    if (traces && answer.status != dependency_status::trivial) trace = traces->trace(r);
    lines.write(line, r, answer, trace ? &*trace : nullptr);
    // Sends what is left after any flush inside lines.write, which for a long line is just its
    // last piece. Leaving this out would lose the ends of long lines and the short ones entirely.
    write(line);
  }
  const std::size_t total = read.dependencies.size();
  write(summary_sentence(label, lost, total, words, colors) + "\n");
  return lost;
}

std::string summary_sentence(std::string_view label, std::size_t lost, std::size_t total, const catalog& words,
                             const palette& colors) {
  // A design without dependencies has lost none, so 0 of 0 counts as preserving.
  const std::string verdict = lost == 0 ? std::string(words.tr("dependency-preserving"))
                                        : painted(colors.red, words.tr("not dependency-preserving"), colors);
  // The plural follows the total, the number right before the noun: "1 of 1 dependency lost", but
  // "1 of 3 dependencies lost".
  return fill_format(words.plural("%s: %s: %s of %s dependency lost", "%s: %s: %s of %s dependencies lost", total),
                     {painted(colors.bold, label, colors), verdict, number_text(lost), number_text(total)});
}

}  // namespace fdp
