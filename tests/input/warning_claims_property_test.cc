// SPDX-License-Identifier: MIT
// Every warning says something of the input it is given on. On thousands
// of random inputs built from the slips students make (textbook letters,
// look-alike arrows, blanks, CRs, commas out of place, names that no
// schema holds, empty sections), each warning's claim is checked against
// what the reader made of the bytes and, where the claim is about
// verdicts, against the textbook definition of preservation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "input/warnings.h"
#include "report/warning_text.h"
#include "support/reference.h"

namespace fdp {
namespace {

using reference::mask_of;
using reference::name_mask;

constexpr std::array<std::string_view, 14> name_pieces = {"A",   "B",  "C",  "D", "E",  "AB", "BC",
                                                          "abc", " A", "B ", " ", "\t", "",   "\xC3\x81"};
constexpr std::array<std::string_view, 9> separators = {",", ",", ",", "->", "->", " ", ";", "=>", "\t"};

std::string random_line(std::mt19937& random) {
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::string line;
  for (std::size_t k = pick(4) + 1; k > 0; --k) {
    line += name_pieces[pick(name_pieces.size())];
    if (k > 1) line += separators[pick(separators.size())];
  }
  if (pick(8) == 0) line += ',';
  if (pick(12) == 0) line = "->" + line;
  return line;
}

// Two sections, now and then broken: a blank first line, a line of
// blanks for an empty one, CR line ends, a byte-order mark, text after.
std::string random_input(std::mt19937& random) {
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::string end = pick(10) == 0 ? "\r" : (pick(5) == 0 ? "\r\n" : "\n");
  std::string text = pick(15) == 0 ? "\xEF\xBB\xBF" : "";
  if (pick(25) == 0) return text;  // empty, or the mark alone
  if (pick(12) == 0) text += end;
  for (std::size_t k = pick(4); k > 0; --k) text += random_line(random) + end;
  text += pick(10) == 0 ? " " + end : end;
  for (std::size_t k = pick(5); k > 0; --k) text += random_line(random) + end;
  if (pick(3) != 0) text += end;
  if (pick(6) == 0) text += random_line(random) + end;
  return text;
}

struct checked_input {
  std::string_view bytes;
  const design& read;
  std::vector<std::string_view> lines;           // [n - 1]: line n as the reader sees it
  std::vector<bool> preserved;                   // by the definition, per record
  std::map<std::size_t, std::size_t> schema_at;  // line -> schema
  std::map<std::size_t, std::size_t> record_at;  // line -> record

