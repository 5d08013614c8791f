// SPDX-License-Identifier: MIT
// Lines read together must read exactly as lines read one at a time, and as
// the byte-at-a-time grammar says: the names in order of first appearance,
// each schema and record with its names in order, repeats and equal
// entries dropped, the line of each kept entry. The inputs mix short lines
// with lines of hundreds of names (longer than what the reader interns at
// once, with repeats far apart) and dependency lines of arbitrary
// separators, so that every way a line can fall across a batch is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar_model.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "reading_model.h"
#include "support/read_view.h"

namespace fdp {
namespace {

using fuzz::name_texts;

using testing::read_view;
using testing::view_of;

// A read in names' texts, their ids left out: what the grammar model
// predicts (it does not say in which order a line's two sides interleave,
// so the order of first appearance is compared between the reads only).
struct text_view {
  read_status status = read_status::more;
  std::size_t lines = 0;
  std::set<std::string> names;
  std::vector<name_texts> schemas;
  std::vector<std::pair<name_texts, name_texts>> dependencies;
  std::vector<std::uint32_t> schema_lines;
  std::vector<std::uint32_t> dependency_lines;

  bool operator==(const text_view&) const = default;
};

text_view texts_of(const read_view& v) {
  const auto texts = [&v](const std::vector<name_id>& ids) {
    name_texts result;
    for (const name_id id : ids) result.push_back(v.names.at(id));
    return result;
  };
  text_view t{v.status, v.lines, {v.names.begin(), v.names.end()}, {}, {}, v.schema_lines, v.dependency_lines};
  for (const auto& schema : v.schemas) t.schemas.push_back(texts(schema));
  for (const auto& [left, right] : v.dependencies) t.dependencies.emplace_back(texts(left), texts(right));
  return t;
}

void PrintTo(const text_view& t, std::ostream* out) {
  *out << "status " << static_cast<int>(t.status) << ", " << t.lines << " lines, " << t.names.size()
       << " names; schemas at lines";
  for (const std::uint32_t line : t.schema_lines) *out << " " << line;
  for (const name_texts& schema : t.schemas) {
    *out << " (";
    for (const std::string& name : schema) *out << " \"" << name << "\"";
    *out << " )";
  }
  *out << "; dependencies at lines";
  for (const std::uint32_t line : t.dependency_lines) *out << " " << line;
  for (const auto& [left, right] : t.dependencies) {
    *out << " (";
    for (const std::string& name : left) *out << " \"" << name << "\"";
    *out << " ->";
    for (const std::string& name : right) *out << " \"" << name << "\"";
    *out << " )";
  }
}

// The lines of `bytes` fed in batches whose sizes `next_size` draws (the end
// of the bytes fed as empty lines, as the command feeds it), the reader
// told first that the input holds `expected` bytes when that is not 0.
template <typename NextSize>
read_view read_in_batches(std::string_view bytes, NextSize next_size, std::size_t expected = 0) {
  design_reader reader(hash_key{});
  if (expected != 0) reader.expect_bytes(expected);
  memory_lines lines(bytes);
  std::vector<std::string_view> batch;
  for (;;) {
    batch.clear();
    const std::size_t size = next_size();
    std::string_view line;
    while (batch.size() < size && lines.next(line)) batch.push_back(line);
    if (batch.empty()) batch.emplace_back();
    const feed_result fed = reader.feed_lines(batch);
    EXPECT_LE(fed.taken, batch.size());
    if (fed.status == read_status::more) {
      EXPECT_EQ(fed.taken, batch.size());
      continue;
    }
    return view_of(reader.current(), fed.status, reader.lines());
  }
}

// The read the grammar model gives: entries kept when no equal one came
// before.
read_view read_by_model(std::string_view bytes) {
  const fuzz::model_sections sections = fuzz::split_sections(fuzz::model_lines(bytes));
  read_view v;
  v.status = read_status::complete;
  std::vector<std::string>& names = v.names;
  std::map<std::string, name_id> interned;
  const auto id_of = [&](const std::string& text) {
    const auto [at, added] = interned.emplace(text, static_cast<name_id>(names.size()));
    if (added) names.push_back(text);
    return at->second;
  };
  const auto ids_of = [&](const name_texts& texts) {
    std::vector<name_id> ids;
    for (const std::string& text : texts) ids.push_back(id_of(text));
    return ids;
  };
  std::uint32_t line = 0;
  std::set<std::set<name_id>> schemas_seen;
  for (const std::string& text : sections.decomposition) {
    ++line;
    const std::vector<name_id> ids = ids_of(fuzz::model_schema(text));
    if (schemas_seen.insert({ids.begin(), ids.end()}).second) {
      v.schemas.push_back(ids);
      v.schema_lines.push_back(line);
    }
  }
  ++line;  // the line that ends the decomposition
  std::set<std::pair<std::set<name_id>, std::set<name_id>>> records_seen;
  for (const std::string& text : sections.dependencies) {
    ++line;
    const fuzz::model_dependency sides = fuzz::model_dependency_line(text);
    const std::vector<name_id> left = ids_of(sides.left);
    const std::vector<name_id> right = ids_of(sides.right);
    if (records_seen.insert({{left.begin(), left.end()}, {right.begin(), right.end()}}).second) {
      v.dependencies.emplace_back(left, right);
      v.dependency_lines.push_back(line);
    }
  }
  v.lines = line + 1;  // and the line that ends the dependencies
  return v;
}

// Random inputs: short lines over a few names, and long lines over many.
class input_maker {
 public:
  explicit input_maker(std::uint32_t seed) : random_(seed) {}

