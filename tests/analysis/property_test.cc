// SPDX-License-Identifier: MIT
// The fast closure and preservation test against the textbook definitions,
// on thousands of seeded random small designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/closure.h"
#include "analysis/preservation.h"
#include "analysis/preservation_engine.h"
#include "analysis/relevant_names.h"
#include "input/design_reader.h"
#include "input/task_runner.h"
#include "io/task_threads.h"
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
template <typename Make, typename Tested = verdict_of>
void expect_agreement(std::uint32_t seed, std::size_t cases, Make make, Tested tested, verdict_of expected,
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

// Designs of up to 60 names shaped like the second round of adversarial
// families: cycles of two-name schemas with two-way records, "blocked"
// schemas whose extra name is determined only from a name nothing
// determines, targets on the cycle reached by a record of two cycle names;
// hubs in every schema and left side of a chain (h,a_i,a_i+1 and
// h,a_i+1,b_i) and hubs with pairs (h,x and x,y, h->y embedded nowhere);
// long left sides over all of them; each record sometimes left out or bent
// so that some tests are lost. The engine answers every record in its own
// order (the memos of one test serve the later ones), eager and not, and
// each answer must be the literal passes'.
random_design make_ring_and_hub_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  name_id next_name = 0;
  const auto fresh = [&next_name] { return next_name++; };
  std::vector<name_id> pool;
  for (std::size_t k = pick(0, 2); k > 0; --k) {
    const std::size_t length = pick(3, 8);
    attribute_list cycle;
    for (std::size_t i = 0; i < length; ++i) cycle.push_back(fresh());
    for (std::size_t i = 0; i < length; ++i) {
      const name_id a = cycle[i];
      const name_id b = cycle[(i + 1) % length];
      if (pick(0, 9) != 0) schemas.push_back({a, b});
      if (pick(0, 9) != 0) records.push_back({{a}, {b}});
      if (pick(0, 9) != 0) records.push_back({{b}, {a}});
      if (pick(0, 2) == 0) {
        const name_id d = fresh();
        const name_id e = fresh();
        schemas.push_back({a, b, d});
        if (pick(0, 3) != 0) {
          schemas.push_back({e, d});
          records.push_back({{e}, {d}});
        }
      }
      if (pick(0, 3) == 0) {
        const name_id t = fresh();
        schemas.push_back({a, b, t});
        records.push_back({{a, cycle[(i + 2) % length]}, {t}});
        pool.push_back(t);
      }
    }
    pool.insert(pool.end(), cycle.begin(), cycle.end());
  }
  if (pick(0, 1) == 0) {
    const name_id h = fresh();
    const std::size_t length = pick(2, 6);
    attribute_list a;
    attribute_list b;
    for (std::size_t i = 0; i <= length; ++i) a.push_back(fresh());
    for (std::size_t i = 0; i < length; ++i) b.push_back(fresh());
    for (std::size_t i = 0; i < length; ++i) {
      schemas.push_back({h, a[i], a[i + 1]});
      if (pick(0, 9) != 0) schemas.push_back({h, a[i + 1], b[i]});
      if (pick(0, 9) != 0) records.push_back({{h, b[i]}, {a[i + 1]}});
      if (pick(0, 9) != 0) records.push_back({{a[i + 1]}, {b[i]}});
      records.push_back({{h, a[i]}, {b[i]}});
    }
    for (std::size_t j = 0; j + 1 < length; ++j) records.push_back({{h, a[j]}, {a[length]}});
    pool.push_back(h);
    pool.insert(pool.end(), a.begin(), a.end());
  }
  if (pick(0, 1) == 0) {
    const name_id h = fresh();
    for (std::size_t k = pick(1, 5); k > 0; --k) {
      const name_id x = fresh();
      const name_id y = fresh();
      schemas.push_back({h, x});
      if (pick(0, 9) != 0) schemas.push_back({x, y});
      if (pick(0, 9) != 0) records.push_back({{x}, {h}});
      records.push_back({{h}, {x}});
      records.push_back({{h}, {y}});
      pool.push_back(x);
      pool.push_back(y);
    }
    pool.push_back(h);
  }
  if (next_name == 0) pool.push_back(fresh());
  const auto drawn = [&](std::size_t count) {
    attribute_list list;
    for (std::size_t i = 0; i < count; ++i) list.push_back(pool[pick(0, pool.size() - 1)]);
    return list;
  };
  for (std::size_t k = pick(1, 6); k > 0; --k) records.push_back({drawn(pick(1, 10)), drawn(pick(1, 2))});
  for (std::size_t k = pick(0, 2); k > 0; --k) records.push_back({drawn(pick(1, 2)), {fresh()}});
  std::shuffle(schemas.begin(), schemas.end(), random);
  std::shuffle(records.begin(), records.end(), random);
  random_design design;
  for (const attribute_list& schema : schemas) {
    design.schemas.add(schema);
    design.text += std::to_string(schema.size()) + ":";
    for (const name_id name : schema) design.text += " " + std::to_string(name);
    design.text += "\n";
  }
  design.text += "\n";
  for (const auto& [left, right] : records) {
    design.dependencies.add(left, right);
    for (const name_id name : left) design.text += std::to_string(name) + " ";
    design.text += "->";
    for (const name_id name : right) design.text += " " + std::to_string(name);
    design.text += "\n";
  }
  return design;
}

