// SPDX-License-Identifier: MIT
// The writers on threads read how names show from one writer that learned
// them all, in ranges, instead of each finding it at a name's first
// appearance: a writer that reads another's must write the bytes of one
// that finds it alone, for the text's names and sides and the JSON's
// entries, on random designs of names plain, quoted, escaped and
// converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "analysis/explanation.h"
#include "input/design_reader.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/encoding.h"
#include "support/random_design_text.h"

namespace fdp::testing {
namespace {

// The names from 0 to `count` in random ranges, learned last to first:
// each range apart, in no order.
template <typename Learn>
void learn_in_ranges(std::mt19937& random, std::size_t count, const Learn& learn) {
  std::vector<std::size_t> cuts = {0, count};
  const std::size_t more = std::uniform_int_distribution<std::size_t>(0, 4)(random);
  for (std::size_t i = 0; i < more; ++i) cuts.push_back(std::uniform_int_distribution<std::size_t>(0, count)(random));
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t i = cuts.size() - 1; i-- > 0;) learn(cuts[i], cuts[i + 1]);
}

struct encoding_case {
  const char* what;
  std::vector<std::string> spellings;
  bool to_utf8;
};

TEST(learned_names, a_writer_reading_learned_names_writes_what_one_alone_writes) {
  // Plain names, names with blanks at an edge (quoted) and inside (not),
  // a control, a quote and a backslash (escaped in JSON).
  const std::vector<std::string> common = {"A", "B", "City", " lead", "trail ", "in side", "a\033b", "q\"t", "\\"};
  std::vector<encoding_case> cases = {
      {"UTF-8", common, true},
      {"ISO 8859-2 shown as UTF-8", common, true},
      {"ISO 8859-2 shown as it is", common, false},
  };
  for (const char* name : {"\xC3\xA9v", "\xC5\x91rz"}) cases[0].spellings.push_back(name);
  for (std::size_t c = 1; c < cases.size(); ++c) {
    for (const char* name : {"\xE9v", "\xF5rz\xE9", "\xE1r "}) cases[c].spellings.push_back(name);
  }
  std::mt19937 random(20261221);
  for (const encoding_case& c : cases) {
    SCOPED_TRACE(c.what);
    const design_text_shape shape{c.spellings, 4, 4, 8, 3, false};
    for (int round = 0; round < 200; ++round) {
      const std::string bytes = random_design_text(random, shape);
      SCOPED_TRACE(bytes);
      const read_result read = read_design(bytes);
      const design& made = read.result;
      const text_encoding encoding = encoding_of(bytes);
      const std::vector<dependency_answer> answers = explain_dependencies(made.schemas, made.dependencies);

      display_text alone(encoding, c.to_utf8);
      display_text learner(encoding, c.to_utf8);
      learner.make_room_for_kinds(made.names);
      learn_in_ranges(random, made.names.size(),
                      [&](std::size_t begin, std::size_t end) { learner.learn_kinds(made.names, begin, end); });
      display_text reader(encoding, c.to_utf8);
      reader.read_kinds_of(learner, made.names);
      for (std::size_t r = 0; r < made.dependencies.size(); ++r) {
        const dependency_view record = made.dependencies[r];
        for (display_text* shown : {&learner, &reader}) {
          std::string expected;
          std::string got;
          alone.record(expected, record, made.names);
          shown->record(got, record, made.names);
          EXPECT_EQ(got, expected) << "record " << r;
          expected.clear();
          got.clear();
          alone.names(expected, record.left, made.names);
          shown->names(got, record.left, made.names);
          alone.cited_record(expected, record, made.names);
          shown->cited_record(got, record, made.names);
          EXPECT_EQ(got, expected) << "record " << r;
        }
      }

      dependency_entries own(made, encoding);
      dependency_entries learned(made, encoding);
      learn_in_ranges(random, made.names.size(),
                      [&](std::size_t begin, std::size_t end) { learned.learn_names(begin, end); });
      dependency_entries reading(made, encoding, &learned);
      for (std::size_t r = 0; r < made.dependencies.size(); ++r) {
        std::string expected;
        own.write(expected, r, answers[r]);
        ASSERT_NE(expected, "");
        for (dependency_entries* entries : {&reading, &learned}) {
          std::string got;
          entries->write(got, r, answers[r]);
          EXPECT_EQ(got, expected) << "record " << r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fdp::testing
