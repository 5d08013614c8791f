// SPDX-License-Identifier: MIT
#include "report/join_report.h"

#include <cstdint>
#include <vector>

#include "report/encoding.h"

namespace fdp {

namespace {

// Turns the join answers into JSON in two ways: join_report_fields builds a report_json tree, and
// write_join_report_fields sends the same fields as text through join_writer. Both take names
// through json_names, which converts them to UTF-8, and both turn schema and dependency indexes
// into line numbers with line_at, which gives 0 for an index past the end of its list. The two
// paths must stay in step: a field added, renamed or reordered in one needs the same change in the
// other.
std::uint32_t line_at(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

// One converter serves all names of a report, so iconv is opened at most once. The encoding is the
// file's and is not decided again for each name: in an ISO 8859-2 file, a name whose bytes happen
// to be valid UTF-8 is still converted. The name table is borrowed and must outlive this object.
class json_names {
 public:
  json_names(const name_table& names, text_encoding encoding) : names_(names), converter_(encoding) {}
  std::string name(name_id id) { return converter_.convert(names_.text(id)); }
  report_json list(attribute_span ids) {
    report_json array = report_json::array();
    for (const name_id id : ids) array.push_back(name(id));
    return array;
  }

 private:
  const name_table& names_;
  utf8_converter converter_;
};

report_json lossless_field(const design& read, lossless_answer& answer, json_names& names) {
  if (answer.lossless) {
    report_json steps = report_json::array();
    for (const chase_step& step : answer.steps) {
      // A step holds indexes: its dependency into the design's dependencies, its two rows into the
      // schemas, since the tableau has a row per schema. The reader gets the lines they stand on.
      steps.push_back(
          {{"dependency", line_at(read.dependency_lines, step.dependency)},
           {"rows", {line_at(read.schema_lines, step.first_row), line_at(read.schema_lines, step.second_row)}},
           {"column", names.name(step.column)}});
    }
    return {{"answer", "lossless"}, {"row", line_at(read.schema_lines, answer.row)}, {"steps", std::move(steps)}};
  }
  chase_tableau& tableau = answer.tableau;
  // The prefix is measured on the raw names, yet holds for the converted ones too: underscores are
  // ASCII, which conversion leaves alone.
  const fresh_symbols symbols(read.names);
  std::vector<std::string> column_names;
  for (const name_id column : tableau.columns()) column_names.push_back(names.name(column));
  report_json rows = report_json::array();
  std::vector<std::uint32_t> values;
  for (std::uint32_t row = 0; row < tableau.rows(); ++row) {
    tableau.read_row(row, values);
    report_json cells = report_json::array();
    for (std::size_t c = 0; c < values.size(); ++c) {
      // Value 0 is the distinguished one and shows as its column's name. With columns A, B, C and
      // the prefix _, the values 0, 5, 0 become A, _5, C.
      cells.push_back(values[c] == 0 ? column_names[c] : symbols.symbol(values[c]));
    }
    rows.push_back(std::move(cells));
  }
  report_json instance = {{"names", column_names}, {"rows", std::move(rows)}};
  return {{"answer", "lossy"}, {"instance", std::move(instance)}};
}

// The same fields written into the report's buffer, with no tree: a lossy
// answer's instance holds a value per schema and name.
class join_writer {
 public:
  join_writer(const design& read, json_buffer& out, json_names& names) : read_(read), out_(out), names_(names) {}

  void list(attribute_span ids) {
    out_.text('[');
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i != 0) out_.text(',');
      out_.string(names_.name(ids[i]));
    }
    out_.text(']');
  }

