// SPDX-License-Identifier: MIT
// The page's check of one design (web/page_check.h) and the join answers
// it adds: on seeded random designs the JSON's lossless and repair fields
// replayed against the definitions (support/join_reference.h) and the
// sentences' blocks against the command's lines; the bounds past which the
// page leaves the join questions to the command; the two examples' words.
#include "page_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/design_reader.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/join_answers.h"
#include "report/join_text.h"
#include "support/join_reference.h"

namespace fdp {
namespace {

// A block of page_result::join_words: its lines as (LINE, SENTENCE).
using join_block = std::vector<std::pair<std::uint32_t, std::string>>;

std::vector<join_block> blocks_of(const std::string& words) {
  std::vector<join_block> blocks(1);
  std::size_t start = 0;
  while (start < words.size()) {
    const std::size_t end = words.find('\n', start);
    const std::string line = words.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    blocks.back().emplace_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
  }
  EXPECT_TRUE(blocks.back().empty()) << "the words end with a block's empty line";
  blocks.pop_back();
  return blocks;
}

// The command's lines for the design's join answers, as fdpreserve-explain
// --lossless --repair prints them after the summary.
std::vector<std::string> command_lines(std::string_view label, const std::string& bytes) {
  const read_result read = read_design(bytes);
  join_answers answers = answer_join_questions(read.result, {true, true});
  display_text shown(bytes, true);
  std::string text;
  write_text_join_answers(label, read.result, answers, shown, english_catalog(),
                          [&text](std::string_view piece) { text += piece; });
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string located(std::string_view label, const std::pair<std::uint32_t, std::string>& line) {
  std::string out(label);
  if (line.first != 0) out += ':' + std::to_string(line.first);
  return out + ": " + line.second;
}

// The index of `line` among `lines` (a schema's or a record's line).
std::uint32_t index_at(const std::vector<std::uint32_t>& lines, std::uint32_t line) {
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  ADD_FAILURE() << "no entry at line " << line;
  return 0;
}

class named {
 public:
  explicit named(const name_table& names) {
    for (name_id id = 0; id < names.size(); ++id) ids_[std::string(names.text(id))] = id;
  }
  [[nodiscard]] bool has(const std::string& name) const { return ids_.count(name) != 0; }
  name_id id(const std::string& name) const {
    const auto at = ids_.find(name);
    if (at == ids_.end()) ADD_FAILURE() << "no name " << name;
    return at == ids_.end() ? 0 : at->second;
  }
  attribute_list list(const report_json& names) const {
    attribute_list out;
    for (const auto& name : names) out.push_back(id(name.get<std::string>()));
    return out;
  }

 private:
  std::map<std::string, name_id> ids_;
};

// The join's fields of the page's JSON against the definitions; the
// sentences' blocks against the JSON and the command's lines.
void replay(const std::string& bytes) {
  SCOPED_TRACE(bytes);
  const web::page_result page = web::check_design("page.txt", bytes, english_catalog());
  ASSERT_TRUE(page.joined) << "a small design gets the join answers";
  const read_result read = read_design(bytes);
  const design& input = read.result;
  const named names(input.names);
  const report_json report = report_json::parse(page.report);
  // The join's fields close the object, after the warnings.
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  ASSERT_GE(keys.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
            (std::vector<std::string>{"warnings", "lossless", "repair"}));

  const report_json& lossless = report["lossless"];
  const bool is_lossless = lossless["answer"] == "lossless";
  EXPECT_EQ(is_lossless, reference::chase_lossless(input.schemas, input.dependencies));
  if (is_lossless) {
    std::vector<reference::step> steps;
    for (const auto& step : lossless["steps"]) {
      steps.push_back({index_at(input.dependency_lines, step["dependency"].get<std::uint32_t>()),
                       index_at(input.schema_lines, step["rows"][0].get<std::uint32_t>()),
                       index_at(input.schema_lines, step["rows"][1].get<std::uint32_t>()),
                       names.id(step["column"].get<std::string>())});
    }
    const auto wrong = reference::check_lossless_steps(input.schemas, input.dependencies,
                                                       index_at(input.schema_lines, lossless["row"]), steps);
    EXPECT_FALSE(wrong) << *wrong;
  } else {
    // A distinguished value is its column's name; each fresh symbol a
    // number of its own.
    const report_json& instance = lossless["instance"];
    const attribute_list columns = names.list(instance["names"]);
    std::map<std::string, std::uint64_t> fresh;
    std::vector<std::vector<std::uint64_t>> rows;
    for (const auto& row : instance["rows"]) {
      rows.emplace_back();
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string value = row[c].get<std::string>();
        if (value == instance["names"][c]) {
          rows.back().push_back(0);
          continue;
        }
        EXPECT_FALSE(names.has(value)) << "a fresh symbol equal to a name: " << value;
        rows.back().push_back(fresh.try_emplace(value, fresh.size() + 1).first->second);
      }
    }
    const auto wrong = reference::check_counterexample(input.schemas, input.dependencies, columns, rows);
    EXPECT_FALSE(wrong) << *wrong;
  }
  const report_json& repair = report["repair"];
  std::vector<attribute_list> added;
  for (const auto& schema : repair["add"]) added.push_back(names.list(schema));
  const attribute_list key = repair.contains("key") ? names.list(repair["key"]) : attribute_list{};
  const auto wrong =
      reference::check_repair(input.schemas, input.dependencies, added, repair["lossless"].get<bool>(), key);
  EXPECT_FALSE(wrong) << *wrong;

  // Three blocks: the chase (its claim, then a step each at its
  // dependency's line; a lossy join's claim alone), the rule for two
  // schemas, the repair's two lines; each line the command's.
  const std::vector<join_block> blocks = blocks_of(page.join_words);
  ASSERT_EQ(blocks.size(), 3U);
  const join_block& chase = blocks[0];
  ASSERT_EQ(chase.size(), is_lossless ? 1 + lossless["steps"].size() : 1);
  EXPECT_EQ(chase[0].first, 0U);
  for (std::size_t i = 1; i < chase.size(); ++i) {
    EXPECT_EQ(chase[i].first, lossless["steps"][i - 1]["dependency"].get<std::uint32_t>());
  }
  EXPECT_EQ(blocks[1].size(), input.schemas.size() == 2 ? 1U : 0U);
  EXPECT_EQ(blocks[2].size(), 2U);
  const std::vector<std::string> command = command_lines("page.txt", bytes);
  std::vector<std::string> expected;
  for (const auto& line : chase) expected.push_back(located("page.txt", line));
  // The command's columns and rows follow a lossy claim; the page draws
  // them from the JSON.
  const std::size_t tableau = is_lossless ? 0 : 1 + lossless["instance"]["rows"].size();
  ASSERT_GE(command.size(), expected.size() + tableau);
  std::vector<std::string> shown(command.begin(), command.begin() + static_cast<std::ptrdiff_t>(expected.size()));
  shown.insert(shown.end(), command.begin() + static_cast<std::ptrdiff_t>(expected.size() + tableau), command.end());
  for (const auto& line : blocks[1]) expected.push_back(located("page.txt", line));
  for (const auto& line : blocks[2]) expected.push_back(located("page.txt", line));
  EXPECT_EQ(shown, expected);
}

// Random designs over a few names, one with a space (its sentences quote
// it) and one not ASCII; some names only the dependencies hold.
std::string random_design(std::mt19937& random) {
  static const std::vector<std::string> pool = {"A", "B", "C", "D", "E", "név", "x y"};
  const auto count = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t names = count(2, pool.size());
  const auto list = [&](std::size_t low, std::size_t high, std::size_t from) {
    std::string text;
    const std::size_t length = count(low, high);
    for (std::size_t i = 0; i < length; ++i) text += (i == 0 ? "" : ",") + pool[count(0, from - 1)];
    return text;
  };
  std::string text;
  const std::size_t schemas = count(1, 4);
  for (std::size_t s = 0; s < schemas; ++s) text += list(1, 3, names > 2 ? names - 1 : names) + "\n";
  text += "\n";
  const std::size_t records = count(0, 5);
  for (std::size_t r = 0; r < records; ++r) text += list(0, 2, names) + "->" + list(1, 2, names) + "\n";
  return text + "\n";
}

TEST(page_check, join_answers_replay_against_the_definitions) {
  std::mt19937 random(20261221);
  int lossy = 0;
  int repaired = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string bytes = random_design(random);
    replay(bytes);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
    const web::page_result page = web::check_design("page.txt", bytes, english_catalog());
    const report_json report = report_json::parse(page.report);
    if (report["lossless"]["answer"] == "lossy") ++lossy;
    if (!report["repair"]["add"].empty()) ++repaired;
  }
  // Both answers and repairs were met often.
  EXPECT_GT(lossy, 100);
  EXPECT_GT(repaired, 100);
}

// A design of one schema of `width` names, and `right` names more on a
// dependency's right side.
std::string wide_design(std::size_t width, std::size_t right) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) text += (i == 0 ? "n" : ",n") + std::to_string(i);
  text += "\n\nn0->";
  for (std::size_t i = 0; i < right; ++i) text += (i == 0 ? "r" : ",r") + std::to_string(i);
  return text + (right == 0 ? "n1\n\n" : "\n\n");
}

