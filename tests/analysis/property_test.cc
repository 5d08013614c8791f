// SPDX-License-Identifier: MIT
// The fast closure and preservation test against the textbook definitions,
// on thousands of seeded random small designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/closure.h"
#include "analysis/preservation.h"
#include "analysis/relevant_names.h"
#include "input/design_reader.h"
#include "model/relational_model.h"
#include "support/reference.h"
#include "support/wide_designs.h"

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
  for (name_id& name : list)
    name = static_cast<name_id>(std::uniform_int_distribution<std::size_t>(0, names - 1)(random));
  return list;
}

std::string joined(const attribute_list& list) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i)
    text += (i == 0 ? "" : ",") + std::string(1, static_cast<char>('A' + list[i]));
  return text;
}

// 2 to 8 names; the schemas draw from the first few only, so that some
// names occur in dependencies alone; sides may be empty and repeat names.
// Left sides hold up to `most_left` names.
random_design make_design_with(std::mt19937& random, std::size_t most_left) {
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
    const attribute_list left = random_list(random, names, most_left);
    const attribute_list right = random_list(random, names, 2);
    design.dependencies.add(left, right);
    design.text += joined(left) + "->" + joined(right) + "\n";
  }
  return design;
}

random_design make_design(std::mt19937& random) { return make_design_with(random, 3); }

// No left side of more than one name: the closures take another path.
random_design make_one_name_left_design(std::mt19937& random) { return make_design_with(random, 1); }

using verdict_of = bool (*)(const schema_list&, const dependency_list&);

// Requires `tested` and `expected` to give the same verdict on `cases`
// designs made by `make` from `seed`, and both verdicts to be common enough
// (at least `least` of the cases each) for the agreement to prove much.
template <typename Make>
void expect_agreement(std::uint32_t seed, std::size_t cases, Make make, verdict_of tested, verdict_of expected,
                      double least) {
  std::mt19937 random(seed);
  std::size_t preserving = 0;
  for (std::size_t i = 0; i < cases; ++i) {
    const random_design design = make(random);
    const bool verdict = expected(design.schemas, design.dependencies);
    ASSERT_EQ(tested(design.schemas, design.dependencies), verdict) << "case " << i << ":\n" << design.text;
    preserving += verdict ? 1 : 0;
  }
  const auto fewest = static_cast<std::size_t>(least * static_cast<double>(cases));
  EXPECT_GT(preserving, fewest);
  EXPECT_LT(preserving, cases - fewest);
}

TEST(property, preservation_agrees_with_the_definition) {
  expect_agreement(20261220, 20000, make_design, preserves_dependencies, reference::preserves, 0.2);
}

TEST(property, one_name_left_sides_agree_with_the_definition) {
  expect_agreement(31337, 20000, make_one_name_left_design, preserves_dependencies, reference::preserves, 0.1);
}

TEST(property, closure_agrees_with_the_definition) {
  std::mt19937 random(7);
  for (std::size_t i = 0; i < 20000; ++i) {
    const random_design design = make_design(random);
    const attribute_list start = unique_copy(random_list(random, 8, 4));
    const attribute_list closed = attribute_closure(design.dependencies, start);
    ASSERT_EQ(reference::mask_of(closed), reference::closure(design.dependencies, reference::mask_of(start)))
        << "case " << i << ":\n"
        << design.text;
    ASSERT_TRUE(std::equal(start.begin(), start.end(), closed.begin())) << "the result starts with the start list";
    ASSERT_EQ(std::set<name_id>(closed.begin(), closed.end()).size(), closed.size()) << "no name twice";
  }
}

// The literal iterative test, the reference for wide schemas below, agrees
// with the definition where the definition can be computed.
TEST(property, literal_passes_agree_with_the_definition) {
  expect_agreement(99, 5000, make_design, reference::preserves_by_passes, reference::preserves, 0.2);
}

// Wide schemas (see support/wide_designs.h), up to 100 names.
random_design make_wide_design(std::mt19937& random) {
  random_design design;
  testing::add_wide_design(
      random, {45, 100, 40, 3, 60}, design.schemas, design.dependencies,
      [&](std::size_t names) { design.schemas.add(random_list(random, names, 4)); },
      [&](std::size_t names) {
        design.dependencies.add(random_list(random, names, 3), random_list(random, names, 2));
      });
  return design;
}

TEST(property, wide_schemas_agree_with_the_literal_passes) {
  expect_agreement(1234, 1500, make_wide_design, preserves_dependencies, reference::preserves_by_passes, 0.1);
}

// The designs as the tool reads them, through the line parsers. The text
// form reads "->B" with the empty name on the left, so the reference is
// taken of what the parsers built.
TEST(property, parsed_designs_give_the_same_verdict) {
  std::mt19937 random(42);
  for (std::size_t i = 0; i < 5000; ++i) {
    const random_design design = make_design(random);
    const read_result read = read_design(design.text);
    const schema_list& schemas = read.result.schemas;
    const dependency_list& dependencies = read.result.dependencies;
    ASSERT_EQ(preserves_dependencies(schemas, dependencies), reference::preserves(schemas, dependencies))
        << "case " << i << ":\n"
        << design.text;
  }
}