  [[nodiscard]] bool held(name_id name) const {
    for (std::size_t s = 0; s < read.schemas.size(); ++s) {
      if (contains(read.schemas[s], name)) return true;
    }
    return false;
  }
  [[nodiscard]] bool on_line(std::size_t line, name_id name) const {
    if (const auto s = schema_at.find(line); s != schema_at.end()) return contains(read.schemas[s->second], name);
    if (const auto r = record_at.find(line); r != record_at.end()) {
      const dependency_view record = read.dependencies[r->second];
      return contains(record.left, name) || contains(record.right, name);
    }
    return false;
  }
  [[nodiscard]] std::optional<name_id> name(std::string_view text) const { return read.names.find(text); }
};

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// What is false in the warning's claim, or "" when it is all true.
std::string false_claim(const checked_input& in, const input_warning& warning) {
  const design& read = in.read;
  const schema_list& schemas = read.schemas;
  const dependency_list& dependencies = read.dependencies;
  const std::string_view line = warning.line - 1 < in.lines.size() ? in.lines[warning.line - 1] : "";
  const std::optional<name_id> named = in.name(warning.detail);
  switch (warning.kind) {
    case warning_kind::unheld_name: {
      // No closing adds it: every record with it on the right side alone is lost.
      if (!named || in.held(*named)) return "the name is held, or no name";
      bool on_right = false;
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        const dependency_view record = dependencies[r];
        if (!contains(record.right, *named)) continue;
        on_right = true;
        if (!contains(record.left, *named) && in.preserved[r]) return "a record with it on the right is preserved";
      }
      return on_right && in.on_line(warning.line, *named) ? "" : "not on a right side, or not on this line";
    }
    case warning_kind::unheld_left_name: {
      // No closing starts from it: a record with it on the left is
      // preserved exactly when the rest of the left side reaches the right.
      if (!named || in.held(*named)) return "the name is held, or no name";
      bool on_left = false;
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        const dependency_view record = dependencies[r];
        if (contains(record.right, *named)) return "it stands on a right side";
        if (!contains(record.left, *named)) continue;
        on_left = true;
        const name_mask rest = mask_of(record.left) & ~mask_of(attribute_span(&*named, 1));
        const name_mask z = reference::reached_by_passes(schemas, dependencies, rest);
        if (((mask_of(record.right) & ~z) == 0) != in.preserved[r])
          return "the rest of the left side decides otherwise";
      }
      return on_left && in.on_line(warning.line, *named) ? "" : "not on a left side, or not on this line";
    }
    case warning_kind::no_schemas:
      // Nothing is added, so every record that is not trivial is lost.
      if (!schemas.empty() || warning.line != 1) return "there are schemas";
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        const bool trivial = (mask_of(dependencies[r].right) & ~mask_of(dependencies[r].left)) == 0;
        if (in.preserved[r] != trivial) return "a record that is not trivial is preserved";
      }
      return "";
    case warning_kind::no_dependencies:
      if (!dependencies.empty() || warning.line != 1) return "there are dependencies";
      return reference::preserves(schemas, dependencies) ? "" : "not preserving";
    case warning_kind::empty_right_side: {
      const auto r = in.record_at.find(warning.line);
      if (r == in.record_at.end()) return "no record on the line";
      const dependency_view record = dependencies[r->second];
      if (!record.right.empty() || record.left.empty()) return "the right side has a name, or the left none";
      return in.preserved[r->second] ? "" : "it does not always hold";
    }
    case warning_kind::empty_name: {
      const std::optional<name_id> empty = in.name("");
      return empty && in.on_line(warning.line, *empty) ? "" : "no empty name on the line";
    }
    case warning_kind::comma_before_arrow: {
      // The empty name is on the left side, where the comma leaves it.
      const std::optional<name_id> empty = in.name("");
      const auto r = in.record_at.find(warning.line);
      if (!empty || r == in.record_at.end() || line.find(",->") == std::string_view::npos) return "no ,-> on a record";
      return contains(dependencies[r->second].left, *empty) ? "" : "no empty name on the left side";
    }
    case warning_kind::arrow_at_start: {
      // Its left side is the empty name, not empty.
      const std::optional<name_id> empty = in.name("");
      const auto r = in.record_at.find(warning.line);
      if (!empty || r == in.record_at.end() || !line.starts_with("->")) return "no record starting with ->";
      const dependency_view record = dependencies[r->second];
      return !record.left.empty() && contains(record.left, *empty) ? "" : "the left side is not the empty name";
    }
    case warning_kind::trailing_comma: {
      // It reads as DETAIL->: every name on the left, none on the right, always holding.
      const auto r = in.record_at.find(warning.line);
      if (r == in.record_at.end() || line.find("->") != std::string_view::npos || !line.ends_with(',')) {
        return "not a record line without an arrow ending with a comma";
      }
      const std::string as_written = warning.detail + "->";
      const read_result alone = read_design("X\n\n" + as_written + "\n\n");
      const dependency_view record = dependencies[r->second];
      const dependency_view expected = alone.result.dependencies[0];
      if (record.left.size() != expected.left.size() || !record.right.empty()) return "it does not read as LEFT->";
      for (std::size_t i = 0; i < record.left.size(); ++i) {
        if (read.names.text(record.left[i]) != alone.result.names.text(expected.left[i])) return "another left side";
      }
      return in.preserved[r->second] ? "" : "it does not always hold";
    }
    case warning_kind::separator_in_name: {
      // One name, holding a blank or a semicolon; the suggestion is its parts.
      if (!named || !in.on_line(warning.line, *named)) return "not one name on the line";
      if (warning.detail.find_first_of(" \t;") == std::string::npos) return "no separator in the name";
      std::string parts = warning.detail;
      for (char& byte : parts) {
        if (byte == ' ' || byte == '\t' || byte == ';') byte = ',';
      }
      std::string squeezed;
      for (const char byte : parts) {
        if (byte == ',' && (squeezed.empty() || squeezed.back() == ',')) continue;
        squeezed += byte;
      }
      if (!squeezed.empty() && squeezed.back() == ',') squeezed.pop_back();
      return squeezed == warning.other ? "" : "the suggestion is not the name's parts";
    }
    case warning_kind::blank_first_line:
      return warning.line == 1 && in.lines.front().empty() && schemas.empty() ? "" : "line 1 is not empty";
    case warning_kind::blank_schema_line: {
      // A schema of one blank name (the first of its kind, when repeated).
      const std::optional<name_id> blank = in.name(line);
      if (line.empty() || !trimmed(line).empty() || !blank) return "the line is not blanks alone";
      for (std::size_t s = 0; s < schemas.size(); ++s) {
        if (schemas[s].size() == 1 && schemas[s][0] == *blank) return "";
      }
      return "no schema of the one blank name";
    }
    case warning_kind::blank_dependency_line: {
      // A dependency of one blank name (the first of its kind, when repeated).
      const std::optional<name_id> blank = in.name(line);
      if (line.empty() || !trimmed(line).empty() || !blank) return "the line is not blanks alone";
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        const dependency_view record = dependencies[r];
        if (record.left.empty() && record.right.size() == 1 && record.right[0] == *blank) return "";
      }
      return "no record of the one blank name";
    }
    case warning_kind::arrow_in_schema:
      return in.schema_at.contains(warning.line) && line.find("->") != std::string_view::npos
                 ? ""
                 : "not a schema line with an arrow";
    case warning_kind::arrow_lookalike: {
      // The line has no arrow: its last name is the right side.
      const auto r = in.record_at.find(warning.line);
      if (r == in.record_at.end() || line.find("->") != std::string_view::npos) return "an arrow, or no record";
      if (line.find(warning.detail) == std::string_view::npos) return "the look-alike is not on the line";
      const dependency_view record = dependencies[r->second];
      const std::size_t comma = line.rfind(',');
      const std::string_view last = comma == std::string_view::npos ? line : line.substr(comma + 1);
      if (last.empty()) return "";  // a comma at the end: every name is on the left (see the grammar)
      const std::optional<name_id> right = in.name(last);
      return right && record.right.size() == 1 && record.right[0] == *right ? ""
                                                                            : "the right side is not the last name";
    }
    case warning_kind::joined_letters: {
      // One name of letters; the suggestion is its letters, one by one.
      if (!named || !in.on_line(warning.line, *named)) return "not one name on the line";
      std::string letters;
      for (const char byte : warning.detail) letters += std::string(letters.empty() ? "" : ",") + byte;
      return letters == warning.other ? "" : "a wrong suggestion";
    }
    case warning_kind::spaced_name:
      if (!named || !in.on_line(warning.line, *named)) return "not a name on the line";
      return trimmed(warning.detail) != warning.detail ? "" : "no surrounding blank";
    case warning_kind::space_variant: {
      const std::optional<name_id> other = in.name(warning.other);
      if (!named || !other || *named == *other) return "not two names";
      return trimmed(warning.detail) == trimmed(warning.other) && in.on_line(warning.line, *named)
                 ? ""
                 : "they differ by more than blanks";
    }
    case warning_kind::text_after_end: {
      const std::size_t ended = std::stoul(warning.detail);
      if (ended == 0 || ended > in.lines.size() || !in.lines[ended - 1].empty()) return "the ending line is not empty";
      for (const auto& [at, record] : in.record_at) {
        if (at >= ended) return "a record after the end";
      }
      return warning.line > ended && !trimmed(line).empty() ? "" : "no text after the end";
    }
    case warning_kind::carriage_return:
      return line.find('\r') != std::string_view::npos ? "" : "no CR on the line";
    case warning_kind::byte_order_mark:
      if (!in.bytes.starts_with("\xEF\xBB\xBF")) return "no mark";
      if (schemas.empty()) return "";
      return read.names.text(schemas[0][0]).starts_with("\xEF\xBB\xBF") ? "" : "the mark is not in the first name";
  }
  return "unknown kind";
}

