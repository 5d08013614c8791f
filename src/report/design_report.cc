// SPDX-License-Identifier: MIT
#include "report/design_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/textbook_trace.h"
#include "report/encoding.h"
#include "report/json_text.h"
#include "report/message_format.h"
#include "report/piece_sink.h"
#include "report/warning_text.h"

namespace fdp {

namespace {

// Names as JSON strings. UTF-8 files give their bytes as they are; an
// ISO 8859-2 file's names are converted once each, as most stand in many
// lists. Whether a name needs escaping is found once per name too, so that
// the common name is one copy at each of its appearances.
class name_texts {
 public:
  name_texts(const name_table& names, text_encoding encoding)
      : names_(names), converter_(encoding), latin2_(encoding == text_encoding::latin2), kinds_(names.size(), unknown) {
    if (latin2_) texts_.resize(names.size());
  }

  // The same list as JSON text, as dump_report(list(names)) writes it,
  // appended to `out` without building the array: a schema or a reach of
  // millions of names costs its text, not a tree of strings.
  void append_list(json_buffer& out, attribute_span names) {
    // The names' bytes lie all over the table: asked for together, their
    // fetches overlap instead of following one another.
    for (const name_id id : names.first(std::min<std::size_t>(names.size(), 32))) names_.prefetch_text(id);
    out.text('[');
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) out.text(',');
      const std::string_view name = text(names[i]);
      if (kinds_[names[i]] == plain) {
        out.plain_string(name);
      } else {
        out.string(name);
      }
    }
    out.text(']');
  }

  report_json list(attribute_span names) {
    report_json array = report_json::array();
    for (const name_id name : names) array.push_back(std::string(text(name)));
    return array;
  }

 private:
  // The name in UTF-8, not yet escaped; at its first appearance, also
  // whether it needs escaping.
  std::string_view text(name_id name) {
    if (kinds_[name] == unknown) {
      if (latin2_) texts_[name] = converter_.convert(names_.text(name));
      kinds_[name] =
          is_plain_json_string(latin2_ ? std::string_view(texts_[name]) : names_.text(name)) ? plain : escaped;
    }
    return latin2_ ? std::string_view(texts_[name]) : names_.text(name);
  }

  const name_table& names_;
  utf8_converter converter_;
  bool latin2_;
  enum : std::uint8_t { unknown, plain, escaped };
  std::vector<std::uint8_t> kinds_;
  std::vector<std::string> texts_;  // an ISO 8859-2 file's names in UTF-8
};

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
  entry_writer(const design& read, name_texts& names, json_buffer& out) : design_(read), names_(names), out_(out) {}

  void schema(std::size_t s) {
    out_.text(R"({"line":)");
    out_.number(design_.schema_line(s));
    out_.text(R"(,"names":)");
    names_.append_list(out_, design_.schemas[s]);
    out_.text('}');
  }

  // With `trace`, the textbook's closings follow as "trace".
  void dependency(std::size_t r, const dependency_answer& answer, const dependency_trace* trace) {
    const dependency_view record = design_.dependencies[r];
    out_.text(R"({"line":)");
    out_.number(design_.dependency_line(r));
    out_.text(R"(,"left":)");
    names_.append_list(out_, record.left);
    out_.text(R"(,"right":)");
    names_.append_list(out_, record.right);
    out_.text(R"(,"status":")");
    out_.text(status_name(answer.status));
    out_.text('"');
    switch (answer.status) {
      case dependency_status::trivial:
        break;
      case dependency_status::embedded:
        out_.text(R"(,"schema":)");
        out_.number(design_.schema_line(answer.schema));
        break;
      case dependency_status::derived:
        out_.text(R"(,"steps":[)");
        for (std::size_t i = 0; i < answer.steps.size(); ++i) {
          out_.flush_if_full();
          if (i != 0) out_.text(',');
          step(answer.steps[i]);
        }
        out_.text(']');
        break;
      case dependency_status::lost:
        out_.text(R"(,"reached":)");
        names_.append_list(out_, answer.reached);
        out_.text(R"(,"missing":)");
        names_.append_list(out_, answer.missing);
        out_.text(R"(,"unheld":)");
        names_.append_list(out_, answer.unheld);
        break;
    }
    if (trace != nullptr) {
      out_.text(R"(,"trace":[)");
      for (std::size_t i = 0; i < trace->closings.size(); ++i) {
        out_.flush_if_full();
        const trace_closing& closing = trace->closings[i];
        out_.text(i == 0 ? R"({"pass":)" : R"(,{"pass":)");
        out_.number(closing.pass);
        out_.text(R"(,"schema":)");
        out_.number(design_.schema_line(closing.schema));
        out_.text(R"(,"adds":)");
        names_.append_list(out_, closing.adds);
        out_.text('}');
      }
      out_.text(']');
    }
    out_.text('}');
  }

  // One step of a derivation, as dependency_entry makes it.
  void step(const derivation_step& step) {
    out_.text(step.cites() ? R"({"dependency":)" : R"({"schema":)");
    out_.number(step.cites() ? design_.dependency_line(step.cited) : design_.schema_line(step.schema));
    out_.text(R"(,"adds":)");
    names_.append_list(out_, step.adds);
    out_.text('}');
  }

  // The warnings' list, as warning_entries makes it.
  void warnings(const std::vector<input_warning>& warnings, text_encoding encoding) {
    utf8_converter converter(encoding);
    out_.text('[');
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      out_.flush_if_full();
      const input_warning& warning = warnings[i];
      out_.text(i == 0 ? R"({"line":)" : R"(,{"line":)");
      out_.number(warning.line);
      out_.text(R"(,"kind":)");
      out_.string(warning_kind_name(warning.kind));
      out_.text(R"(,"message":)");
      out_.string(converter.convert(warning_message(warning)));
      out_.text('}');
    }
    out_.text(']');
  }

  void flush_if_full() { out_.flush_if_full(); }

 private:
  const design& design_;
  name_texts& names_;
  json_buffer& out_;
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
  const field_writer fields = [&more](json_buffer& out) {
    for (const auto& [key, value] : more.items()) {
      out.text(',');
      out.text(dump_report(key));
      out.text(':');
      out.text(dump_report(value));
    }
  };
  return write_design_report(file, encoding, read, warnings, write, fields, on_answer, with_trace);
}

