// SPDX-License-Identifier: MIT
#include "report/design_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/preservation.h"
#include "analysis/textbook_trace.h"
#include "report/encoding.h"
#include "report/message_format.h"
#include "report/warning_text.h"

namespace fdp {

namespace {

void append_string(std::string& out, std::string_view text);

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

  // The same list as JSON text, as dump_report(list(names)) writes it,
  // appended to `out` without building the array: a schema or a reach of
  // millions of names costs its text, not a tree of strings.
  void append_list(std::string& out, attribute_span names) {
    out += '[';
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) out += ',';
      append_string(out, latin2_ ? std::string_view(text(names[i])) : names_.text(names[i]));
    }
    out += ']';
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

// A JSON string as dump_report writes it. Plain ASCII, which needs no
// escape, is copied as it is; anything else goes through the library's
// own dump, so that both ways give the same bytes.
void append_string(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code >= 0x20 && code < 0x80 && byte != '"' && byte != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += dump_report(report_json(text));
  }
}

// Streamed pieces go out once this much text is gathered.
constexpr std::size_t piece_size = std::size_t{1} << 16;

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
  return {{"line", design.schema_line(s)}, {"names", names.list(design.schemas[s])}};
}

report_json dependency_entry(const design& design, std::size_t r, const dependency_answer& answer, name_texts& names) {
  const dependency_view record = design.dependencies[r];
  report_json entry = {{"line", design.dependency_line(r)},
                       {"left", names.list(record.left)},
                       {"right", names.list(record.right)},
                       {"status", status_name(answer.status)}};
  switch (answer.status) {
    case dependency_status::trivial:
      break;
    case dependency_status::embedded:
      entry["schema"] = design.schema_line(answer.schema);
      break;
    case dependency_status::derived: {
      report_json steps = report_json::array();
      for (const derivation_step& step : answer.steps) {
        if (step.cites()) {
          steps.push_back({{"dependency", design.dependency_line(step.cited)}, {"adds", names.list(step.adds)}});
        } else {
          steps.push_back({{"schema", design.schema_line(step.schema)}, {"adds", names.list(step.adds)}});
        }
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

namespace {

// The text of the entries that design_report builds as objects, written
// straight into `out`: the same bytes as their dump, with no tree. A
// derivation of millions of steps or a schema of millions of names goes
// out in pieces of about piece_size as it is written.
class entry_writer {
 public:
  entry_writer(const design& read, name_texts& names, std::string& out,
               const std::function<void(std::string_view)>& write)
      : design_(read), names_(names), out_(out), write_(write) {}

  void schema(std::size_t s) {
    out_ += R"({"line":)";
    append_number(out_, design_.schema_line(s));
    out_ += R"(,"names":)";
    names_.append_list(out_, design_.schemas[s]);
    out_ += '}';
  }

  // With `trace`, the textbook's closings follow as "trace".
  void dependency(std::size_t r, const dependency_answer& answer, const dependency_trace* trace) {
    const dependency_view record = design_.dependencies[r];
    out_ += R"({"line":)";
    append_number(out_, design_.dependency_line(r));
    out_ += R"(,"left":)";
    names_.append_list(out_, record.left);
    out_ += R"(,"right":)";
    names_.append_list(out_, record.right);
    out_ += R"(,"status":")";
    out_ += status_name(answer.status);
    out_ += '"';
    switch (answer.status) {
      case dependency_status::trivial:
        break;
      case dependency_status::embedded:
        out_ += R"(,"schema":)";
        append_number(out_, design_.schema_line(answer.schema));
        break;
      case dependency_status::derived:
        out_ += R"(,"steps":[)";
        for (std::size_t i = 0; i < answer.steps.size(); ++i) {
          flush_if_full();
          const derivation_step& step = answer.steps[i];
          if (i != 0) out_ += ',';
          out_ += step.cites() ? R"({"dependency":)" : R"({"schema":)";
          append_number(out_, step.cites() ? design_.dependency_line(step.cited) : design_.schema_line(step.schema));
          out_ += R"(,"adds":)";
          names_.append_list(out_, step.adds);
          out_ += '}';
        }
        out_ += ']';
        break;
      case dependency_status::lost:
        out_ += R"(,"reached":)";
        names_.append_list(out_, answer.reached);
        out_ += R"(,"missing":)";
        names_.append_list(out_, answer.missing);
        out_ += R"(,"unheld":)";
        names_.append_list(out_, answer.unheld);
        break;
    }
    if (trace != nullptr) {
      out_ += R"(,"trace":[)";
      for (std::size_t i = 0; i < trace->closings.size(); ++i) {
        flush_if_full();
        const trace_closing& closing = trace->closings[i];
        out_ += i == 0 ? R"({"pass":)" : R"(,{"pass":)";
        append_number(out_, closing.pass);
        out_ += R"(,"schema":)";
        append_number(out_, design_.schema_line(closing.schema));
        out_ += R"(,"adds":)";
        names_.append_list(out_, closing.adds);
        out_ += '}';
      }
      out_ += ']';
    }
    out_ += '}';
  }

  void flush_if_full() {
    if (out_.size() < piece_size) return;
    write_(out_);
    out_.clear();
  }

 private:
  const design& design_;
  name_texts& names_;
  std::string& out_;
  const std::function<void(std::string_view)>& write_;
};

}  // namespace

std::size_t write_design_report(std::string_view file, std::string_view bytes, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const report_json& more,
                                const answer_observer& on_answer, bool with_trace) {
  return write_design_report(file, encoding_of(bytes), read, warnings, write, more, on_answer, with_trace);
}

std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const report_json& more,
                                const answer_observer& on_answer, bool with_trace) {
  const design& design = read.result;
  name_texts names(design.names, encoding);
  const bool preserving = preserves_dependencies(design.schemas, design.dependencies);

  // The head dumped as an object, its closing brace held back.
  std::string out = dump_report(report_head(file, encoding, preserving));
  out.pop_back();
  out += R"(,"schemas":[)";
  entry_writer entries(design, names, out, write);
  for (std::size_t s = 0; s < design.schemas.size(); ++s) {
    if (s != 0) out += ',';
    entries.schema(s);
    entries.flush_if_full();
  }
  out += R"(],"dependencies":[)";
  std::size_t lost = 0;
  dependency_explainer explainer(design.schemas, design.dependencies);
  std::optional<trace_maker> traces;
  if (with_trace) traces.emplace(design.schemas, design.dependencies);
  for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
    const dependency_answer answer = explainer.explain(r);
    lost += answer.status == dependency_status::lost ? 1 : 0;
    if (r != 0) out += ',';
    std::optional<dependency_trace> trace;
    if (traces && answer.status != dependency_status::trivial) trace = traces->trace(r);
    entries.dependency(r, answer, trace ? &*trace : nullptr);
    entries.flush_if_full();
    if (on_answer) on_answer(r, answer);
  }
  out += R"(],"lost":)";
  out += std::to_string(lost);
  out += R"(,"warnings":)";
  out += dump_report(warning_entries(warnings, encoding));
  for (const auto& [key, value] : more.items()) {
    out += ",";
    out += dump_report(key);
    out += ":";
    out += dump_report(value);
  }
  out += "}";
  write(out);
  return lost;
}

std::string dump_report(const report_json& report) {
  // Every string went through the converter, so `replace` never acts; it
  // keeps dump() from throwing should one ever slip through.
  return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fdp
