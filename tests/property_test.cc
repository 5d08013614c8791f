// The fast closure and preservation test against the textbook definitions,
// on thousands of seeded random small designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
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

// The literal iterative test, the reference for wide schemas below, agrees
// with the definition where the definition can be computed.
TEST(PropertyTest, LiteralPassesAgreeWithTheDefinition) {
  std::mt19937 random(99);
  for (std::size_t i = 0; i < 5000; ++i) {
    const random_design design = make_design(random);
    ASSERT_EQ(reference::preserves_by_passes(design.schemas, design.dependencies),
              reference::preserves(design.schemas, design.dependencies))
        << "case " << i << ":\n" << design.text;
  }
}

// Schemas wider than any subset enumeration reaches, which take the paths
// kept for wide schemas. Each wide schema holds a private name and most of
// the shared ones; a chain over the shared names needs, at each step, the
// private name of one schema or another, so that the schemas hand the chain
// to each other a name at a time and the same wide schema is closed again
// and again within one test. A shared name left out of a schema, or a
// missing link, breaks the chain now and then.
random_design make_wide_design(std::mt19937& random) {
  random_design design;
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t wide_count = pick(2, 3);
  const std::size_t names = pick(45, 100);
  attribute_list shared(names - wide_count);
  std::iota(shared.begin(), shared.end(), static_cast<name_id>(wide_count));
  for (std::size_t s = 0; s < wide_count; ++s) {
    attribute_list schema{static_cast<name_id>(s)};
    for (const name_id name : shared) {
      if (schema.size() < 34 || pick(0, 40) != 0) schema.push_back(name);
    }
    std::shuffle(schema.begin(), schema.end(), random);
    design.schemas.add(schema);
  }
  for (std::size_t s = pick(0, 3); s > 0; --s) design.schemas.add(random_list(random, names, 4));
  std::shuffle(shared.begin(), shared.end(), random);
  const std::size_t chain = pick(2, shared.size());
  for (std::size_t i = 0; i + 1 < chain; ++i) {
    if (pick(0, 60) == 0) continue;
    const attribute_list left{shared[i], static_cast<name_id>(pick(0, wide_count - 1))};
    design.dependencies.add(left, attribute_span(shared).subspan(i + 1, 1));
  }
  attribute_list goal_left(wide_count);
  std::iota(goal_left.begin(), goal_left.end(), name_id{0});
  goal_left.push_back(shared[0]);
  design.dependencies.add(goal_left, attribute_span(shared).subspan(chain - 1, 1));
  for (std::size_t d = pick(0, 6); d > 0; --d) {
    design.dependencies.add(random_list(random, names, 3), random_list(random, names, 2));
  }
  return design;
}

TEST(PropertyTest, WideSchemasAgreeWithTheLiteralPasses) {
  std::mt19937 random(1234);
  std::size_t preserving = 0;
  constexpr std::size_t cases = 1500;
  for (std::size_t i = 0; i < cases; ++i) {
    const random_design design = make_wide_design(random);
    const bool expected = reference::preserves_by_passes(design.schemas, design.dependencies);
    ASSERT_EQ(preserves_dependencies(design.schemas, design.dependencies), expected) << "wide case " << i;
    preserving += expected ? 1 : 0;
  }
  EXPECT_GT(preserving, cases / 10);
  EXPECT_LT(preserving, cases - cases / 10);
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