TEST(property, rings_hubs_and_long_left_sides_agree_with_the_literal_passes) {
  std::mt19937 random(262626);
  std::size_t held = 0;
  std::size_t lost = 0;
  for (std::size_t i = 0; i < 6000; ++i) {
    random_design design = make_ring_and_hub_design(random);
    // The masks of the reference hold 64 names.
    while (name_bound(design.schemas, design.dependencies) > 64) design = make_ring_and_hub_design(random);
    std::vector<bool> expected;
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
      const dependency_view record = design.dependencies[r];
      const reference::name_mask z =
          reference::reached_by_passes(design.schemas, design.dependencies, reference::mask_of(record.left));
      expected.push_back((reference::mask_of(record.right) & ~z) == 0);
    }
    bool none_lost = true;
    for (const bool eager : {true, false}) {
      preservation_engine test(design.schemas, design.dependencies, eager);
      while (const std::optional<std::uint32_t> record = test.next_record()) {
        ASSERT_EQ(test.preserved(*record), expected[*record])
            << "case " << i << ", record " << *record << (eager ? ", eager" : "") << ":\n"
            << design.text;
        none_lost = none_lost && expected[*record];
      }
    }
    ASSERT_EQ(preserves_dependencies(design.schemas, design.dependencies), none_lost) << design.text;
    (none_lost ? held : lost) += 1;
  }
  EXPECT_GT(held, 600U);
  EXPECT_GT(lost, 600U);
}

// The verdict with its tests cut into shares, each tested by a worker
// engine of its own or by the lead, one share after another (in order and
// backwards) and on four threads, against
// the definition and the literal passes on every kind of design above: the rings and hubs hold enough records for four
// shares and reach the memos each worker keeps for itself. The shares are made from two records left to test on, where
// the command makes them from thousands.
TEST(property, tests_cut_into_shares_agree_with_the_definition) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  struct runner_case {
    const char* name;
    const task_runner* runner;
  };
  // In order the first share takes every piece, backwards the last, which
  // is the lead's own; on threads they take turns.
  const task_runner backwards = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t i = count; i-- > 0;) task(i);
  };
  const runner_case runners[] = {{"in order", &in_order}, {"backwards", &backwards}, {"on four threads", &on_threads}};
  struct design_case {
    const char* name;
    random_design (*make)(std::mt19937&);
    verdict_of expected;
    std::size_t cases;
    double least;
  };
  const design_case designs[] = {
      {"random", make_design, reference::preserves, 2000, 0.2},
      {"one-name left sides", make_one_name_left_design, reference::preserves, 2000, 0.1},
      {"wide schemas", make_wide_design, reference::preserves_by_passes, 200, 0.1},
      {"rings and hubs", make_ring_and_hub_design, reference::preserves_by_passes, 1500, 0.05},
  };
  // As the command runs them but for the lead's first tests; shares that
  // hand their records to the lead after a few names' work, within a test
  // too; after two tests of the lead's, which end the cut when they cost
  // more than a share's work; eager engines, whose
  // workers hand every record back before testing, and whose lead reaches
  // the cuts.
  struct engine_case {
    const char* name;
    std::size_t lead_tests;
    std::uint64_t worker_work;
    bool eager;
  };
  const engine_case engines[] = {
      {"", 0, 0, false}, {", handed back", 0, 8, false}, {", the lead first", 2, 1000, false}, {", eager", 0, 0, true}};
  // Each design is made and judged by the definition once, then tested in
  // every way: the definition is the dear part (under the sanitizers, the
  // literal passes of 1,500 rings took a minute and a half each time).
  for (const design_case& kind : designs) {
    std::mt19937 random(20261221);
    std::size_t preserving = 0;
    for (std::size_t i = 0; i < kind.cases; ++i) {
      const random_design design = kind.make(random);
      const bool verdict = kind.expected(design.schemas, design.dependencies);
      preserving += verdict ? 1 : 0;
      for (const runner_case& run : runners) {
        for (const engine_case& engine : engines) {
          // Half the designs leave a thread for the lead's own share.
          const test_tasks how{run.runner, 4, 4 + i % 2, 0, engine.lead_tests, engine.worker_work, engine.eager, 0};
          ASSERT_EQ(preserves_dependencies(design.schemas, design.dependencies, how), verdict)
              << kind.name << ", " << run.name << engine.name << ", case " << i << ":\n"
              << design.text;
        }
      }
    }
    const auto fewest = static_cast<std::size_t>(kind.least * static_cast<double>(kind.cases));
    EXPECT_GT(preserving, fewest) << kind.name;
    EXPECT_LT(preserving, kind.cases - fewest) << kind.name;
  }
}

}  // namespace
}  // namespace fdp