  // Leaves the object open in both branches: the caller may still add two_schemas to it and then
  // writes the closing brace.
  void lossless(lossless_answer& answer) {
    if (answer.lossless) {
      out_.text(R"({"answer":"lossless","row":)");
      out_.number(line_at(read_.schema_lines, answer.row));
      out_.text(R"(,"steps":[)");
      for (std::size_t i = 0; i < answer.steps.size(); ++i) {
        // Checked at each step, as at each row below, so that between two checks no more than one
        // step or row is added.
        out_.flush_if_full();
        const chase_step& step = answer.steps[i];
        out_.text(i == 0 ? R"({"dependency":)" : R"(,{"dependency":)");
        out_.number(line_at(read_.dependency_lines, step.dependency));
        out_.text(R"(,"rows":[)");
        out_.number(line_at(read_.schema_lines, step.first_row));
        out_.text(',');
        out_.number(line_at(read_.schema_lines, step.second_row));
        out_.text(R"(],"column":)");
        out_.string(names_.name(step.column));
        out_.text('}');
      }
      out_.text(']');
      return;
    }
    chase_tableau& tableau = answer.tableau;
    const fresh_symbols symbols(read_.names);
    std::vector<std::string> column_names;
    for (const name_id column : tableau.columns()) column_names.push_back(names_.name(column));
    out_.text(R"({"answer":"lossy","instance":{"names":[)");
    for (std::size_t c = 0; c < column_names.size(); ++c) {
      if (c != 0) out_.text(',');
      out_.string(column_names[c]);
    }
    out_.text(R"(],"rows":[)");
    std::vector<std::uint32_t> values;
    for (std::uint32_t row = 0; row < tableau.rows(); ++row) {
      out_.flush_if_full();
      tableau.read_row(row, values);
      out_.text(row == 0 ? "[" : ",[");
      for (std::size_t c = 0; c < values.size(); ++c) {
        if (c != 0) out_.text(',');
        out_.string(values[c] == 0 ? column_names[c] : symbols.symbol(values[c]));
      }
      out_.text(']');
    }
    // Closes the rows and the instance, but not the answer's own object.
    out_.text("]}");
  }

  // Begins with a comma because it continues the object that lossless() left open.
  void two_schemas(const two_schema_rule& rule) {
    out_.text(R"(,"two_schemas":{"common":)");
    list(rule.common);
    out_.text(R"(,"reached":)");
    list(rule.reached);
    out_.text(R"(,"determines":)");
    // determined is a schema's index, empty when neither schema is determined; it may be read only
    // after this test.
    if (rule.determined) {
      out_.number(line_at(read_.schema_lines, *rule.determined));
    } else {
      out_.text("null");
    }
    out_.text('}');
  }

  // Unlike lossless(), closes its own object. One added schema A,B with the join still lossy and
  // the key A gives {"add":[["A","B"]],"lossless":false,"key":["A"]}.
  void repair(const repair_answer& repair) {
    out_.text(R"({"add":[)");
    for (std::size_t i = 0; i < repair.added.size(); ++i) {
      if (i != 0) out_.text(',');
      list(repair.added[i]);
    }
    out_.text(repair.lossless ? R"(],"lossless":true)" : R"(],"lossless":false)");
    if (!repair.lossless) {
      out_.text(R"(,"key":)");
      list(repair.key);
    }
    out_.text('}');
  }

 private:
  const design& read_;
  json_buffer& out_;
  json_names& names_;
};

}  // namespace

report_json join_report_fields(const design& read, text_encoding encoding, join_answers& answers) {
  json_names names(read.names, encoding);
  report_json fields = report_json::object();
  if (answers.lossless) {
    report_json lossless = lossless_field(read, *answers.lossless, names);
    // The rule is nested in the lossless field, so it is looked at only when that answer exists;
    // answer_join_questions sets it under the same condition.
    if (answers.rule) {
      const two_schema_rule& rule = *answers.rule;
      lossless["two_schemas"] = {
          {"common", names.list(rule.common)},
          {"reached", names.list(rule.reached)},
          {"determines", rule.determined ? report_json(line_at(read.schema_lines, *rule.determined)) : report_json()}};
    }
    fields["lossless"] = std::move(lossless);
  }
  // A repair that does not preserve every dependency is left out whole, so the field is then
  // absent rather than empty.
  if (answers.repair && answers.repair->preserving) {
    const repair_answer& repair = *answers.repair;
    report_json added = report_json::array();
    for (const attribute_list& schema : repair.added) added.push_back(names.list(schema));
    report_json entry = {{"add", std::move(added)}, {"lossless", repair.lossless}};
    if (!repair.lossless) entry["key"] = names.list(repair.key);
    fields["repair"] = std::move(entry);
  }
  return fields;
}

}  // namespace fdp

namespace fdp {

// Each field starts with its comma, so `out` must already hold an open object with at least one
// field in it. Closing that object is left to the caller.
void write_join_report_fields(json_buffer& out, const design& read, text_encoding encoding, join_answers& answers) {
  json_names names(read.names, encoding);
  join_writer fields(read, out, names);
  if (answers.lossless) {
    out.text(R"(,"lossless":)");
    fields.lossless(*answers.lossless);
    if (answers.rule) fields.two_schemas(*answers.rule);
    // Ends the object begun by lossless(), whether or not two_schemas was added.
    out.text('}');
  }
  if (answers.repair && answers.repair->preserving) {
    out.text(R"(,"repair":)");
    fields.repair(*answers.repair);
  }
}

}  // namespace fdp
