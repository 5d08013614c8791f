#include "report/design_report.h"

#include <cstdint>

#include "report/encoding.h"

namespace fdp {

namespace {

// Names converted once each, by id, as most stand in many lists.
class name_texts {
 public:
  name_texts(const name_table& names, text_encoding encoding)
      : names_(names), converter_(encoding), texts_(names.size()), done_(names.size(), 0) {}

  report_json list(attribute_span names) {
    report_json array = report_json::array();
    for (const name_id name : names) array.push_back(text(name));
    return array;
  }

  const std::string& text(name_id name) {
    if (done_[name] == 0) {
      texts_[name] = converter_.convert(names_.text(name));
      done_[name] = 1;
    }
    return texts_[name];
  }

 private:
  const name_table& names_;
  utf8_converter converter_;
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

report_json design_report(std::string_view file, std::string_view bytes, const read_result& read,
                          const std::vector<dependency_answer>& answers, const std::vector<input_warning>& warnings) {
  const design& design = read.result;
  const text_encoding encoding = encoding_of(bytes);
  name_texts names(design.names, encoding);

  report_json schemas = report_json::array();
  for (std::size_t s = 0; s < design.schemas.size(); ++s) {
    schemas.push_back({{"line", line_of(design.schema_lines, s)}, {"names", names.list(design.schemas[s])}});
  }

  std::size_t lost = 0;
  report_json dependencies = report_json::array();
  for (std::size_t r = 0; r < design.dependencies.size() && r < answers.size(); ++r) {
    const dependency_view record = design.dependencies[r];
    const dependency_answer& answer = answers[r];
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
        ++lost;
        entry["reached"] = names.list(answer.reached);
        entry["missing"] = names.list(answer.missing);
        entry["unheld"] = names.list(answer.unheld);
        break;
    }
    dependencies.push_back(std::move(entry));
  }

  utf8_converter converter(encoding);
  report_json warning_list = report_json::array();
  for (const input_warning& warning : warnings) {
    warning_list.push_back({{"line", warning.line},
                            {"kind", warning_kind_name(warning.kind)},
                            {"message", converter.convert(warning_message(warning))}});
  }

  report_json report = report_json::object();
  report["file"] = as_utf8(file);
  report["verdict"] = lost == 0 ? "preserving" : "not-preserving";
  report["encoding"] = encoding_name(encoding);
  report["schemas"] = std::move(schemas);
  report["dependencies"] = std::move(dependencies);
  report["lost"] = lost;
  report["warnings"] = std::move(warning_list);
  return report;
}

std::string dump_report(const report_json& report) {
  // Every string went through the converter, so `replace` never acts; it
  // keeps dump() from throwing should one ever slip through.
  return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fdp
