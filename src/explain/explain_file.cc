#include "explain/explain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "cli/random_key.h"
#include "explain/messages.h"
#include "input/design_reader.h"
#include "input/message_format.h"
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
// read: control bytes as C escapes, a byte-order mark by name, ISO 8859-2
// as UTF-8 on a UTF-8 locale. Appends to the caller's line, so that a
// line costs no string per name.
class display {
 public:
  display(std::string_view bytes, bool to_utf8)
      : convert_(to_utf8 && encoding_of(bytes) == text_encoding::latin2),
        converter_(convert_ ? text_encoding::latin2 : text_encoding::utf8) {}

  void text(std::string& out, std::string_view raw) {
    // Most names need nothing: no control byte, no mark, nothing to convert.
    const bool plain = std::none_of(raw.begin(), raw.end(), [this](char byte) {
      const auto code = static_cast<unsigned char>(byte);
      return code < 0x20 || code == 0x7F || code == 0xEF || (convert_ && code >= 0x80);
    });
    if (plain) {
      out += raw;
      return;
    }
    std::string shown;
    static constexpr std::string_view mark = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char byte = raw[i];
      if (!convert_ && raw.substr(i, mark.size()) == mark) {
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
    out += convert_ ? converter_.convert(shown) : shown;
  }

  [[nodiscard]] std::string text(std::string_view raw) {
    std::string out;
    text(out, raw);
    return out;
  }

  // A name, quoted where its edges would be lost: empty, or with blanks.
  void name(std::string& out, std::string_view raw) {
    const bool quote =
        raw.empty() || raw.front() == ' ' || raw.back() == ' ' || raw.front() == '\t' || raw.back() == '\t';
    if (quote) out += '"';
    text(out, raw);
    if (quote) out += '"';
  }

  // Names by id: whether a name shows as its bytes is found once per name,
  // not at each of its many appearances.
  void names(std::string& out, attribute_span list, const name_table& table) {
    if (kinds_.size() < table.size()) kinds_.resize(table.size(), unknown);
    // The names' bytes lie all over the table: asked for together, their
    // fetches overlap instead of following one another.
    for (const name_id id : list.first(std::min<std::size_t>(list.size(), 32))) table.prefetch_text(id);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i != 0) out += ',';
      const name_id id = list[i];
      const std::string_view raw = table.text(id);
      if (kinds_[id] == unknown) {
        std::string shown;
        name(shown, raw);
        kinds_[id] = shown == raw ? as_is : rendered;
      }
      if (kinds_[id] == as_is) {
        out += raw;
      } else {
        name(out, raw);
      }
    }
  }

  // A schema as its line's reader knows it: the first few names, since a
  // wide schema named in every step would make a line as long as the
  // schema times the steps. The line number tells which schema it is.
  void schema(std::string& out, attribute_span list, const name_table& table) {
    static constexpr std::size_t shown_names = 8;
    names(out, list.first(std::min(list.size(), shown_names)), table);
    if (list.size() > shown_names) out += ",...";
  }

  // The record as its line reads: left names, "->", right names, unquoted.
  void record(std::string& out, dependency_view record, const name_table& table) {
    side(out, record.left, table);
    out += "->";
    side(out, record.right, table);
  }

 private:
  void side(std::string& out, attribute_span list, const name_table& table) {
    if (kinds_.size() < table.size()) kinds_.resize(table.size(), unknown);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i != 0) out += ',';
      const std::string_view raw = table.text(list[i]);
      if (kinds_[list[i]] == as_is) {
        out += raw;
      } else {
        text(out, raw);
      }
    }
  }

  bool convert_;
  utf8_converter converter_;
  enum : std::uint8_t { unknown, as_is, rendered };
  std::vector<std::uint8_t> kinds_;
};

