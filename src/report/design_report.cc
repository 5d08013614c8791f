#include "report/design_report.h"

#include <cstdint>
#include <optional>

#include "analysis/preservation.h"
#include "analysis/textbook_trace.h"
#include "report/encoding.h"
#include "report/message_format.h"
#include "report/warning_text.h"

namespace fdp {

namespace {

// Names as JSON strings. UTF-8 files give their bytes as they are; an
// ISO 8859-2 file's names are converted once each, as most stand in many
// lists.
class name_texts {
 public:
  name_texts(const name_table& names, text_encoding encoding)
      : names_(names), converter_(encoding), latin2_(encoding == text_encoding::latin2) {
    if (latin2_) {
      texts_.resize(names.size());
      done_.resize(names.size(), 0);
    }
  }

  report_json list(attribute_span names) {
    report_json array = report_json::array();
    for (const name_id name : names) {
      if (latin2_) {
        array.push_back(text(name));
      } else {
        array.push_back(std::string(names_.text(name)));
      }
    }
    return array;
  }

 private:
  const std::string& text(name_id name) {
    if (done_[name] == 0) {
      texts_[name] = converter_.convert(names_.text(name));
      done_[name] = 1;
    }
    return texts_[name];
  }

  const name_table& names_;
  utf8_converter converter_;
  bool latin2_;
  std::vector<std::string> texts_;
  std::vector<std::uint8_t> done_;
};

std::uint32_t line_of(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

}  // namespace

std::string_view status_name(dependency_status status) {
  switch (status) {
    case dependency_status::trivial:
      return "trivial";
    case dependency_status::embedded:
      return "embedded";
    case dependency_status::derived:
      return "derived";
    case dependency_status::lost:
      return "lost";
  }
  return "";
}

std::string warning_message(const input_warning& warning) {
  return fill_format(warning_format(warning.kind), {warning.detail, warning.other});
}

namespace {

report_json schema_entry(const design& design, std::size_t s, name_texts& names) {
  return {{"line", line_of(design.schema_lines, s)}, {"names", names.list(design.schemas[s])}};
}

report_json dependency_entry(const design& design, std::size_t r, const dependency_answer& answer, name_texts& names) {
  const dependency_view record = design.dependencies[r];
  report_json entry = {{"line", line_of(design.dependency_lines, r)},
                       {"left", names.list(record.left)},
                       {"right", names.list(record.right)},
                       {"status", status_name(answer.status)}};
  switch (answer.status) {
    case dependency_status::trivial:
      break;
    case dependency_status::embedded:
      entry["schema"] = line_of(design.schema_lines, answer.schema);
      break;
    case dependency_status::derived: {
      report_json steps = report_json::array();
      for (const derivation_step& step : answer.steps) {
        steps.push_back({{"schema", line_of(design.schema_lines, step.schema)}, {"adds", names.list(step.adds)}});
      }
      entry["steps"] = std::move(steps);
      break;
    }
    case dependency_status::lost:
      entry["reached"] = names.list(answer.reached);
      entry["missing"] = names.list(answer.missing);
      entry["unheld"] = names.list(answer.unheld);
      break;
  }
  return entry;
}

report_json warning_entries(const std::vector<input_warning>& warnings, text_encoding encoding) {
  utf8_converter converter(encoding);
  report_json list = report_json::array();
  for (const input_warning& warning : warnings) {
    list.push_back({{"line", warning.line},
                    {"kind", warning_kind_name(warning.kind)},
                    {"message", converter.convert(warning_message(warning))}});
  }
  return list;
}

// The first fields, up to the schemas, as an object still open.
report_json report_head(std::string_view file, text_encoding encoding, bool preserving) {
  report_json head = report_json::object();
  head["file"] = as_utf8(file);
  head["verdict"] = preserving ? "preserving" : "not-preserving";
  head["encoding"] = encoding_name(encoding);
  return head;
}

}  // namespace

report_json design_report(std::string_view file, std::string_view bytes, const read_result& read,
                          const std::vector<dependency_answer>& answers, const std::vector<input_warning>& warnings) {
  const design& design = read.result;
  const text_encoding encoding = encoding_of(bytes);
  name_texts names(design.names, encoding);

  report_json schemas = report_json::array();
  for (std::size_t s = 0; s < design.schemas.size(); ++s) schemas.push_back(schema_entry(design, s, names));

  std::size_t lost = 0;
  report_json dependencies = report_json::array();
  for (std::size_t r = 0; r < design.dependencies.size() && r < answers.size(); ++r) {
    if (answers[r].status == dependency_status::lost) ++lost;
    dependencies.push_back(dependency_entry(design, r, answers[r], names));
  }

  report_json report = report_head(file, encoding, lost == 0);
  report["schemas"] = std::move(schemas);
  report["dependencies"] = std::move(dependencies);
  report["lost"] = lost;
  report["warnings"] = warning_entries(warnings, encoding);
  return report;
}

std::size_t write_design_report(std::string_view file, std::string_view bytes, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, bool with_trace) {
  const design& design = read.result;
  const text_encoding encoding = encoding_of(bytes);
  name_texts names(design.names, encoding);
  const bool preserving = preserves_dependencies(design.schemas, design.dependencies);

  // The head dumped as an object, its closing brace held back.
  std::string head = dump_report(report_head(file, encoding, preserving));
  head.pop_back();
  head += R"(,"schemas":[)";
  write(head);
  for (std::size_t s = 0; s < design.schemas.size(); ++s) {
    write(s == 0 ? "" : ",");
    write(dump_report(schema_entry(design, s, names)));
  }
  write(R"(],"dependencies":[)");
  std::size_t lost = 0;
  dependency_explainer explainer(design.schemas, design.dependencies);
  std::optional<trace_maker> traces;
  if (with_trace) traces.emplace(design.schemas, design.dependencies);
  for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
    const dependency_answer answer = explainer.explain(r);
    lost += answer.status == dependency_status::lost ? 1 : 0;
    write(r == 0 ? "" : ",");
    report_json entry = dependency_entry(design, r, answer, names);
    if (traces && answer.status != dependency_status::trivial) {
      report_json closings = report_json::array();
      for (const trace_closing& closing : traces->trace(r).closings) {
        closings.push_back({{"pass", closing.pass},
                            {"schema", line_of(design.schema_lines, closing.schema)},
                            {"adds", names.list(closing.adds)}});
      }
      entry["trace"] = std::move(closings);
    }
    write(dump_report(entry));
  }
  std::string tail = R"(],"lost":)";
  tail += std::to_string(lost);
  tail += R"(,"warnings":)";
  tail += dump_report(warning_entries(warnings, encoding));
  tail += "}";
  write(tail);
  return lost;
}

std::string dump_report(const report_json& report) {
  // Every string went through the converter, so `replace` never acts; it
  // keeps dump() from throwing should one ever slip through.
  return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fdp
