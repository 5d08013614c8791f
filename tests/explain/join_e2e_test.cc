// SPDX-License-Identifier: MIT
// --lossless and --repair through the built command: random designs are
// written to files, read back with --format=json, and every answer is
// replayed against the definitions (tests/support/join_reference.h), the
// names and lines of the JSON turned back into the design's numbers; the
// text lines of a textbook case in both languages.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "explain/command_run.h"
#include "input/design_reader.h"
#include "report/encoding.h"
#include "support/join_reference.h"
#include "support/random_design_text.h"
#include "support/reference.h"

namespace fdp::testing {
namespace {

// Each batch of designs goes to disk and through a single command run, which prints one JSON line
// per file; the design texts stay in memory in the same order, so line n is checked against text
// n. check_join_fields reads that text again through numbers, turning the report's names and line
// numbers into the ids and indices that the reference checks take. The yes or no is compared with
// a reference chase, and then the evidence given for it is replayed: the steps for lossless, the
// instance for lossy. The repair is checked in both cases. A separate test pins the text output on
// one small design.
std::string random_design(std::mt19937& random) {
  return random_design_text(random, {.spellings = {"A", "B", "C", "D", "E", "_1", "\xC1", "x-y"}});
}

// The same bytes read in process: the names' ids and the lines' entries.
class numbers {
 public:
  explicit numbers(const std::string& bytes) : read_(read_design(bytes)) {
    // JSON strings are UTF-8, but a name such as the single byte C1 is not, so the map is keyed by
    // the converted text; a lookup by raw bytes would miss such names.
    utf8_converter converter(encoding_of(bytes));
    for (name_id id = 0; id < read_.result.names.size(); ++id)
      ids_[converter.convert(read_.result.names.text(id))] = id;
  }
  [[nodiscard]] const design& read() const { return read_.result; }
  [[nodiscard]] bool is_name(const std::string& text) const { return ids_.contains(text); }
  [[nodiscard]] name_id id(const nlohmann::json& name) const { return ids_.at(name.get<std::string>()); }
  [[nodiscard]] attribute_list ids(const nlohmann::json& list) const {
    attribute_list out;
    for (const auto& name : list) out.push_back(id(name));
    return out;
  }
  static std::uint32_t at_line(const std::vector<std::uint32_t>& lines, const nlohmann::json& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line.get<std::uint32_t>()) return static_cast<std::uint32_t>(i);
    }
    ADD_FAILURE() << "no entry at line " << line;
    return 0;
  }
  [[nodiscard]] std::uint32_t schema(const nlohmann::json& line) const { return at_line(read().schema_lines, line); }
  [[nodiscard]] std::uint32_t record(const nlohmann::json& line) const {
    return at_line(read().dependency_lines, line);
  }

 private:
  read_result read_;
  std::unordered_map<std::string, name_id> ids_;
};

void check_join_fields(const std::string& bytes, const nlohmann::json& report) {
  const numbers n(bytes);
  const schema_list& schemas = n.read().schemas;
  const dependency_list& dependencies = n.read().dependencies;
  SCOPED_TRACE(bytes);
  const nlohmann::json& lossless = report.at("lossless");
  const bool expected = reference::chase_lossless(schemas, dependencies);
  // The rest depends on the answer, as steps and instance are read only in their own branch, so a
  // wrong answer ends the check of this design here.
  ASSERT_EQ(lossless.at("answer"), expected ? "lossless" : "lossy");
  if (expected) {
    std::vector<reference::step> steps;
    // The tableau has one row per schema, so a step's two rows are given as schema lines and
    // resolved through the schema list.
    for (const auto& step : lossless.at("steps")) {
      steps.push_back({n.record(step.at("dependency")), n.schema(step.at("rows")[0]), n.schema(step.at("rows")[1]),
                       n.id(step.at("column"))});
    }
    const auto wrong = reference::check_lossless_steps(schemas, dependencies, n.schema(lossless.at("row")), steps);
    EXPECT_FALSE(wrong) << *wrong;
  } else {
    const nlohmann::json& instance = lossless.at("instance");
    const attribute_list columns = n.ids(instance.at("names"));
    std::map<std::string, std::uint64_t> fresh;
    std::vector<std::vector<std::uint64_t>> rows;
    for (const auto& row : instance.at("rows")) {
      std::vector<std::uint64_t> values;
      // A cell equal to its column's name is distinguished and becomes 0; other spellings are
      // numbered from 1 as they first appear, across all rows. With columns A,B,C the rows A,B,_1
      // and A,_2,C become 0,0,1 and 0,2,0.
      for (std::size_t c = 0; c < row.size() && c < columns.size(); ++c) {
        const std::string value = row[c];
        if (value == instance.at("names")[c]) {
          values.push_back(0);
          continue;
        }
        // The random designs may themselves use the name _1, so a fresh value can really collide
        // with a name.
        EXPECT_FALSE(n.is_name(value)) << "a fresh value equal to a name: " << value;
        values.push_back(fresh.try_emplace(value, fresh.size() + 1).first->second);
      }
      rows.push_back(values);
    }
    const auto wrong = reference::check_counterexample(schemas, dependencies, columns, rows);
    EXPECT_FALSE(wrong) << *wrong;
  }
  EXPECT_EQ(lossless.contains("two_schemas"), schemas.size() == 2);
  if (schemas.size() == 2) {
    // The field is null exactly when the join is lossy, that is, when the common names determine
    // neither schema.
    EXPECT_EQ(lossless.at("two_schemas").at("determines").is_null(), !expected);
  }

  const nlohmann::json& repair = report.at("repair");
  std::vector<attribute_list> added;
  for (const auto& schema : repair.at("add")) added.push_back(n.ids(schema));
  const attribute_list key = repair.contains("key") ? n.ids(repair.at("key")) : attribute_list{};
  const auto wrong = reference::check_repair(schemas, dependencies, added, repair.at("lossless"), key);
  EXPECT_FALSE(wrong) << *wrong;
}

