// SPDX-License-Identifier: MIT
#include "input/warnings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "input/memory_lines.h"

namespace fdp {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view arrow = "->";

// Lines that a user writes as arrows but the grammar reads as name bytes.
// Only lines without "->" are searched, so "-->" and the like are not here.
constexpr std::array<std::string_view, 9> lookalikes = {
    "=>",
    "\xE2\x86\x92",   // → U+2192
    "\xE2\x87\x92",   // ⇒ U+21D2
    "\xE2\x9F\xB6",   // ⟶ U+27F6
    "\xE2\x9F\xB9",   // ⟹ U+27F9
    "\xE2\x80\x93>",  // –> (en dash)
    "\xE2\x80\x94>",  // —> (em dash)
    "\xE2\x86\xA6",   // ↦ U+21A6
    "\xE2\x9E\x9D",   // ➝ U+279D
};

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

bool only_blanks(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_blank); }

bool has_surrounding_blank(std::string_view name) {
  return !name.empty() && (is_blank(name.front()) || is_blank(name.back()));
}

std::string_view trimmed(std::string_view name) {
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  return name;
}

// "AB", "ABC": capitals, each once, as textbook notation writes a set of
// single-letter attributes. Longer words are left alone.
bool looks_like_joined_letters(std::string_view name) {
  if (name.size() < 2 || name.size() > 26) return false;
  std::uint32_t seen = 0;
  for (const char byte : name) {
    if (byte < 'A' || byte > 'Z') return false;
    const std::uint32_t bit = 1U << static_cast<unsigned>(byte - 'A');
    if ((seen & bit) != 0) return false;
    seen |= bit;
  }
  return true;
}

bool is_letter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// "abc", "aBc": letters, each once, 2 to 26 of them.
bool looks_like_run_together(std::string_view name) {
  if (name.size() < 2 || name.size() > 26 || !std::all_of(name.begin(), name.end(), is_letter)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.find(name[i], i + 1) != std::string_view::npos) return false;
  }
  return true;
}

std::string separated_letters(std::string_view name) {
  std::string text;
  for (const char byte : name) {
    if (!text.empty()) text += ',';
    text += byte;
  }
  return text;
}