TEST(page_check, join_answers_only_within_the_bounds) {
  struct bound_case {
    const char* what;
    std::size_t width;
    std::size_t right;
    bool joined;
  };
  const std::size_t cells = static_cast<std::size_t>(web::tableau_budget);
  const std::vector<bound_case> cases = {
      {"a tableau of exactly the budget's cells", cells, 0, true},
      {"one cell more", cells + 1, 0, false},
      {"a small tableau, the repair's tests past the budget", 2, 6000, false},
      {"a small tableau, the repair's tests within the budget", 2, 1000, true},
  };
  // The bound on the repair's tests grows with the square of a right side:
  // 4,000 names stay within the budget (a second of work, natively), 6,000
  // pass it.
  EXPECT_LE(web::join_work_bound(read_design(wide_design(2, 4000)).result), web::join_budget);
  EXPECT_GT(web::join_work_bound(read_design(wide_design(2, 6000)).result), web::join_budget);
  for (const bound_case& c : cases) {
    SCOPED_TRACE(c.what);
    const web::page_result page = web::check_design("wide.txt", wide_design(c.width, c.right), english_catalog());
    EXPECT_EQ(page.joined, c.joined);
    EXPECT_EQ(page.join_words.empty(), !c.joined);
    const report_json report = report_json::parse(page.report);
    EXPECT_EQ(report.contains("lossless"), c.joined);
    EXPECT_EQ(report.contains("repair"), c.joined);
  }
}