std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const field_writer& more,
                                const answer_observer& on_answer, bool with_trace) {
  const design& design = read.result;
  const entries_writer one_at_a_time = [&](dependency_explainer& explainer,
                                           const std::function<void(std::string_view)>& to) {
    name_texts names(design.names, encoding);
    json_buffer out(to, piece_size);
    entry_writer entries(design, names, out);
    std::size_t lost = 0;
    std::optional<trace_maker> traces;
    if (with_trace) traces.emplace(design.schemas, design.dependencies);
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
      const dependency_answer answer = explainer.explain(r);
      lost += answer.status == dependency_status::lost ? 1 : 0;
      if (r != 0) out.text(',');
      std::optional<dependency_trace> trace;
      if (traces && answer.status != dependency_status::trivial) trace = traces->trace(r);
      entries.dependency(r, answer, trace ? &*trace : nullptr);
      entries.flush_if_full();
      if (on_answer) on_answer(r, answer);
    }
    out.flush();
    return lost;
  };
  // The explainer runs the verdict's tests as it is made: the head's
  // verdict is its.
  dependency_explainer explainer(design.schemas, design.dependencies);
  return write_design_report(file, encoding, read, warnings, write, more, explainer, one_at_a_time);
}

std::size_t write_design_report(std::string_view file, text_encoding encoding, const read_result& read,
                                const std::vector<input_warning>& warnings,
                                const std::function<void(std::string_view)>& write, const field_writer& more,
                                dependency_explainer& explainer, const entries_writer& dependencies) {
  const design& design = read.result;
  name_texts names(design.names, encoding);
  const bool preserving = explainer.preserving();

  json_buffer out(write, piece_size);
  // The head dumped as an object, its closing brace held back.
  std::string head = dump_report(report_head(file, encoding, preserving));
  head.pop_back();
  out.text(head);
  out.text(R"(,"schemas":[)");
  entry_writer entries(design, names, out);
  for (std::size_t s = 0; s < design.schemas.size(); ++s) {
    if (s != 0) out.text(',');
    entries.schema(s);
    entries.flush_if_full();
  }
  out.text(R"(],"dependencies":[)");
  out.flush();
  const std::size_t lost = dependencies(explainer, write);
  out.text(R"(],"lost":)");
  out.number(lost);
  out.text(R"(,"warnings":)");
  entries.warnings(warnings, encoding);
  if (more) more(out);
  out.text('}');
  out.flush();
  return lost;
}

struct dependency_entries::state {
  state(const design& read, text_encoding encoding)
      : names(read.names, encoding), out(to_target, piece_size), entries(read, names, out) {}
  piece_sink sink;
  // The buffer holds its sink by reference: the sink lives beside it.
  std::function<void(std::string_view)> to_target = [this](std::string_view piece) { sink(piece); };
  name_texts names;
  json_buffer out;
  entry_writer entries;
};

dependency_entries::dependency_entries(const design& read, text_encoding encoding)
    : state_(std::make_unique<state>(read, encoding)) {}

dependency_entries::~dependency_entries() = default;

void dependency_entries::write(std::string& out, std::size_t record, const dependency_answer& answer,
                               const std::function<void(std::string_view)>* spill) {
  state_->sink.target = &out;
  state_->sink.spill = spill;
  state_->entries.dependency(record, answer, nullptr);
  state_->out.flush();
}

std::string dump_report(const report_json& report) {
  // Every string went through the converter, so `replace` never acts; it
  // keeps dump() from throwing should one ever slip through.
  return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fdp