std::string number_text(std::size_t number) {
  std::string digits;
  do {
    digits += static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The order of kinds within a line: the enum's, but a name that no schema
// holds keeps its place among the others of its line whichever side it is on.
int rank(warning_kind kind) {
  return static_cast<int>(kind == warning_kind::unheld_left_name ? warning_kind::unheld_name : kind);
}

class warning_finder {
 public:
  warning_finder(std::string_view bytes, const read_result& read) : bytes_(bytes), read_(read), design_(read.result) {}

  std::vector<input_warning> run() {
    letters_only_design_ = single_letters_but_runs();
    check_name_spellings();
    mark_suspect_names();
    scan_lines();
    check_unheld_names();
    check_empty_design();
    std::stable_sort(found_.begin(), found_.end(), [](const input_warning& a, const input_warning& b) {
      return a.line != b.line ? a.line < b.line : rank(a.kind) < rank(b.kind);
    });
    return std::move(found_);
  }

 private:
  void add(warning_kind kind, std::size_t line, std::string detail = {}, std::string other = {}) {
    found_.push_back({kind, line, std::move(detail), std::move(other)});
  }

  // One pass over the lines, the schema and record kept for each line at hand.
  void scan_lines() {
    memory_lines lines(bytes_);
    std::string_view text;
    std::size_t number = 0;
    std::size_t empty_lines = 0;  // 1 in the dependencies, 2 past them
    std::size_t last_read_line = 0;
    bool arrow_reported = false;
    std::size_t next_schema = 0;
    std::size_t next_record = 0;
    for (;;) {
      const std::size_t start = lines.position();
      if (!lines.next(text)) break;
      ++number;
      if (start >= read_.consumed) {
        // Past the end of the second section: only whether something is there.
        if (std::any_of(text.begin(), text.end(), [](char byte) { return !is_blank(byte) && byte != '\r'; })) {
          add(warning_kind::text_after_end, number, number_text(last_read_line));
          return;
        }
        continue;
      }
      last_read_line = number;
      if (number == 1 && bytes_.starts_with(byte_order_mark)) add(warning_kind::byte_order_mark, number);
      if (text.find('\r') != std::string_view::npos) add(warning_kind::carriage_return, number);
      if (text.empty()) {
        if (number == 1) add(warning_kind::blank_first_line, number);
        ++empty_lines;
        continue;
      }
      const bool in_schemas = empty_lines == 0;
      const bool blank = only_blanks(text);
      if (blank) {
        add(in_schemas ? warning_kind::blank_schema_line : warning_kind::blank_dependency_line, number);
      }
      const bool has_arrow = text.find(arrow) != std::string_view::npos;
      if (in_schemas) {
        if (has_arrow && !arrow_reported) {
          add(warning_kind::arrow_in_schema, number);
          arrow_reported = true;
        }
        const auto& lines_of = design_.schema_lines;
        if (next_schema < lines_of.size() && lines_of[next_schema] == number) {
          if (!blank) check_line_names(number, text, {design_.schemas[next_schema]});
          ++next_schema;
        }
      } else {
        if (!has_arrow) {
          for (const std::string_view lookalike : lookalikes) {
            if (text.find(lookalike) != std::string_view::npos) {
              add(warning_kind::arrow_lookalike, number, std::string(lookalike));
              break;
            }
          }
        }
        const auto& lines_of = design_.dependency_lines;
        if (next_record < lines_of.size() && lines_of[next_record] == number) {
          const dependency_view record = design_.dependencies[next_record];
          if (!blank) check_line_names(number, text, {record.left, record.right});
          if (!has_arrow && text.ends_with(',') && !blank) {
            add(warning_kind::trailing_comma, number, std::string(text.substr(0, text.size() - 1)));
          } else if (!record.left.empty() && record.right.empty()) {
            add(warning_kind::empty_right_side, number);
          }
          ++next_record;
        }
      }
    }
  }

  // Why the line holds an empty name, by the slip that makes one most often.
  void add_empty_name_cause(std::size_t number, std::string_view text, bool is_record) {
    if (is_record && text.starts_with(arrow)) {
      add(warning_kind::arrow_at_start, number);
    } else if (is_record && text.find(",->") != std::string_view::npos) {
      add(warning_kind::comma_before_arrow, number);
    } else {
      add(warning_kind::empty_name, number);
    }
  }

  // The checks on the names of one kept schema or record and its line.
  void check_line_names(std::size_t number, std::string_view text, std::initializer_list<attribute_span> parts) {
    const bool has_comma = text.find(',') != std::string_view::npos;
    bool spaced = false;
    bool joined = false;
    bool empty = false;
    bool separated = false;
    for (const attribute_span part : parts) {
      for (const name_id name : part) {
        // A name that no check below can warn of costs one byte's look.
        if (suspect_[name] == 0) continue;
        const std::string_view spelling = design_.names.text(name);
        if (spelling.empty() && !empty) {
          add_empty_name_cause(number, text, parts.size() == 2);
          empty = true;
        }
        if (!separated && !has_surrounding_blank(spelling)) {
          if (const std::string split = split_at_separator(spelling); !split.empty()) {
            add(warning_kind::separator_in_name, number, std::string(spelling), split);
            separated = true;
            joined = true;  // the same slip: one hint is enough
          }
        }
        if (!joined && letters_only_design_ && looks_like_run_together(spelling)) {
          add(warning_kind::joined_letters, number, std::string(spelling), separated_letters(spelling));
          joined = true;
        }
        if (!spaced && has_surrounding_blank(spelling) && !has_variant(name)) {
          add(warning_kind::spaced_name, number, std::string(spelling));
          spaced = true;
        }
        if (!joined && !has_comma && looks_like_joined_letters(spelling)) {
          add(warning_kind::joined_letters, number, std::string(spelling), separated_letters(spelling));
          joined = true;
        }
      }
    }
  }

  // Which names check_line_names may warn of: empty, split at a
  // separator, letters run together or joined, or with surrounding blanks.
  // Found once a name, in the table's order, so that the lines' checks
  // look at a byte for each of the rest instead of at its text, which
  // lies anywhere in the table.
  void mark_suspect_names() {
    suspect_.assign(design_.names.size(), 0);
    for (name_id name = 0; name < design_.names.size(); ++name) {
      const std::string_view spelling = design_.names.text(name);
      const bool suspect =
          spelling.empty() || has_surrounding_blank(spelling) || !split_at_separator(spelling).empty() ||
          (letters_only_design_ && looks_like_run_together(spelling)) || looks_like_joined_letters(spelling);
      suspect_[name] = suspect ? 1 : 0;
    }
  }

  // "A B C", "A;B", "A\tB": the parts a name splits into at blanks or
  // semicolons, joined by commas, when they look like names of their own:
  // each a name of the design, or each a short word (up to 3 letters or
  // digits). Else empty.
  [[nodiscard]] std::string split_at_separator(std::string_view name) const {
    const auto is_separator = [](char byte) { return byte == ' ' || byte == '\t' || byte == ';'; };
    if (std::none_of(name.begin(), name.end(), is_separator)) return {};
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (i < name.size() && !is_separator(name[i])) continue;
      if (i > start) pieces.push_back(name.substr(start, i - start));
      start = i + 1;
    }
    if (pieces.size() < 2) return {};
    const bool all_names = std::all_of(
        pieces.begin(), pieces.end(), [this](std::string_view piece) { return design_.names.find(piece).has_value(); });
    const bool all_short = std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
      return piece.size() <= 3 && std::all_of(piece.begin(), piece.end(), [](char byte) {
               return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
             });
    });
    if (!all_names && !all_short) return {};
    std::string joined;
    for (const std::string_view piece : pieces) {
      if (!joined.empty()) joined += ',';
      joined += piece;
    }
    return joined;
  }

  // Whether every name of the design is one letter, but for some runs of
  // letters ("abc"): then those runs are letters written together.
  [[nodiscard]] bool single_letters_but_runs() const {
    std::size_t single = 0;
    for (name_id name = 0; name < design_.names.size(); ++name) {
      const std::string_view spelling = design_.names.text(name);
      if (spelling.size() == 1 && is_letter(spelling[0])) {
        ++single;
      } else if (!looks_like_run_together(spelling)) {
        return false;
      }
    }
    return single > 0;
  }

  [[nodiscard]] bool has_variant(name_id name) const {
    return std::binary_search(variants_.begin(), variants_.end(), name);
  }

  // The line where each name first stands: schemas come before records.
  [[nodiscard]] std::vector<std::size_t> first_lines() const {
    std::vector<std::size_t> first(design_.names.size(), 0);
    const auto note = [&first](attribute_span list, std::size_t line) {
      for (const name_id name : list) {
        if (name < first.size() && first[name] == 0) first[name] = line;
      }
    };
    for (std::size_t s = 0; s < design_.schemas.size() && s < design_.schema_lines.size(); ++s) {
      note(design_.schemas[s], design_.schema_lines[s]);
    }
    for (std::size_t r = 0; r < design_.dependencies.size() && r < design_.dependency_lines.size(); ++r) {
      note(design_.dependencies[r].left, design_.dependency_lines[r]);
      note(design_.dependencies[r].right, design_.dependency_lines[r]);
    }
    return first;
  }

  // Names that are one name but for surrounding blanks: each but the first
  // to appear is reported, at its first line, against the first. Only names
  // with surrounding blanks can differ so, so only they are grouped.
  void check_name_spellings() {
    std::vector<name_id> spaced;
    for (name_id name = 0; name < design_.names.size(); ++name) {
      if (has_surrounding_blank(design_.names.text(name))) spaced.push_back(name);
    }
    if (spaced.empty()) return;
    const std::vector<std::size_t> first = first_lines();
    std::unordered_map<std::string_view, std::vector<name_id>> groups;
    for (const name_id name : spaced) {
      const std::string_view key = trimmed(design_.names.text(name));
      auto& group = groups[key];
      if (group.empty()) {
        if (const auto bare = design_.names.find(key)) group.push_back(*bare);
      }
      group.push_back(name);
    }
    struct variant {
      std::size_t line;
      name_id name;
      name_id earliest;
    };
    std::vector<variant> found;
    for (auto& [key, group] : groups) {
      if (group.size() < 2) continue;
      std::stable_sort(group.begin(), group.end(), [&first](name_id a, name_id b) { return first[a] < first[b]; });
      for (std::size_t i = 1; i < group.size(); ++i) {
        if (first[group[i]] != 0) found.push_back({first[group[i]], group[i], group.front()});
      }
    }
    // By line, then in the order the names first appear: the same on every
    // run, whatever order the map keeps.
    std::sort(found.begin(), found.end(),
              [](const variant& a, const variant& b) { return a.line != b.line ? a.line < b.line : a.name < b.name; });
    for (const variant& v : found) {
      variants_.push_back(v.name);
      add(warning_kind::space_variant, v.line, std::string(design_.names.text(v.name)),
          std::string(design_.names.text(v.earliest)));
    }
    std::sort(variants_.begin(), variants_.end());
  }

  // Each dependency name that no schema holds, once, at its first record.
  // What is true of it depends on where it stands: no closing can add it,
  // so a record with it on the right side alone is lost; and none starts
  // from it, so on a left side it is as if it were not there. A name on
  // both sides gets the first warning, which says what decides a verdict.
  // Without schemas at all the warning about that says more than one for
  // every name would, and a name with surrounding blanks has had its
  // warning: the blanks are why no schema holds it.
  void check_unheld_names() {
    if (design_.schemas.empty()) return;
    enum : std::uint8_t { unheld = 0, held = 1, reported = 2 };
    std::vector<std::uint8_t> state(design_.names.size(), unheld);
    std::vector<std::uint8_t> on_right(design_.names.size(), 0);
    for (std::size_t s = 0; s < design_.schemas.size(); ++s) {
      for (const name_id name : design_.schemas[s]) state[name] = held;
    }
    for (std::size_t r = 0; r < design_.dependencies.size(); ++r) {
      for (const name_id name : design_.dependencies[r].right) on_right[name] = 1;
    }
    for (std::size_t r = 0; r < design_.dependencies.size() && r < design_.dependency_lines.size(); ++r) {
      const dependency_view record = design_.dependencies[r];
      for (const attribute_span side : {record.left, record.right}) {
        for (const name_id name : side) {
          if (state[name] != unheld) continue;
          state[name] = reported;
          if (has_surrounding_blank(design_.names.text(name)) || has_variant(name)) continue;
          add(on_right[name] != 0 ? warning_kind::unheld_name : warning_kind::unheld_left_name,
              design_.dependency_lines[r], std::string(design_.names.text(name)));
        }
      }
    }
  }

  // A design with nothing to check reads as a pass: the verdict of an
  // empty list is true. A blank first line has said why there are no
  // schemas already.
  void check_empty_design() {
    const bool blank_first = std::any_of(found_.begin(), found_.end(), [](const input_warning& warning) {
      return warning.kind == warning_kind::blank_first_line;
    });
    if (design_.schemas.empty() && !blank_first) add(warning_kind::no_schemas, 1);
    if (design_.dependencies.empty()) add(warning_kind::no_dependencies, 1);
  }

  std::string_view bytes_;
  const read_result& read_;
  const design& design_;
  std::vector<input_warning> found_;
  std::vector<name_id> variants_;      // names reported as space variants, sorted
  std::vector<std::uint8_t> suspect_;  // by name: 1 where check_line_names may warn of it
  bool letters_only_design_ = false;   // every name one letter but for runs of letters
};

}  // namespace

std::vector<input_warning> find_warnings(std::string_view bytes, const read_result& read) {
  return warning_finder(bytes, read).run();
}

}  // namespace fdp
