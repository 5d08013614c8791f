// SPDX-License-Identifier: MIT
// Reading a design from memory: the sections, the lines of kept entries,
// the line ends, and agreement with the command on every shipped file.
#include "input/design_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/preservation.h"
#include "input/memory_lines.h"
#include "model/hash.h"
#include "support/named_lists.h"

namespace fdp {
namespace {

using testing::names_list;

struct reading_case {
  const char* what;
  std::string bytes;
  std::vector<names_list> schemas;
  std::vector<std::uint32_t> schema_lines;
  std::vector<std::uint32_t> dependency_lines;
  bool preserving;
  // For "A,B" this is 3: the line itself, an empty one to end the schemas and an empty one to end
  // the dependencies. Empty input still gives 2.
  std::size_t lines;  // fed, the empty ones the end gives included
};

TEST(read_design, reads_both_sections_and_notes_the_lines) {
  const std::vector<reading_case> cases = {
      {"the overview", "A,B\nB,C\n\nA->B\nB->C\n\n", {{"A", "B"}, {"B", "C"}}, {1, 2}, {4, 5}, true, 6},
      // A CR before each LF belongs to the line end: A->C is a dependency,
      // and it is lost.
      {"Windows line ends", "A,B\r\n\r\nA->C\r\n\r\n", {{"A", "B"}}, {1}, {3}, false, 4},
      {"duplicates keep the first line",
       "A,B\nB,A\nC\n\nA->B\nA->B\nC\n\n",
       {{"A", "B"}, {"C"}},
       {1, 3},
       {5, 7},
       true,
       8},
      {"no empty line: the end ends both sections", "A,B", {{"A", "B"}}, {1}, {}, true, 3},
      {"empty input", "", {}, {}, {}, true, 2},
      {"a lone CR is part of a line", "A\rB\n\n", {{"A\rB"}}, {1}, {}, true, 3},
      {"a CR as the last byte ends the line", "A,B\n\nA->C\r", {{"A", "B"}}, {1}, {3}, false, 4},
      {"nothing after the second section is read", "A\n\nA->A\n\nB->C\n", {{"A"}}, {1}, {3}, true, 4},
      {"a NUL byte is an ordinary byte", std::string("A\0B\n\n", 5), {{std::string_view("A\0B", 3)}}, {1}, {}, true, 3},
  };
  for (const reading_case& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result read = read_design(c.bytes);
    EXPECT_EQ(read.status, read_status::complete);
    EXPECT_EQ(read.lines, c.lines);
    const design& d = read.result;
    // A wrong count must stop the test here, because the loop indexes both lists with the same s.
    ASSERT_EQ(d.schemas.size(), c.schemas.size());
    for (std::size_t s = 0; s < d.schemas.size(); ++s) {
      EXPECT_EQ(testing::texts_of(d.schemas[s], d.names), c.schemas[s]);
    }
    EXPECT_EQ(d.schema_lines, c.schema_lines);
    EXPECT_EQ(d.dependency_lines, c.dependency_lines);
    // Each kept record has one noted line, so the lengths must agree. The names on a record's two
    // sides are not compared here; they show only through the verdict below.
    EXPECT_EQ(d.dependencies.size(), c.dependency_lines.size());
    EXPECT_EQ(preserves_dependencies(d.schemas, d.dependencies), c.preserving);
  }
}

// The first input is 14 bytes long and reading stops after 9, just past the second empty line. In
// the second input the end supplies the closing empty line, which counts as a line fed but adds no
// bytes, so consumed is 7, the whole input.
TEST(read_design, consumed_stops_after_the_line_that_ends_the_dependencies) {
  const std::string bytes = "A\n\nA->A\n\nB->C\n";
  EXPECT_EQ(read_design(bytes).consumed, std::string("A\n\nA->A\n\n").size());
  EXPECT_EQ(read_design("A\n\nA->A").consumed, std::string("A\n\nA->A").size());
}

TEST(design_reader, asks_for_lines_until_the_second_section_ends) {
  design_reader reader(hash_key{}, /*keep_lines=*/false);
  EXPECT_EQ(reader.feed("A,B"), read_status::more);
  // This empty line only ends the schemas, so the reader still wants more; the one after A->B
  // completes the reading.
  EXPECT_EQ(reader.feed(""), read_status::more);
  EXPECT_EQ(reader.feed("A->B"), read_status::more);
  EXPECT_EQ(reader.feed(""), read_status::complete);
  EXPECT_EQ(reader.feed("B->C"), read_status::complete);  // read no more
  // The line fed after completion does not count: the 4 are two lines of text and two empty ones.
  EXPECT_EQ(reader.lines(), 4U);
  EXPECT_EQ(reader.current().dependencies.size(), 1U);
  EXPECT_TRUE(reader.current().schema_lines.empty());  // not kept when not asked for
}

// A line feed ends a line and does not start another, so "A\n" gives one line and "\n\n" two empty
// ones. A single CR is dropped before a line feed or at the end of the input; the pair inside
// "A\r\rB\r" stays.
TEST(memory_lines, splits_as_the_command_reads) {
  struct lines_case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<lines_case> cases = {
      {"", {}},           {"A", {"A"}}, {"A\n", {"A"}}, {"A\r\n\r\nB", {"A", "", "B"}}, {"A\r\rB\r", {"A\r\rB"}},
      {"\n\n", {"", ""}},
  };
  for (const lines_case& c : cases) {
    memory_lines split(c.bytes);
    std::vector<std::string> lines;
    std::string_view line;
    while (split.next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << c.bytes;
    // The call that returns false must also clear its argument, which until then held the last
    // line.
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(split.position(), c.bytes.size());
  }
}

}  // namespace
}  // namespace fdp
