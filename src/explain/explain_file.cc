#include "explain/explain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "cli/random_key.h"
#include "explain/messages.h"
#include "input/design_reader.h"
#include "input/warnings.h"
#include "report/design_report.h"
#include "report/encoding.h"

namespace fdp::explain {

palette palette_for(bool colored) {
  if (!colored) return {};
  return {"\033[01m", "\033[01;31m", "\033[01;35m", "\033[m"};
}

namespace {

struct file_bytes {
  std::string bytes;
  int error = 0;  // errno of the failure, 0 when read
};

// The whole file: the warnings look at the raw bytes, and JSON needs to know
// whether all of them are UTF-8 before it converts the first name.
file_bytes read_all(const std::string& file) {
  file_bytes read;
  const bool standard_input = file == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    read.error = errno;
    return read;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    read.error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    read.error = EISDIR;
  } else {
    if (S_ISREG(status.st_mode) && status.st_size > 0) read.bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        read.bytes.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        read.error = errno;
        break;
      }
    }
  }
  if (!standard_input) ::close(fd);
  return read;
}

// Turns names and line texts into something a terminal shows as they are
// read: control bytes as C escapes, ISO 8859-2 as UTF-8 on a UTF-8 locale.
class display {
 public:
  display(std::string_view bytes, bool to_utf8)
      : converter_(to_utf8 ? encoding_of(bytes) : text_encoding::utf8), convert_(to_utf8) {}

  [[nodiscard]] std::string text(std::string_view raw) {
    std::string shown;
    // A byte-order mark shows as nothing at all: name it.
    static constexpr std::string_view mark = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char byte = raw[i];
      if (raw.substr(i, mark.size()) == mark) {
        shown += "<U+FEFF>";
        i += mark.size() - 1;
        continue;
      }
      const auto code = static_cast<unsigned char>(byte);
      if (code < 0x20 || code == 0x7F) {
        static constexpr char hex[] = "0123456789abcdef";
        switch (byte) {
          case '\t':
            shown += "\\t";
            break;
          case '\r':
            shown += "\\r";
            break;
          default:
            shown += "\\x";
            shown += hex[code >> 4];
            shown += hex[code & 15];
        }
      } else {
        shown += byte;
      }
    }
    return convert_ ? converter_.convert(shown) : shown;
  }

  // A name, quoted where its edges would be lost: empty, or with blanks.
  [[nodiscard]] std::string name(std::string_view raw) {
    const bool quote = raw.empty() || raw.front() == ' ' || raw.back() == ' ' || raw.front() == '\t' ||
                       raw.back() == '\t';
    return quote ? "\"" + text(raw) + "\"" : text(raw);
  }

  [[nodiscard]] std::string names(attribute_span list, const name_table& table) {
    std::string joined;
    for (const name_id id : list) {
      if (!joined.empty()) joined += ',';
      joined += name(table.text(id));
    }
    return joined;
  }

 private:
  utf8_converter converter_;
  bool convert_;
};

