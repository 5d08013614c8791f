// SPDX-License-Identifier: MIT
#include "report/join_text.h"

#include <cstdint>
#include <string>
#include <vector>

#include "report/message_format.h"

namespace fdp {

namespace {

// Words the join answers as lines of text, each handed to the sink with its newline.
// write_text_join_answers takes the chase first, then the two-schema rule, then the repair, and
// skips an answer that is absent. Its join_writer only borrows the label, design, display_text,
// catalog and sink, so they must outlive it. Schema and dependency indexes become line numbers
// through line_at, which gives 0 for an index past the end of its list.
std::uint32_t line_at(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

class join_writer {
 public:
  join_writer(std::string_view label, const design& read, display_text& shown, const catalog& words,
              const text_sink& write)
      : label_(label), read_(read), shown_(shown), words_(words), write_(write) {}

  [[nodiscard]] std::string schema_line(std::uint32_t schema) const {
    return number_text(line_at(read_.schema_lines, schema));
  }
  // The short form, for a schema whose line number stands beside it: ten names show as the first
  // eight and then ",...".
  std::string schema_names(std::uint32_t schema) {
    std::string out;
    shown_.schema(out, read_.schemas[schema], read_.names);
    return out;
  }
  // The full list, for names that the reader can't look up by a line number, such as a key or a
  // schema to add.
  std::string names(attribute_span list) {
    std::string out;
    shown_.names(out, list, read_.names);
    return out;
  }
  // The views may point at temporaries in the caller's braces. Those live until the end of the
  // calling statement, after the text is built and written; a list of such views kept in a
  // variable would dangle.
  void line(const char* format, std::initializer_list<std::string_view> arguments) {
    write_(fill_format(format, arguments) + "\n");
  }

  void lossless(lossless_answer& answer) {
    if (answer.lossless) {
      line(words_.tr("%s: lossless join: the chase makes the row of line %s (%s) distinguished in every column"),
           {label_, schema_line(answer.row), schema_names(answer.row)});
      // Looked up once, as the wording is the same for every step.
      const char* step_words = words_.tr("%s:%s: %s applied to the rows of lines %s and %s equates %s");
      for (const chase_step& step : answer.steps) {
        std::string record;
        shown_.record(record, read_.dependencies[step.dependency], read_.names);
        // A list of one, so that a lone column is quoted and escaped by the same rules as the
        // names in a list. The span points into the step itself.
        const std::string column = names(attribute_span(&step.column, 1));
        line(step_words, {label_, number_text(line_at(read_.dependency_lines, step.dependency)), record,
                          schema_line(step.first_row), schema_line(step.second_row), column});
      }
      return;
    }
    chase_tableau& tableau = answer.tableau;
    line(words_.tr("%s: lossy join: no row of the chase becomes distinguished in every column; "
                   "the tableau below is a counterexample"),
         {label_});
    // Shown in full, since the cells of the rows below match the columns by position.
    line(words_.tr("%s: columns: %s"), {label_, names(tableau.columns())});
    const fresh_symbols symbols(read_.names);
    std::vector<std::uint32_t> values;
    std::string out;
    for (std::uint32_t row = 0; row < tableau.rows(); ++row) {
      tableau.read_row(row, values);
      out.clear();
      out += label_;
      out += ':';
      out += schema_line(row);
      out += ": ";
      for (std::size_t c = 0; c < values.size(); ++c) {
        if (c != 0) out += ',';
        if (values[c] == 0) {
          shown_.name(out, read_.names.text(tableau.columns()[c]));
        } else {
          out += symbols.symbol(values[c]);
        }
      }
      out += '\n';
      write_(out);
    }
  }

  void rule(const two_schema_rule& rule) {
    if (rule.determined) {
      // The format without common names takes three arguments and the other four, so the test
      // below must choose the argument list by the same condition.
      const char* format = rule.common.empty()
                               ? words_.tr(
                                     "%s: two schemas: they share no name; the empty set determines every name "
                                     "of line %s (%s): lossless")
                               : words_.tr(
                                     "%s: two schemas: their common names %s determine every name of line %s "
                                     "(%s): lossless");
      const std::string at = schema_line(*rule.determined);
      const std::string schema = schema_names(*rule.determined);
      if (rule.common.empty()) {
        line(format, {label_, at, schema});
      } else {
        line(format, {label_, names(rule.common), at, schema});
      }
      return;
    }
    if (rule.common.empty()) {
      line(words_.tr("%s: two schemas: they share no name; the empty set determines neither line %s nor line %s: "
                     "lossy"),
           {label_, schema_line(0), schema_line(1)});
    } else {
      line(words_.tr("%s: two schemas: their common names %s determine neither line %s nor line %s (they reach only "
                     "%s): lossy"),
           {label_, names(rule.common), schema_line(0), schema_line(1), names(rule.reached)});
    }
  }

  void repair(const repair_answer& answer) {
    if (!answer.preserving) return;  // never shown unchecked
    const std::size_t count = answer.added.size();
    if (count == 0) {
      line(words_.tr("%s: every dependency is preserved: no schema to add"), {label_});
    } else {
      std::string schemas;
      for (std::size_t i = 0; i < count; ++i) {
        // Each schema gets its own brackets, because commas already part the names inside: two
        // schemas read "(A,B); (C,D)".
        schemas += i == 0 ? "(" : "; (";
        schemas += names(answer.added[i]);
        schemas += ')';
      }
      // The count only picks the singular or plural wording; it is not printed.
      line(words_.plural("%s: to preserve every dependency, add the schema %s",
                         "%s: to preserve every dependency, add the schemas %s", count),
           {label_, schemas});
    }
    // The wording depends on two things: whether the join is lossless, and whether any schema was
    // added, since with none the phrase "with the schema added" would make no sense.
    if (answer.lossless) {
      line(count == 0 ? words_.tr("%s: the join is lossless")
                      : words_.plural("%s: with the schema added, the join is lossless",
                                      "%s: with the schemas added, the join is lossless", count),
           {label_});
    } else if (answer.key.empty()) {
      // With an empty key there is no schema to name, so the line stops at the verdict.
      line(words_.tr("%s: the join is lossy"), {label_});
    } else {
      // Appended, not `"(" + ...`: GCC 12 at -O3 warns of an overlap in that form.
      std::string key = "(";
      key += names(answer.key);
      key += ')';
      // All three formats take the label and then the key, so one argument list fits whichever is
      // chosen.
      line(count == 0 ? words_.tr("%s: the join is lossy; adding %s, a key of the union, makes it lossless")
                      : words_.plural("%s: with the schema added, the join is lossy; adding %s as well, a key of "
                                      "the union, makes it lossless",
                                      "%s: with the schemas added, the join is lossy; adding %s as well, a key of "
                                      "the union, makes it lossless",
                                      count),
           {label_, key});
    }
  }

 private:
  std::string_view label_;
  const design& read_;
  display_text& shown_;
  const catalog& words_;
  const text_sink& write_;
};

}  // namespace

// The rule restates the chase's answer in words, so it follows it. A repair that is present may
// still print nothing: repair() returns at once unless it preserves every dependency.
void write_text_join_answers(std::string_view label, const design& read, join_answers& answers, display_text& shown,
                             const catalog& words, const text_sink& write) {
  join_writer writer(label, read, shown, words, write);
  if (answers.lossless) writer.lossless(*answers.lossless);
  if (answers.rule) writer.rule(*answers.rule);
  if (answers.repair) writer.repair(*answers.repair);
}

}  // namespace fdp