// Read for the verdict alone, as the command reads (no line numbers, fed
// in batches of any size), the design may be cut down to the smallest one
// of its verdict as soon as a dependency is lost on its face: the verdict
// must stay the definition's on the whole design.
TEST(property, designs_read_for_the_verdict_alone_give_the_same_verdict) {
  std::mt19937 random(4242);
  std::size_t cut = 0;
  for (std::size_t i = 0; i < 5000; ++i) {
    const random_design design = make_design(random);
    const read_result whole = read_design(design.text);
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0; begin < design.text.size();) {
      const std::size_t end = design.text.find('\n', begin);
      lines.push_back(std::string_view(design.text).substr(begin, end - begin));
      begin = end + 1;
    }
    lines.emplace_back();  // the end of the input
    design_reader reader(hash_key{}, /*keep_lines=*/false);
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t batch = std::min(lines.size() - at, 1 + random() % 5);
      const feed_result fed = reader.feed_lines(std::span(lines).subspan(at, batch));
      at += fed.taken;
      if (fed.status == read_status::complete) break;
      ASSERT_EQ(fed.status, read_status::more);
    }
    fdp::design verdict_read = reader.take();
    cut += verdict_read.dependencies.size() < whole.result.dependencies.size() ? 1U : 0U;
    ASSERT_EQ(preserves_dependencies(std::move(verdict_read)),
              reference::preserves(whole.result.schemas, whole.result.dependencies))
        << "case " << i << ":\n"
        << design.text;
  }
  EXPECT_GT(cut, 500U);  // the cut is taken often enough to prove much
}

// Schemas that also hold names 8 to 15, which no dependency mentions: the
// views that leave them out are made.
random_design make_design_with_spare_names(std::mt19937& random) {
  random_design design = make_design(random);
  const std::size_t extra = std::uniform_int_distribution<std::size_t>(1, 3)(random);
  for (std::size_t s = 0; s < extra; ++s) {
    attribute_list schema = random_list(random, 8, 2);
    for (const name_id spare : random_list(random, 8, 4)) schema.push_back(spare + 8);
    if (schema.empty()) schema.push_back(8);
    design.schemas.add(schema);
    design.text = joined(schema) + "\n" + design.text;
  }
  return design;
}

// The command hands its lists over, and the view renames them in place.
bool preserves_given_up(const schema_list& schemas, const dependency_list& dependencies) {
  return preserves_dependencies(schema_list(schemas), dependency_list(dependencies));
}

TEST(property, lists_given_up_agree_with_the_definition) {
  expect_agreement(2718, 20000, make_design, preserves_given_up, reference::preserves, 0.2);
  expect_agreement(2818, 20000, make_design_with_spare_names, preserves_given_up, reference::preserves, 0.1);
}

// The view made in place holds what the view made as a copy holds, wherever
// both leave names out.
TEST(property, views_in_place_are_the_views_copied) {
  std::mt19937 random(1618);
  std::size_t compared = 0;
  for (std::size_t i = 0; i < 5000; ++i) {
    const random_design design = make_design_with_spare_names(random);
    const relevant_design copied(design.schemas, design.dependencies);
    const relevant_design in_place(schema_list(design.schemas), dependency_list(design.dependencies));
    if (copied.name_bound() == name_bound(design.schemas, design.dependencies)) continue;  // no view copied
    ++compared;
    ASSERT_EQ(in_place.name_bound(), copied.name_bound()) << design.text;
    ASSERT_EQ(in_place.schemas().size(), copied.schemas().size());
    for (std::size_t s = 0; s < copied.schemas().size(); ++s) {
      ASSERT_EQ(attribute_list(in_place.schemas()[s].begin(), in_place.schemas()[s].end()),
                attribute_list(copied.schemas()[s].begin(), copied.schemas()[s].end()))
          << "schema " << s << " of\n"
          << design.text;
    }
    ASSERT_EQ(in_place.dependencies().size(), copied.dependencies().size());
    for (std::size_t r = 0; r < copied.dependencies().size(); ++r) {
      for (const bool left : {true, false}) {
        const attribute_span x = left ? in_place.dependencies()[r].left : in_place.dependencies()[r].right;
        const attribute_span y = left ? copied.dependencies()[r].left : copied.dependencies()[r].right;
        ASSERT_EQ(attribute_list(x.begin(), x.end()), attribute_list(y.begin(), y.end())) << "record " << r;
      }
    }
    attribute_list names(copied.name_bound());
    std::iota(names.begin(), names.end(), name_id{0});
    attribute_list restored = names;
    copied.restore(names);
    in_place.restore(restored);
    ASSERT_EQ(restored, names);
  }
  EXPECT_GT(compared, 1000U);
}

}  // namespace
}  // namespace fdp