void put(std::FILE* stream, std::string_view text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

std::string painted(const char* color, std::string_view text, const palette& colors) {
  if (*color == '\0') return std::string(text);
  return std::string(color) + std::string(text) + colors.reset;
}

std::string line_text(std::uint32_t line) { return number_text(line); }

std::uint32_t line_at(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

std::string explanation_text(const design& read, const dependency_answer& answer, display& shown) {
  const auto schema_text = [&](std::uint32_t schema) {
    return std::pair{line_text(line_at(read.schema_lines, schema)), shown.names(read.schemas[schema], read.names)};
  };
  switch (answer.status) {
    case dependency_status::trivial:
      return _("trivial: the right side lies within the left side");
    case dependency_status::embedded: {
      const auto [line, names] = schema_text(answer.schema);
      return fill(_("embedded in line %s (%s)"), {line, names});
    }
    case dependency_status::derived: {
      std::string text = _("preserved");
      text += ':';
      bool first = true;
      for (const derivation_step& step : answer.steps) {
        const auto [line, names] = schema_text(step.schema);
        text += first ? " " : "; ";
        first = false;
        text += fill(_("line %s (%s) gives %s"), {line, names, shown.names(step.adds, read.names)});
      }
      return text;
    }
    case dependency_status::lost:
      break;
  }
  return {};
}

std::string loss_text(const design& read, dependency_view record, const dependency_answer& answer, display& shown,
                      const palette& colors) {
  std::string text = painted(colors.red, _("lost"), colors);
  text += ": ";
  const std::string reached = shown.names(answer.reached, read.names);
  if (!record.left.empty()) {
    text += fill(_("from %s the schemas reach only %s"), {shown.names(record.left, read.names), reached});
  } else if (!answer.reached.empty()) {
    text += fill(_("from the empty left side the schemas reach only %s"), {reached});
  } else {
    text += _("from the empty left side the schemas reach nothing");
  }
  text += "; ";
  text += fill(plural("%s is missing", "%s are missing", answer.missing.size()),
               {shown.names(answer.missing, read.names)});
  if (!answer.unheld.empty()) {
    text += "; ";
    text += fill(plural("no schema holds %s", "no schema holds %s", answer.unheld.size()),
                 {shown.names(answer.unheld, read.names)});
  }
  return text;
}

void write_warnings(const std::string& label, const std::vector<input_warning>& warnings, display& shown,
                    streams& io) {
  const palette& colors = io.err_colors;
  for (const input_warning& warning : warnings) {
    std::string line = painted(colors.bold, label + ":" + number_text(warning.line) + ":", colors);
    line += ' ';
    line += painted(colors.magenta, std::string(_("warning")) + ":", colors);
    line += ' ';
    line += fill(_(warning_format(warning.kind)), {shown.text(warning.detail), shown.text(warning.other)});
    line += '\n';
    put(io.err, line);
  }
}

}  // namespace

exit_status explain_file(const std::string& program, const std::string& file, const options& chosen, streams& io) {
  const file_bytes input = read_all(file);
  if (input.error != 0) {
    put(io.err, program + ": a bemeneti fajl nem olvashato: " + file + ": " + std::strerror(input.error) + "\n");
    return exit_status::trouble;
  }
  const std::string_view bytes = input.bytes;
  const read_result read = read_design(bytes, random_hash_key());
  if (read.status == read_status::too_large) {
    put(io.err, program + ": a bemeneti fajl nem olvashato: " + file + ": " + std::strerror(EFBIG) + "\n");
    return exit_status::trouble;
  }
  const design& design = read.result;

  if (chosen.detail == detail_level::quiet) {
    // The status alone: the verdict without explanations or warnings.
    return preserves_dependencies(design.schemas, design.dependencies) ? exit_status::preserving
                                                                       : exit_status::not_preserving;
  }

  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  const std::string label = file == "-" ? std::string("<stdin>") : file;
  display shown(bytes, io.names_to_utf8);
  write_warnings(label, warnings, shown, io);

  std::size_t lost = 0;
  if (chosen.format == output_format::json) {
    const std::vector<dependency_answer> answers = explain_dependencies(design.schemas, design.dependencies);
    const report_json report = design_report(file, bytes, read, answers, warnings);
    for (const dependency_answer& answer : answers) lost += answer.status == dependency_status::lost ? 1 : 0;
    put(io.out, dump_report(report) + "\n");
  } else {
    // One answer at a time, written at once: the answers are never all held.
    const palette& colors = io.out_colors;
    dependency_explainer explainer(design.schemas, design.dependencies);
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
      const dependency_answer answer = explainer.explain(r);
      const bool is_lost = answer.status == dependency_status::lost;
      lost += is_lost ? 1 : 0;
      if (chosen.detail == detail_level::lost_only && !is_lost) continue;
      const dependency_view record = design.dependencies[r];
      std::string line = painted(colors.bold, label + ":" + number_text(line_at(design.dependency_lines, r)) + ":",
                                 colors);
      line += ' ';
      line += shown.text(dependency_text(record, design.names));
      line += ": ";
      line += is_lost ? loss_text(design, record, answer, shown, colors)
                      : explanation_text(design, answer, shown);
      line += '\n';
      put(io.out, line);
    }
    const std::size_t total = design.dependencies.size();
    const std::string verdict =
        lost == 0 ? std::string(_("dependency-preserving"))
                  : painted(colors.red, _("not dependency-preserving"), colors);
    put(io.out, fill(plural("%s: %s: %s of %s dependency lost", "%s: %s: %s of %s dependencies lost", total),
                     {painted(colors.bold, label, colors), verdict, number_text(lost), number_text(total)}) +
                    "\n");
  }
  return lost == 0 ? exit_status::preserving : exit_status::not_preserving;
}

}  // namespace fdp::explain
