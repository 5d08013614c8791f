// SPDX-License-Identifier: MIT
// The certificate property over the command's JSON: random designs are
// written to files, the built fdpreserve-explain reads them with
// --format=json, and every reason it prints is replayed against the
// textbook definitions (tests/support/reference.h): derived steps from the
// left side, each derivation checked irredundant, lost sets checked closed
// under every schema, each status against its precedence, and each file's
// verdict against the definition; with --trace, each trace against an
// independent run of the textbook's passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "explain/command_run.h"
#include "input/design_reader.h"
#include "report/encoding.h"
#include "support/random_design_text.h"
#include "support/reference.h"

namespace fdp::testing {
namespace {

using reference::name_mask;

// Names: capitals, two ISO 8859-2 letters (so that some files are not
// UTF-8 and their names take the conversion), and a word with a dash.
const std::vector<std::string> spellings = {"A", "B", "C", "D", "E", "F", "\xC1", "\xF5", "x-y"};

std::string random_design(std::mt19937& random) {
  return random_design_text(
      random,
      {.spellings = spellings, .most_schema_names = 4, .most_records = 6, .most_side_names = 3, .odd_records = true});
}

// A chain of two-name schemas, its links mostly embedded, and tests from a
// link to a later one in random order, among a random record or two: the
// tests established after a shorter one cite it.
std::string chained_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  std::vector<std::string> chain = spellings;
  std::shuffle(chain.begin(), chain.end(), random);
  chain.resize(pick(3, chain.size()));
  std::string text;
  std::vector<std::string> records;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    text += chain[i] + "," + chain[i + 1] + "\n";
    if (pick(0, 5) != 0) records.push_back(chain[i] + "->" + chain[i + 1]);
  }
  text += "\n";
  for (std::size_t k = pick(2, 7); k > 0; --k) {
    const std::size_t from = pick(0, chain.size() - 2);
    records.push_back(chain[from] + "->" + chain[pick(from + 1, chain.size() - 1)]);
  }
  if (pick(0, 1) == 0) records.push_back(chain[pick(0, chain.size() - 1)] + "->" + spellings[pick(0, 8)]);
  std::shuffle(records.begin(), records.end(), random);
  for (const std::string& record : records) text += record + "\n";
  return text + "\n";
}

// The in-process reading of the same bytes gives the ids the masks use.
class replay {
 public:
  explicit replay(const std::string& bytes) : read_(read_design(bytes)) {
    utf8_converter converter(encoding_of(bytes));
    const name_table& names = read_.result.names;
    for (name_id id = 0; id < names.size(); ++id) ids_[converter.convert(names.text(id))] = id;
  }

  [[nodiscard]] const design& read() const { return read_.result; }

  [[nodiscard]] attribute_list ids(const nlohmann::json& list) const {
    attribute_list out;
    for (const auto& name : list) out.push_back(ids_.at(name.get<std::string>()));
    return out;
  }
  [[nodiscard]] name_mask mask(const nlohmann::json& list) const { return reference::mask_of(ids(list)); }

  [[nodiscard]] std::size_t schema_at(std::uint32_t line) const {
    const auto& lines = read_.result.schema_lines;
    for (std::size_t s = 0; s < lines.size(); ++s) {
      if (lines[s] == line) return s;
    }
    ADD_FAILURE() << "no schema at line " << line;
    return 0;
  }

  [[nodiscard]] name_mask held() const {
    name_mask mask = 0;
    for (std::size_t s = 0; s < read().schemas.size(); ++s) mask |= reference::mask_of(read().schemas[s]);
    return mask;
  }

 private:
  read_result read_;
  std::unordered_map<std::string, name_id> ids_;
};

bool subset(name_mask a, name_mask b) { return (a & ~b) == 0; }

// A step of the JSON's derivations as masks: a closing of a schema, or a
// citation of a record by its left and right sides.
struct mask_step {
  bool cites = false;
  name_mask schema = 0;  // a closing's schema
  name_mask left = 0;    // a citation's record
  name_mask right = 0;
  name_mask adds = 0;
};
using mask_steps = std::vector<mask_step>;

// Whether one step applies to z: a closing adds names of closure(z ∩ R) ∩ R,
// a citation names of its record's right side once z holds its left side;
// neither adds a name z holds.
bool applies(const dependency_list& dependencies, const mask_step& step, name_mask z) {
  if ((step.adds & z) != 0) return false;
  if (step.cites) return subset(step.left, z) && subset(step.adds, step.right);
  return subset(step.adds, reference::closure(dependencies, z & step.schema) & step.schema);
}

// Whether the steps replay from `left` to the right side; a step left with
// no name is left out.
bool replays(const dependency_list& dependencies, const mask_steps& steps, name_mask left, name_mask right) {
  name_mask z = left;
  for (const mask_step& step : steps) {
    if (step.adds == 0) continue;
    if (!applies(dependencies, step, z)) return false;
    z |= step.adds;
  }
  return subset(right, z);
}