void put(std::FILE* stream, std::string_view text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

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

std::uint32_t line_at(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

void append_number(std::string& out, std::size_t number) {
  char digits[24];
  std::size_t length = 0;
  do {
    digits[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (length > 0) out += digits[--length];
}

// The words of the explanation lines, translated once per run.
struct line_words {
  std::string trivial = tr("trivial: the right side lies within the left side");
  compiled_format embedded{tr("embedded in line %s (%s)")};
  std::string preserved = tr("preserved");
  compiled_format step{tr("line %s (%s) gives %s")};
  std::string lost = tr("lost");
  compiled_format reach{tr("from %s the schemas reach only %s")};
  compiled_format reach_from_empty{tr("from the empty left side the schemas reach only %s")};
  std::string reach_nothing = tr("from the empty left side the schemas reach nothing");
  // ngettext by count; the counts of names stay small, so a few are kept.
  std::vector<std::optional<compiled_format>> missing = std::vector<std::optional<compiled_format>>(16);
  std::vector<std::optional<compiled_format>> unheld = std::vector<std::optional<compiled_format>>(16);

  const compiled_format& missing_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(missing, spare, count, [](std::size_t n) { return plural("%s is missing", "%s are missing", n); });
  }
  const compiled_format& unheld_for(std::size_t count, std::optional<compiled_format>& spare) {
    return counted(unheld, spare, count,
                   [](std::size_t n) { return plural("no schema holds %s", "no schema holds %s", n); });
  }

 private:
  template <typename Lookup>
  static const compiled_format& counted(std::vector<std::optional<compiled_format>>& kept,
                                        std::optional<compiled_format>& spare, std::size_t count, Lookup lookup) {
    std::optional<compiled_format>& slot = count < kept.size() ? kept[count] : spare;
    if (!slot || count >= kept.size()) slot.emplace(lookup(count));
    return *slot;
  }
};

// One file's explanation lines, each built in one reused buffer.
class line_writer {
 public:
  line_writer(const design& read, display& shown, const palette& colors, line_words& words, std::FILE* stream)
      : read_(read), shown_(shown), colors_(colors), words_(words), stream_(stream) {}

  void schema_at(std::string& out, std::uint32_t schema, std::size_t argument) {
    if (argument == 0) {
      append_number(out, line_at(read_.schema_lines, schema));
    } else {
      shown_.schema(out, read_.schemas[schema], read_.names);
    }
  }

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
          const derivation_step& step = answer.steps[i];
          // A derivation of thousands of steps goes out as it is written.
          if (out.size() > flush_at) {
            put(stream_, out);
            out.clear();
          }
          out += i == 0 ? " " : "; ";
          words_.step.write(out, [&](std::string& to, std::size_t k) {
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
    if (!record.left.empty()) {
      words_.reach.write(out, [&](std::string& to, std::size_t k) {
        shown_.names(to, k == 0 ? record.left : attribute_span(answer.reached), names);
      });
    } else if (!answer.reached.empty()) {
      words_.reach_from_empty.write(out,
                                    [&](std::string& to, std::size_t) { shown_.names(to, answer.reached, names); });
    } else {
      out += words_.reach_nothing;
    }
    out += "; ";
    std::optional<compiled_format> spare;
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

 private:
  const design& read_;
  display& shown_;
  const palette& colors_;
  line_words& words_;
  std::FILE* stream_;
  static constexpr std::size_t flush_at = std::size_t{1} << 16;
};

void write_warnings(const std::string& label, const std::vector<input_warning>& warnings, display& shown, streams& io) {
  const palette& colors = io.err_colors;
  for (const input_warning& warning : warnings) {
    std::string line = painted(colors.bold, label + ":" + number_text(warning.line) + ":", colors);
    line += ' ';
    line += painted(colors.magenta, std::string(tr("warning")) + ":", colors);
    line += ' ';
    line += fill(tr(warning_format(warning.kind)), {shown.text(warning.detail), shown.text(warning.other)});
    line += '\n';
    put(io.err, line);
  }
}

}  // namespace

exit_status explain_file(const std::string& program, const std::string& file, const options& chosen, streams& io) {
  file_bytes input = read_all(file);
  if (input.error != 0) {
    put(io.err, program + ": a bemeneti fajl nem olvashato: " + file + ": " + std::strerror(input.error) + "\n");
    return exit_status::trouble;
  }
  const std::string_view bytes = input.bytes;
  read_result read = read_design(bytes, random_hash_key());
  if (read.status == read_status::too_large) {
    put(io.err, program + ": a bemeneti fajl nem olvashato: " + file + ": " + std::strerror(EFBIG) + "\n");
    return exit_status::trouble;
  }
  const design& design = read.result;

  if (chosen.detail == detail_level::quiet) {
    // The status alone: the verdict without explanations or warnings, nor
    // the file's bytes.
    std::string().swap(input.bytes);
    return preserves_dependencies(std::move(read.result)) ? exit_status::preserving : exit_status::not_preserving;
  }

  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  // Nothing is looked up by its text from here on: the indexes that found
  // repeated names, schemas and records go before the analysis takes its
  // memory.
  read.result.names.release_index();
  read.result.schemas.release_index();
  read.result.dependencies.release_index();
  const std::string label = file == "-" ? std::string("<stdin>") : file;
  display shown(bytes, io.names_to_utf8);
  const text_encoding encoding = encoding_of(bytes);
  // The raw bytes are not looked at again: they go before the analysis too.
  std::string().swap(input.bytes);
  write_warnings(label, warnings, shown, io);

  std::size_t lost = 0;
  if (chosen.format == output_format::json) {
    lost = write_design_report(file, encoding, read, warnings, [&io](std::string_view piece) { put(io.out, piece); });
    put(io.out, "\n");
  } else {
    // One answer at a time, written at once: the answers are never all held,
    // and a line longer than the buffer goes out in pieces.
    const palette& colors = io.out_colors;
    line_words words;
    line_writer writer(design, shown, colors, words, io.out);
    dependency_explainer explainer(design.schemas, design.dependencies);
    std::string line;
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
      const dependency_answer answer = explainer.explain(r);
      const bool is_lost = answer.status == dependency_status::lost;
      lost += is_lost ? 1 : 0;
      if (chosen.detail == detail_level::lost_only && !is_lost) continue;
      const dependency_view record = design.dependencies[r];
      line.clear();
      if (*colors.bold != '\0') line += colors.bold;
      line += label;
      line += ':';
      append_number(line, line_at(design.dependency_lines, r));
      line += ':';
      if (*colors.bold != '\0') line += colors.reset;
      line += ' ';
      shown.record(line, record, design.names);
      line += ": ";
      writer.explanation(line, record, answer);
      line += '\n';
      put(io.out, line);
    }
    const std::size_t total = design.dependencies.size();
    const std::string verdict = lost == 0 ? std::string(tr("dependency-preserving"))
                                          : painted(colors.red, tr("not dependency-preserving"), colors);
    put(io.out, fill(plural("%s: %s: %s of %s dependency lost", "%s: %s: %s of %s dependencies lost", total),
                     {painted(colors.bold, label, colors), verdict, number_text(lost), number_text(total)}) +
                    "\n");
  }
  return lost == 0 ? exit_status::preserving : exit_status::not_preserving;
}

}  // namespace fdp::explain