TEST(WarningClaims, EveryWarningIsTrueOfItsInput) {
  std::mt19937 random(2212);
  std::vector<std::size_t> seen(static_cast<std::size_t>(warning_kind::no_dependencies) + 1, 0);
  for (std::size_t i = 0; i < 30000; ++i) {
    const std::string bytes = random_input(random);
    const read_result read = read_design(bytes);
    if (read.result.names.size() > 64) continue;
    checked_input in{bytes, read.result, {}, {}, {}, {}};
    memory_lines lines(bytes);
    for (std::string_view text; lines.next(text);) in.lines.push_back(text);
    in.preserved = reference::preserved_records(read.result.schemas, read.result.dependencies);
    for (std::size_t s = 0; s < read.result.schema_lines.size(); ++s) in.schema_at[read.result.schema_lines[s]] = s;
    for (std::size_t r = 0; r < read.result.dependency_lines.size(); ++r) {
      in.record_at[read.result.dependency_lines[r]] = r;
    }
    for (const input_warning& warning : find_warnings(bytes, read)) {
      ++seen[static_cast<std::size_t>(warning.kind)];
      ASSERT_EQ(false_claim(in, warning), "")
          << warning_kind_name(warning.kind) << " at line " << warning.line << " [" << warning.detail << "] on:\n"
          << bytes;
    }
  }
  for (std::size_t kind = 0; kind < seen.size(); ++kind) {
    EXPECT_GT(seen[kind], 0U) << warning_kind_name(static_cast<warning_kind>(kind)) << " never drawn";
  }
}

}  // namespace
}  // namespace fdp