// Irredundant: leaving out any step, or any one name of a step, breaks the replay.
bool irredundant(const dependency_list& dependencies, const mask_steps& steps, name_mask left, name_mask right) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    mask_steps without = steps;
    without[k].adds = 0;
    if (replays(dependencies, without, left, right)) return false;
    for (name_mask rest = steps[k].adds; rest != 0; rest &= rest - 1) {
      without[k].adds = steps[k].adds & ~(rest & (~rest + 1));
      if (replays(dependencies, without, left, right)) return false;
    }
  }
  return true;
}

// Whether the citations among the records (cites[r]: the records r's steps
// cite) form a cycle.
bool has_cycle(const std::vector<std::vector<std::size_t>>& cites) {
  std::vector<int> state(cites.size(), 0);  // 0 unseen, 1 on the path, 2 done
  const auto visit = [&](const auto& self, std::size_t r) -> bool {
    state[r] = 1;
    for (const std::size_t next : cites[r]) {
      if (state[next] == 1 || (state[next] == 0 && self(self, next))) return true;
    }
    state[r] = 2;
    return false;
  };
  for (std::size_t r = 0; r < cites.size(); ++r) {
    if (state[r] == 0 && visit(visit, r)) return true;
  }
  return false;
}

// Replays one file's object; returns whether the verdict agrees.
void check_trace(const replay& names, const nlohmann::json& entry, name_mask left, name_mask right) {
  const design& d = names.read();
  const reference::trace_result expected = reference::textbook_trace(d.schemas, d.dependencies, left, right);
  ASSERT_TRUE(entry.contains("trace"));
  const nlohmann::json& trace = entry["trace"];
  ASSERT_EQ(trace.size(), expected.steps.size()) << "the closings of the textbook's passes";
  for (std::size_t k = 0; k < trace.size(); ++k) {
    EXPECT_EQ(trace[k].size(), 3U) << "a closing is its pass, its schema and its adds";
    EXPECT_EQ(trace[k]["pass"], expected.steps[k].pass) << k;
    EXPECT_EQ(names.schema_at(trace[k]["schema"]), expected.steps[k].schema) << k;
    EXPECT_EQ(names.mask(trace[k]["adds"]), expected.steps[k].adds) << k;
  }
}

// The record at input line `line`, or the count of records when none is.
std::size_t record_at(const design& d, const nlohmann::json& line) {
  std::size_t r = 0;
  while (r < d.dependency_lines.size() && d.dependency_lines[r] != line.get<std::uint32_t>()) ++r;
  return r;
}

// Citations seen over all files: they must be common enough to be tested.
std::size_t citations = 0;

