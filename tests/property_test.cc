// The fast closure and preservation test against the textbook definitions,
// on thousands of seeded random small designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "analysis/closure.h"
#include "analysis/preservation.h"
#include "driver/input_parser.h"
#include "model/relational_model.h"
#include "support/reference.h"

namespace fdp {
namespace {

struct random_design {
  schema_list schemas;
  dependency_list dependencies;
  std::string text;  // the design as it would stand in an input file
};

attribute_list random_list(std::mt19937& random, std::size_t names, std::size_t longest) {
  attribute_list list(std::uniform_int_distribution<std::size_t>(0, longest)(random));
  // Repeats are allowed: the collections must drop them.
  for (name_id& name : list) name = static_cast<name_id>(std::uniform_int_distribution<std::size_t>(0, names - 1)(random));
  return list;
}

std::string joined(const attribute_list& list) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "" : ",") + std::string(1, static_cast<char>('A' + list[i]));
  return text;
}

// 2 to 8 names; the schemas draw from the first few only, so that some
// names occur in dependencies alone; sides may be empty and repeat names.
random_design make_design(std::mt19937& random) {
  random_design design;
  const std::size_t names = std::uniform_int_distribution<std::size_t>(2, 8)(random);
  const std::size_t schema_names = std::uniform_int_distribution<std::size_t>(1, names)(random);
  const std::size_t schema_count = std::uniform_int_distribution<std::size_t>(0, 4)(random);
  const std::size_t dependency_count = std::uniform_int_distribution<std::size_t>(0, 6)(random);
  for (std::size_t s = 0; s < schema_count; ++s) {
    attribute_list schema = random_list(random, schema_names, 4);
    if (schema.empty()) schema.push_back(0);
    design.schemas.add(schema);
    design.text += joined(schema) + "\n";
  }
  design.text += "\n";
  for (std::size_t d = 0; d < dependency_count; ++d) {
    const attribute_list left = random_list(random, names, 3);
    const attribute_list right = random_list(random, names, 2);
    design.dependencies.add(left, right);
    design.text += joined(left) + "->" + joined(right) + "\n";
  }
  return design;
}

TEST(PropertyTest, PreservationAgreesWithTheDefinition) {
  std::mt19937 random(20261220);
  std::size_t preserving = 0;
  constexpr std::size_t cases = 20000;
  for (std::size_t i = 0; i < cases; ++i) {
    const random_design design = make_design(random);
    const bool expected = reference::preserves(design.schemas, design.dependencies);
    ASSERT_EQ(preserves_dependencies(design.schemas, design.dependencies), expected) << "case " << i << ":\n" << design.text;
    preserving += expected ? 1 : 0;
  }
  // Both verdicts must be well represented, or the comparison proves little.
  EXPECT_GT(preserving, cases / 5);
  EXPECT_LT(preserving, cases - cases / 5);
}

TEST(PropertyTest, ClosureAgreesWithTheDefinition) {
  std::mt19937 random(7);
  for (std::size_t i = 0; i < 20000; ++i) {
    const random_design design = make_design(random);
    const attribute_list start = unique_copy(random_list(random, 8, 4));
    const attribute_list closed = attribute_closure(design.dependencies, start);
    ASSERT_EQ(reference::mask_of(closed), reference::closure(design.dependencies, reference::mask_of(start)))
        << "case " << i << ":\n" << design.text;
    ASSERT_TRUE(std::equal(start.begin(), start.end(), closed.begin())) << "the result starts with the start list";
    ASSERT_EQ(std::set<name_id>(closed.begin(), closed.end()).size(), closed.size()) << "no name twice";
  }
}

// The designs as the tool reads them, through the line parsers. The text
// form reads "->B" with the empty name on the left, so the reference is
// taken of what the parsers built.
TEST(PropertyTest, ParsedDesignsGiveTheSameVerdict) {
  std::mt19937 random(42);
  for (std::size_t i = 0; i < 5000; ++i) {
    const random_design design = make_design(random);
    name_table names;
    schema_list schemas;
    dependency_list dependencies;
    std::istringstream lines(design.text);
    std::string line;
    bool first_section = true;
    while (std::getline(lines, line)) {
      if (line.empty()) {
        first_section = false;
      } else if (first_section) {
        parse_schema_line(line, names, schemas);
      } else {
        parse_dependency_line(line, names, dependencies);
      }
    }
    ASSERT_EQ(preserves_dependencies(schemas, dependencies), reference::preserves(schemas, dependencies))
        << "case " << i << ":\n" << design.text;
  }
}

}  // namespace
}  // namespace fdp