TEST(page_check, the_examples_words) {
  struct example {
    const char* bytes;
    const char* words;
  };
  const std::vector<example> examples = {
      {"Student,Course\nStudent,Grade\n\nStudent,Course->Grade\n\n",
       "0\tlossy join: no row of the chase becomes distinguished in every column; the tableau below is a "
       "counterexample\n\n"
       "0\ttwo schemas: their common names Student determine neither line 1 nor line 2 (they reach only Student): "
       "lossy\n\n"
       "0\tto preserve every dependency, add the schema (Student,Course,Grade)\n"
       "0\twith the schema added, the join is lossless\n\n"},
      {"A,D\nA,C\nB,C,D\n\nA->B\nB->C\nC,D->A\n\n",
       "0\tlossless join: the chase makes the row of line 3 (B,C,D) distinguished in every column\n"
       "5\tA->B applied to the rows of lines 1 and 2 equates B\n"
       "6\tB->C applied to the rows of lines 1 and 2 equates C\n"
       "7\tC,D->A applied to the rows of lines 1 and 3 equates A\n\n"
       "\n"
       "0\tto preserve every dependency, add the schemas (A,B); (C,D,A)\n"
       "0\twith the schemas added, the join is lossless\n\n"},
  };
  for (const example& e : examples) {
    const web::page_result page = web::check_design("example.txt", e.bytes, english_catalog());
    EXPECT_TRUE(page.joined);
    EXPECT_EQ(page.join_words, e.words);
  }
}

}  // namespace
}  // namespace fdp