  std::string input() {
    std::string bytes;
    const int schemas = pick(0, 12);
    for (int i = 0; i < schemas; ++i) bytes += schema_line() + "\n";
    bytes += pick(0, 9) == 0 ? "\r\n" : "\n";
    const int dependencies = pick(0, 12);
    std::vector<std::string> written;
    for (int i = 0; i < dependencies; ++i) {
      // Now and then the same record again, its names in another order.
      const bool again = !written.empty() && pick(0, 3) == 0;
      const std::string line =
          again ? interleaved(written[static_cast<std::size_t>(pick(0, static_cast<int>(written.size()) - 1))])
                : dependency_line();
      if (!again && pick(0, 1) == 0) written.push_back(line);
      bytes += line + (pick(0, 9) == 0 ? "\r\n" : "\n");
    }
    if (pick(0, 3) == 0) bytes += "\nA,B->C\n";  // after the second section: never read
    return bytes;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Names kept in their heads and long ones (over 8 bytes, or ending in
  // NUL), and short ones whose padded bytes are a long name's number.
  std::string name(bool many) {
    static constexpr std::string_view few[] = {"A",
                                               "B",
                                               "AB",
                                               "",
                                               " C",
                                               "a-b",
                                               "x>y",
                                               "abcdefgh",
                                               "abcdefghi",
                                               std::string_view("A\0", 2),
                                               "\x01",
                                               "\x02",
                                               std::string_view("\0", 1)};
    if (!many) return std::string(few[pick(0, static_cast<int>(std::size(few)) - 1)]);
    return (pick(0, 3) == 0 ? "long name " : "n") + std::to_string(pick(0, 700));
  }

  std::string names(bool many, int count, std::string_view separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? std::string(separator) : std::string()) + name(many);
    return text;
  }

  // A schema of up to 8 names, or a long one of 200 to 900.
  std::string schema_line() {
    const bool many = pick(0, 4) == 0;
    std::string line = names(many, many ? pick(200, 900) : pick(1, 8), ",");
    if (pick(0, 5) == 0) line += ",";
    if (line.empty()) line = ",";  // an empty line would end the section
    return line;
  }

  // The record of "X->Y,...,Z" (written by `dependency_line`, case 0, or
  // by this) with its names in a random order, the sides interleaved:
  // "L->" puts L on the left after the first arrow, "R," R on the right,
  // and the last name goes right.
  std::string interleaved(const std::string& line) {
    if (line.find("->") == std::string::npos) return line;
    const fuzz::model_dependency sides = fuzz::model_dependency_line(line);
    if (sides.left.empty() || sides.right.empty()) return line;
    std::vector<std::pair<std::string, bool>> names;  // the name, on the left
    for (const std::string& name : sides.left) names.emplace_back(name, true);
    for (const std::string& name : sides.right) names.emplace_back(name, false);
    std::shuffle(names.begin() + 1, names.end(), random_);
    // The first name must be a left one and the last a right one.
    const auto last_right = std::find_if(names.rbegin(), names.rend(), [](const auto& n) { return !n.second; });
    std::iter_swap(last_right, names.rbegin());
    if (!names.front().second)
      std::iter_swap(names.begin(), std::find_if(names.begin(), names.end(), [](const auto& n) { return n.second; }));
    if (!names.front().second || names.back().second) return line;
    std::string text;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) text += names[i].first + (names[i].second ? "->" : ",");
    return text + names.back().first;
  }