void check_report(const std::string& bytes, const nlohmann::json& report, bool traced) {
  const replay names(bytes);
  const design& d = names.read();
  SCOPED_TRACE(bytes);
  ASSERT_EQ(report["schemas"].size(), d.schemas.size());
  for (std::size_t s = 0; s < d.schemas.size(); ++s) {
    EXPECT_EQ(report["schemas"][s]["line"], d.schema_lines[s]);
    EXPECT_EQ(names.ids(report["schemas"][s]["names"]), attribute_list(d.schemas[s].begin(), d.schemas[s].end()));
  }
  const auto& entries = report["dependencies"];
  ASSERT_EQ(entries.size(), d.dependencies.size());
  bool any_lost = false;
  std::vector<std::vector<std::size_t>> cites(entries.size());
  for (std::size_t r = 0; r < entries.size(); ++r) {
    const nlohmann::json& entry = entries[r];
    const dependency_view record = d.dependencies[r];
    SCOPED_TRACE(entry.dump());
    EXPECT_EQ(entry["line"], d.dependency_lines[r]);
    EXPECT_EQ(names.ids(entry["left"]), attribute_list(record.left.begin(), record.left.end()));
    EXPECT_EQ(names.ids(entry["right"]), attribute_list(record.right.begin(), record.right.end()));
    const name_mask left = reference::mask_of(record.left);
    const name_mask right = reference::mask_of(record.right);
    const name_mask both = left | right;
    bool some_schema_holds_all = false;
    for (std::size_t s = 0; s < d.schemas.size(); ++s) {
      some_schema_holds_all = some_schema_holds_all || subset(both, reference::mask_of(d.schemas[s]));
    }
    const name_mask fixpoint = reference::reached_by_passes(d.schemas, d.dependencies, left);
    const std::string status = entry["status"];
    // Precedence: trivial, then embedded, then derived, else lost.
    EXPECT_EQ(status == "trivial", subset(right, left));
    if (status != "trivial") {
      EXPECT_EQ(status == "embedded", some_schema_holds_all);
    }
    if (traced && status != "trivial") {
      check_trace(names, entry, left, right);
    } else {
      EXPECT_FALSE(entry.contains("trace")) << "a trace only when asked, and none of a trivial dependency";
    }
    if (status == "trivial") {
      EXPECT_FALSE(entry.contains("steps") || entry.contains("reached"));
    } else if (status == "embedded") {
      EXPECT_TRUE(subset(both, reference::mask_of(d.schemas[names.schema_at(entry["schema"])])));
    } else if (status == "derived") {
      name_mask z = left;
      mask_steps steps;
      for (const auto& step : entry["steps"]) {
        EXPECT_EQ(step.size(), 2U) << "a step is its schema or its dependency, and its adds";
        mask_step replayed;
        replayed.adds = names.mask(step["adds"]);
        if (step.contains("dependency")) {
          // The cited record, found by its line, preserved by the definition.
          const std::size_t cited = record_at(d, step["dependency"]);
          ASSERT_LT(cited, d.dependencies.size()) << "no dependency at line " << step["dependency"];
          const dependency_view other = d.dependencies[cited];
          replayed.cites = true;
          replayed.left = reference::mask_of(other.left);
          replayed.right = reference::mask_of(other.right);
          EXPECT_TRUE(subset(replayed.right, reference::reached_by_passes(d.schemas, d.dependencies, replayed.left)))
              << "cites a lost dependency: " << step.dump();
          cites[r].push_back(cited);
          ++citations;
        } else {
          replayed.schema = reference::mask_of(d.schemas[names.schema_at(step["schema"])]);
        }
        EXPECT_TRUE(applies(d.dependencies, replayed, z)) << step.dump();
        z |= replayed.adds;
        steps.push_back(replayed);
      }
      EXPECT_TRUE(subset(right, z)) << "the steps reach the right side";
      EXPECT_TRUE(irredundant(d.dependencies, steps, left, right)) << "no step and no name of a step can go";
    } else if (status == "lost") {
      any_lost = true;
      const name_mask reached = names.mask(entry["reached"]);
      EXPECT_TRUE(subset(left, reached));
      for (std::size_t s = 0; s < d.schemas.size(); ++s) {
        const name_mask schema = reference::mask_of(d.schemas[s]);
        EXPECT_TRUE(subset(reference::closure(d.dependencies, reached & schema) & schema, reached))
            << "reached is closed under schema " << s;
      }
      EXPECT_EQ(reached, fixpoint) << "reached is the final z";
      attribute_list missing;
      for (const name_id name : record.right) {
        if ((reached >> name & 1U) == 0) missing.push_back(name);
      }
      EXPECT_FALSE(missing.empty());
      EXPECT_EQ(names.ids(entry["missing"]), missing);
      attribute_list unheld;
      for (const name_id name : record.left) {
        if ((names.held() >> name & 1U) == 0) unheld.push_back(name);
      }
      EXPECT_EQ(names.ids(entry["unheld"]), unheld);
    } else {
      ADD_FAILURE() << "unknown status " << status;
    }
    EXPECT_EQ(status == "lost", !subset(right, fixpoint));
  }
  EXPECT_FALSE(has_cycle(cites)) << "the citations form a cycle";
  const bool preserving = reference::preserves(d.schemas, d.dependencies);
  EXPECT_EQ(preserving, !any_lost);
  EXPECT_EQ(report["verdict"], preserving ? "preserving" : "not-preserving");
  EXPECT_EQ(report["lost"].get<std::size_t>() == 0, preserving);
}

TEST(ExplainCertificates, EveryJsonReasonReplaysAgainstTheDefinition) {
  std::mt19937 random(20261220);
  const scratch_dir_explain scratch;
  std::size_t files_checked = 0;
  for (int batch = 0; batch < 100; ++batch) {
    // Many files per run, as a teacher grades a folder.
    std::vector<std::string> files;
    std::vector<std::string> contents;
    for (int i = 0; i < 60; ++i) {
      contents.push_back(i % 3 == 0 ? chained_design(random) : random_design(random));
      files.push_back(scratch.path + "/d" + std::to_string(batch) + "_" + std::to_string(i) + ".txt");
      write_bytes(files.back(), contents.back());
    }
    // Every other batch with the textbook's trace.
    const bool traced = batch % 2 == 0;
    std::vector<std::string> args = {"--format=json"};
    if (traced) args.emplace_back("--trace");
    args.insert(args.end(), files.begin(), files.end());
    const command_result run = run_explain({args, {}, {{"LANG", "C"}}, {}});
    ASSERT_NE(run.exit_code, 2) << run.err;
    std::size_t start = 0;
    std::size_t index = 0;
    bool some_lost = false;
    for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start), ++index) {
      const nlohmann::json report = nlohmann::json::parse(run.out.substr(start, end - start));
      start = end + 1;
      ASSERT_LT(index, files.size());
      EXPECT_EQ(report["file"], as_utf8(files[index]));
      check_report(contents[index], report, traced);
      some_lost = some_lost || report["verdict"] == "not-preserving";
      ++files_checked;
    }
    EXPECT_EQ(index, files.size());
    EXPECT_EQ(run.exit_code, some_lost ? 1 : 0);
  }
  EXPECT_EQ(files_checked, 100U * 60U);
  EXPECT_GT(citations, 300U) << "citations too rare";
}

}  // namespace
}  // namespace fdp::testing