TEST(ExplainJoin, EveryJsonAnswerReplaysAgainstTheDefinition) {
  std::mt19937 random(25);
  const scratch_dir_explain scratch;
  std::size_t checked = 0;
  for (int batch = 0; batch < 20; ++batch) {
    std::vector<std::string> files;
    std::vector<std::string> contents;
    for (int i = 0; i < 50; ++i) {
      contents.push_back(random_design(random));
      files.push_back(scratch.path + "/j" + std::to_string(batch) + "_" + std::to_string(i) + ".txt");
      write_bytes(files.back(), contents.back());
    }
    std::vector<std::string> args = {"--format=json", "--lossless", "--repair"};
    args.insert(args.end(), files.begin(), files.end());
    const command_result run = run_explain({args, {}, {{"LANG", "C"}}, {}});
    // Exit code 1 is an ordinary outcome, as the text case below expects for its lossy design, so
    // only 2 stops the test.
    ASSERT_NE(run.exit_code, 2) << run.err;
    std::size_t start = 0;
    std::size_t index = 0;
    // The body moves start past the newline before the next search, and index advances with it.
    // Text after the last newline is not parsed.
    for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start), ++index) {
      const nlohmann::json report = nlohmann::json::parse(run.out.substr(start, end - start));
      start = end + 1;
      ASSERT_LT(index, contents.size());
      check_join_fields(contents[index], report);
      ++checked;
    }
  }
  // Without this count, a run that printed too few reports, or none, would pass.
  EXPECT_EQ(checked, 20U * 50U);
}

// The text lines, on the textbook's lossy pair and its repair, in English
// and Hungarian; without the options, not a line more.
TEST(ExplainJoin, TextLinesInBothLanguages) {
  // B->C lies in neither schema and A reaches only itself, so the dependency is lost and the join
  // lossy. Once (B,C) is added, rows 1 and 3 agree on B, B->C gives row 1 the distinguished C, and
  // that row is complete.
  const std::string design = "A,B\nA,C\n\nB->C\n\n";
  const command_result plain = run_explain({{"-"}, design, {{"LANG", "C"}}, {}});
  const command_result english = run_explain({{"--lossless", "--repair", "-"}, design, {{"LANG", "C"}}, {}});
  EXPECT_EQ(english.exit_code, 1);
  EXPECT_EQ(english.out, plain.out +
                             "<stdin>: lossy join: no row of the chase becomes distinguished in every column; the "
                             "tableau below is a counterexample\n"
                             "<stdin>: columns: A,B,C\n"
                             "<stdin>:1: A,B,_1\n"
                             "<stdin>:2: A,_2,C\n"
                             "<stdin>: two schemas: their common names A determine neither line 1 nor line 2 (they "
                             "reach only A): lossy\n"
                             "<stdin>: to preserve every dependency, add the schema (B,C)\n"
                             "<stdin>: with the schema added, the join is lossless\n");
  // The skip comes after the English checks, so they count even where the locale is absent.
  if (!locale_available("hu_HU.UTF-8")) GTEST_SKIP() << "hu_HU.UTF-8 is not generated here: run .ci/steps/25-locale.sh";
  const command_result hungarian =
      run_explain({{"--lossless", "--repair", "-"}, design, {{"LANG", "hu_HU.UTF-8"}}, {}});
  const command_result hungarian_plain = run_explain({{"-"}, design, {{"LANG", "hu_HU.UTF-8"}}, {}});
  // This must stop the test on failure: substr throws if the output is shorter than the plain one.
  ASSERT_TRUE(hungarian.out.starts_with(hungarian_plain.out));
  const std::string added = hungarian.out.substr(hungarian_plain.out.size());
  EXPECT_EQ(added.find("lossy join"), std::string::npos) << added;
  EXPECT_NE(added.find("<stdin>:1: A,B,_1\n"), std::string::npos) << added;
  EXPECT_NE(added.find("<stdin>: vesztes\xC3\xA9ges \xC3\xB6sszekapcsol\xC3\xA1s: "), std::string::npos) << added;
  EXPECT_NE(added.find("<stdin>: hogy minden f\xC3\xBCgg\xC5\x91s\xC3\xA9g megmaradjon, "), std::string::npos) << added;
  EXPECT_NE(added.find("(B,C)"), std::string::npos) << added;
}

}  // namespace
}  // namespace fdp::testing