  // Sides of a few or of hundreds of names, or bytes of the separators.
  std::string dependency_line() {
    std::string line;
    switch (pick(0, 2)) {
      case 0: {
        const bool many = pick(0, 3) == 0;
        line = names(many, many ? pick(100, 500) : pick(0, 4), ",") + "->" +
               names(many, many ? pick(100, 500) : pick(0, 4), ",");
        break;
      }
      case 1:
        line = names(false, pick(1, 5), ",");
        break;
      default: {
        static const char bytes[] = {'A', 'B', ',', '-', '>', ' '};
        const int length = pick(1, 14);
        for (int i = 0; i < length; ++i) line += bytes[pick(0, 5)];
      }
    }
    if (line.empty()) line = "-";
    return line;
  }

  std::mt19937 random_;
};

TEST(batch_reading, reads_as_one_line_at_a_time_and_as_the_grammar_says) {
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    input_maker maker(seed);
    const std::string bytes = maker.input();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const read_result whole = read_design(bytes);
    const read_view by_design = view_of(whole.result, whole.status, whole.lines);
    EXPECT_EQ(texts_of(by_design), texts_of(read_by_model(bytes)));
    EXPECT_EQ(read_in_batches(bytes, [] { return std::size_t{1}; }), by_design);
    std::mt19937 sizes(seed);
    EXPECT_EQ(read_in_batches(bytes, [&sizes] { return std::size_t{1} + sizes() % 7; }), by_design);
    // Tables made for the input's size at once read as tables that grow:
    // for its true size, for one far smaller (they grow from there) and
    // for one far larger (most of their room stays unused).
    for (const std::size_t expected : {bytes.size(), std::size_t{1}, 64 * bytes.size() + 4096}) {
      EXPECT_EQ(read_in_batches(
                    bytes, [&sizes] { return std::size_t{1} + sizes() % 300; }, expected),
                by_design)
          << "expecting " << expected << " bytes";
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A batch that ends the design reports the line that ended it, and the
// lines after it are not taken.
TEST(batch_reading, takes_lines_up_to_the_end_of_the_design) {
  design_reader reader(hash_key{});
  const std::vector<std::string_view> lines = {"A,B", "", "A->B", "", "B->C", "C"};
  const feed_result fed = reader.feed_lines(lines);
  EXPECT_EQ(fed.status, read_status::complete);
  EXPECT_EQ(fed.taken, 4U);
  EXPECT_EQ(reader.lines(), 4U);
  EXPECT_EQ(reader.current().dependencies.size(), 1U);
  const feed_result again = reader.feed_lines(lines);
  EXPECT_EQ(again.status, read_status::complete);
  EXPECT_EQ(again.taken, 0U);
}

}  // namespace
}  // namespace fdp
