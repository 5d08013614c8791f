// SPDX-License-Identifier: MIT
// The chase and the repair against their definitions (support/
// join_reference.h) on thousands of seeded random small designs and on
// longer ones shaped like the benchmark's families, the chase toward its
// goal against the closures, the checkers against answers with a fault
// planted in them, and the textbook cases with their published answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "analysis/goal_directed_chase.h"
#include "analysis/lossless_join.h"
#include "analysis/schema_repair.h"
#include "input/design_reader.h"
#include "model/relational_model.h"
#include "support/join_reference.h"
#include "support/reference.h"

namespace fdp {
namespace {

struct small_design {
  schema_list schemas;
  dependency_list dependencies;
  std::string text;
};

attribute_list random_list(std::mt19937& random, std::size_t names, std::size_t shortest, std::size_t longest) {
  attribute_list list(std::uniform_int_distribution<std::size_t>(shortest, longest)(random));
  for (name_id& name : list) {
    name = static_cast<name_id>(std::uniform_int_distribution<std::size_t>(0, names - 1)(random));
  }
  return unique_copy(list);
}

std::string joined(attribute_span list) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i)
    text += (i == 0 ? "" : ",") + std::string(1, static_cast<char>('A' + list[i]));
  return text;
}

// 2 to 7 names, `fewest` to 5 schemas drawn from all but maybe the last
// names (so that some names only the dependencies hold), up to 6
// dependencies with left sides of 0 to 2 names.
small_design make_design(std::mt19937& random, std::size_t fewest = 1, std::size_t most = 5) {
  small_design design;
  const std::size_t names = std::uniform_int_distribution<std::size_t>(2, 7)(random);
  const std::size_t held = std::uniform_int_distribution<std::size_t>(names > 2 ? names - 1 : names, names)(random);
  const std::size_t schemas = std::uniform_int_distribution<std::size_t>(fewest, most)(random);
  for (std::size_t s = 0; s < schemas; ++s) {
    const attribute_list schema = random_list(random, held, 1, 3);
    design.schemas.add(schema);
    design.text += joined(schema) + "\n";
  }
  design.text += "\n";
  const std::size_t records = std::uniform_int_distribution<std::size_t>(0, 6)(random);
  for (std::size_t r = 0; r < records; ++r) {
    const attribute_list left = random_list(random, names, 0, 2);
    const attribute_list right = random_list(random, names, 1, 2);
    design.dependencies.add(left, right);
    design.text += joined(left) + "->" + joined(right) + "\n";
  }
  return design;
}

std::vector<reference::step> steps_of(const lossless_answer& answer) {
  std::vector<reference::step> steps;
  for (const chase_step& s : answer.steps) steps.push_back({s.dependency, s.first_row, s.second_row, s.column});
  return steps;
}

std::vector<std::vector<std::uint64_t>> rows_of(lossless_answer& answer) {
  std::vector<std::vector<std::uint64_t>> rows;
  std::vector<std::uint32_t> values;
  for (std::uint32_t r = 0; r < answer.tableau.rows(); ++r) {
    answer.tableau.read_row(r, values);
    rows.emplace_back(values.begin(), values.end());
  }
  return rows;
}

// The rows with one dependency broken: two rows that agree on some X->A,
// A outside the schema of one of them, given different values in A there
// (a number no row holds), A not in X. None when no two rows agree so.
std::vector<std::vector<std::uint64_t>> break_a_dependency(const schema_list& schemas,
                                                           const dependency_list& dependencies,
                                                           std::vector<std::vector<std::uint64_t>> rows) {
  const reference::tableau start = reference::starting_tableau(schemas, dependencies);
  const auto column = [&start](name_id name) {
    return static_cast<std::size_t>(std::find(start.columns.begin(), start.columns.end(), name) -
                                    start.columns.begin());
  };
  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    for (std::size_t a = 0; a < rows.size(); ++a) {
      for (std::size_t b = a + 1; b < rows.size(); ++b) {
        const attribute_span left = dependencies[d].left;
        if (!std::all_of(left.begin(), left.end(), [&](name_id n) { return rows[a][column(n)] == rows[b][column(n)]; }))
          continue;
        for (const name_id name : dependencies[d].right) {
          if (contains(left, name)) continue;  // then the rows would no longer agree on X
          const std::size_t c = column(name);
          for (const std::size_t r : {a, b}) {
            if (start.rows[r][c] == 0) continue;  // the row's own schema: distinguished by rule
            rows[r][c] = 1000000;
            return rows;
          }
        }
      }
    }
  }
  return {};
}

// The chase's answer for `design` held to the reference: the same answer,
// and its steps or its counterexample replayed by the definition.
::testing::AssertionResult replays(const small_design& design, bool& lossless) {
  lossless_answer answer = chase_lossless(design.schemas, design.dependencies);
  lossless = answer.lossless;
  if (answer.lossless != reference::chase_lossless(design.schemas, design.dependencies)) {
    return ::testing::AssertionFailure() << "the chase answers " << (answer.lossless ? "lossless" : "lossy")
                                         << ", the definition the other";
  }
  const auto wrong = answer.lossless ? reference::check_lossless_steps(design.schemas, design.dependencies, answer.row,
                                                                       steps_of(answer))
                                     : reference::check_counterexample(design.schemas, design.dependencies,
                                                                       answer.tableau.columns(), rows_of(answer));
  if (wrong) return ::testing::AssertionFailure() << *wrong;
  return ::testing::AssertionSuccess();
}

TEST(join_property, lossless_answers_replay_against_the_definition) {
  std::mt19937 random(20261220);
  std::size_t lossless = 0;
  constexpr std::size_t cases = 20000;
  for (std::size_t i = 0; i < cases; ++i) {
    small_design design = make_design(random);
    bool answered_lossless = false;
    ASSERT_TRUE(replays(design, answered_lossless)) << "case " << i << ":\n" << design.text;
    lossless += answered_lossless ? 1 : 0;
  }
  EXPECT_GT(lossless, cases / 5);
  EXPECT_LT(lossless, cases - cases / 5);
}

// The chase toward its goal alone: lossy only when no schema's closure
// holds the union (and then the answer is the definition's), lossless with
// steps that replay and cannot be shortened, undecided only when some
// closure holds the union. Each verdict is met often, so that
// chase_lossless's three ways are all held to the definition above.
TEST(join_property, the_chase_toward_its_goal_keeps_to_the_closures) {
  std::mt19937 random(1729);
  std::size_t verdicts[3] = {0, 0, 0};
  constexpr std::size_t cases = 20000;
  for (std::size_t i = 0; i < cases; ++i) {
    const small_design design = make_design(random);
    const goal_outcome goal = chase_toward_goal(design.schemas, design.dependencies);
    reference::name_mask all = 0;
    bool some_closure_holds_all = false;
    for (std::size_t s = 0; s < design.schemas.size(); ++s) all |= reference::mask_of(design.schemas[s]);
    for (std::size_t s = 0; s < design.schemas.size(); ++s) {
      const reference::name_mask closed =
          reference::closure(design.dependencies, reference::mask_of(design.schemas[s]));
      some_closure_holds_all = some_closure_holds_all || (all & ~closed) == 0;
    }
    const bool lossless = reference::chase_lossless(design.schemas, design.dependencies);
    switch (goal.answer) {
      case goal_outcome::verdict::lossy:
        ++verdicts[0];
        ASSERT_FALSE(some_closure_holds_all) << design.text;
        ASSERT_FALSE(lossless) << design.text;
        break;
      case goal_outcome::verdict::lossless: {
        ++verdicts[1];
        std::vector<reference::step> steps;
        for (const chase_step& st : goal.steps)
          steps.push_back({st.dependency, st.first_row, st.second_row, st.column});
        const auto wrong = reference::check_lossless_steps(design.schemas, design.dependencies, goal.row, steps);
        ASSERT_FALSE(wrong) << *wrong << " in case " << i << ":\n" << design.text;
        break;
      }
      case goal_outcome::verdict::undecided:
        ++verdicts[2];
        ASSERT_TRUE(some_closure_holds_all) << design.text;
        break;
    }
  }
  EXPECT_GT(verdicts[0], cases / 10);
  EXPECT_GT(verdicts[1], cases / 10);
  EXPECT_GT(verdicts[2], cases / 50);
}

// Designs shaped like the benchmark's families, longer than the ones above:
// chains of two-name schemas and their links (some links missing, some
// turned round, the schemas shuffled, a shortcut a0->aN), fans of spokes
// around a hub, a chain with a hub in every schema (whose rows must gain a
// column before they can serve the candidate), and synthesis-style designs with a schema per dependency
// (some left out, a key's schema sometimes added).
small_design shaped_design(std::mt19937& random) {
  small_design design;
  const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
  const auto text_of = [](attribute_span list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "n" : ",n") + std::to_string(list[i]);
    return text;
  };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  const int kind = std::uniform_int_distribution<int>(0, 3)(random);
  if (kind == 0) {  // a chain a_0 .. a_n
    const auto n = static_cast<name_id>(std::uniform_int_distribution<int>(3, 24)(random));
    for (name_id i = 0; i < n; ++i) {
      if (!chance(8)) schemas.push_back({i, static_cast<name_id>(i + 1)});
      if (chance(8)) continue;
      if (chance(10)) {
        records.emplace_back(attribute_list{static_cast<name_id>(i + 1)}, attribute_list{i});
      } else {
        records.emplace_back(attribute_list{i}, attribute_list{static_cast<name_id>(i + 1)});
      }
    }
    if (chance(50)) records.emplace_back(attribute_list{0}, attribute_list{n});
  } else if (kind == 1) {  // a hub 0 and spokes x_i = 2i + 1 with leaves y_i = 2i + 2
    const int spokes = std::uniform_int_distribution<int>(2, 14)(random);
    for (int i = 0; i < spokes; ++i) {
      const auto x = static_cast<name_id>(2 * i + 1);
      const auto y = static_cast<name_id>(2 * i + 2);
      if (!chance(10)) schemas.push_back({0, x});
      if (chance(60)) schemas.push_back({x, y});
      if (chance(80)) records.emplace_back(attribute_list{x}, attribute_list{0});
      if (chance(70)) records.emplace_back(attribute_list{0}, attribute_list{x});
      if (chance(50)) records.emplace_back(attribute_list{0}, attribute_list{y});
      if (chance(20)) records.emplace_back(attribute_list{y}, attribute_list{x});
    }
  } else if (kind == 2) {  // a hub 0 in every schema along a chain a_i = i + 1, with b_i = i + 20
    const int n = std::uniform_int_distribution<int>(2, 12)(random);
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<name_id>(i + 1);
      const auto next = static_cast<name_id>(i + 2);
      const auto b = static_cast<name_id>(i + 20);
      if (!chance(5)) schemas.push_back({0, a, next});
      if (!chance(10)) schemas.push_back({0, next, b});
      if (!chance(10)) records.emplace_back(attribute_list{0, b}, attribute_list{next});
      if (!chance(10)) records.emplace_back(attribute_list{next}, attribute_list{b});
      if (chance(70)) records.emplace_back(attribute_list{0, a}, attribute_list{b});
    }
    if (chance(50)) records.emplace_back(attribute_list{0, 1}, attribute_list{static_cast<name_id>(n + 1)});
  } else {  // a schema per dependency, over a pool of names
    const int count = std::uniform_int_distribution<int>(3, 20)(random);
    const auto pool = static_cast<std::size_t>(count);
    for (int d = 0; d < count; ++d) {
      attribute_list all = random_list(random, pool, 2, 4);
      if (all.size() < 2) continue;
      const std::size_t split = std::uniform_int_distribution<std::size_t>(1, all.size() - 1)(random);
      records.emplace_back(attribute_list(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split)),
                           attribute_list(all.begin() + static_cast<std::ptrdiff_t>(split), all.end()));
      if (!chance(15)) schemas.push_back(all);
    }
    if (chance(30)) schemas.push_back(random_list(random, pool, 2, 6));
  }
  std::shuffle(schemas.begin(), schemas.end(), random);
  for (const attribute_list& schema : schemas) {
    if (design.schemas.add(schema)) design.text += text_of(schema) + "\n";
  }
  design.text += "\n";
  for (const auto& [left, right] : records) {
    design.dependencies.add(left, right);
    design.text += text_of(left) + "->" + text_of(right) + "\n";
  }
  return design;
}

TEST(join_property, shaped_designs_replay_against_the_definition) {
  std::mt19937 random(16000);
  std::size_t lossless = 0;
  constexpr std::size_t cases = 1500;
  for (std::size_t i = 0; i < cases; ++i) {
    const small_design design = shaped_design(random);
    bool answered_lossless = false;
    ASSERT_TRUE(replays(design, answered_lossless)) << "case " << i << ":\n" << design.text;
    lossless += answered_lossless ? 1 : 0;
  }
  EXPECT_GT(lossless, cases / 8);
  EXPECT_LT(lossless, cases - cases / 8);
}

TEST(join_property, the_rule_for_two_schemas_agrees_with_the_chase) {
  std::mt19937 random(4242);
  for (std::size_t i = 0; i < 5000; ++i) {
    const small_design design = make_design(random, 2, 2);
    if (design.schemas.size() != 2) continue;
    const two_schema_rule rule = two_schema_test(design.schemas, design.dependencies);
    ASSERT_EQ(rule.determined.has_value(), reference::chase_lossless(design.schemas, design.dependencies))
        << design.text;
    if (rule.determined) {
      const reference::name_mask reached = reference::mask_of(rule.reached);
      ASSERT_EQ(reference::mask_of(design.schemas[*rule.determined]) & ~reached, 0U) << design.text;
    }
  }
}

TEST(join_property, repairs_replay_against_the_definition) {
  std::mt19937 random(1861);
  std::size_t repaired = 0;
  std::size_t keyed = 0;
  constexpr std::size_t cases = 6000;
  for (std::size_t i = 0; i < cases; ++i) {
    const small_design design = make_design(random);
    const repair_answer answer = propose_repair(design.schemas, design.dependencies);
    ASSERT_TRUE(answer.preserving) << design.text;
    const auto wrong =
        reference::check_repair(design.schemas, design.dependencies, answer.added, answer.lossless, answer.key);
    ASSERT_FALSE(wrong) << *wrong << " in case " << i << ":\n" << design.text;
    repaired += answer.added.empty() ? 0U : 1U;
    keyed += answer.key.empty() ? 0U : 1U;
  }
  EXPECT_GT(repaired, cases / 5);
  EXPECT_GT(keyed, cases / 10);
}

// The key of the union by the definition's greedy way: the union's names
// in order, each dropped, last to first, when the names left still
// determine the union, a closure for every name.
attribute_list greedy_union_key(const schema_list& schemas, const dependency_list& dependencies) {
  attribute_list all;
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) {
      if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    }
  }
  const reference::name_mask whole = reference::mask_of(all);
  reference::name_mask key = whole;
  for (std::size_t k = all.size(); k-- > 0;) {
    const reference::name_mask fewer = key & ~(reference::name_mask{1} << all[k]);
    if ((whole & ~reference::closure(dependencies, fewer)) == 0) key = fewer;
  }
  attribute_list expected;
  for (const name_id name : all) {
    if ((key >> name & 1U) != 0) expected.push_back(name);
  }
  return expected;
}

TEST(join_property, the_union_key_is_the_greedy_key_of_the_definition) {
  std::mt19937 random(1066);
  std::size_t shorter = 0;
  constexpr std::size_t cases = 20000;
  for (std::size_t i = 0; i < cases; ++i) {
    const small_design design = make_design(random);
    const attribute_list expected = greedy_union_key(design.schemas, design.dependencies);
    ASSERT_EQ(union_key(design.schemas, design.dependencies), expected) << "case " << i << ":\n" << design.text;
    reference::name_mask whole = 0;
    for (std::size_t s = 0; s < design.schemas.size(); ++s) whole |= reference::mask_of(design.schemas[s]);
    shorter += expected.size() < static_cast<std::size_t>(std::popcount(whole)) ? 1U : 0U;
  }
  EXPECT_GT(shorter, cases / 2);
}

// The same over up to 64 names, where the ways to a name run through many
// dependencies: names that determine one another in pairs and in cycles
// (the first of each kept, the others dropped), chains, left sides of two
// or three names, a few empty ones, and as many as four dependencies a
// name, so that some names' ways run through the whole design and others'
// through a few dependencies.
TEST(join_property, the_union_key_is_the_greedy_key_on_designs_of_many_names) {
  std::mt19937 random(1215);
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  std::size_t shorter = 0;
  constexpr std::size_t cases = 1500;
  for (std::size_t i = 0; i < cases; ++i) {
    small_design design;
    const std::size_t names = pick(8, 64);
    const std::size_t schemas = pick(2, names / 2);
    for (std::size_t s = 0; s < schemas; ++s) design.schemas.add(random_list(random, names, 1, 4));
    const std::size_t cycles = pick(0, names / 4);
    for (std::size_t c = 0; c < cycles; ++c) {
      const attribute_list members = random_list(random, names, 2, 8);
      for (std::size_t m = 0; m < members.size(); ++m) {
        design.dependencies.add(attribute_list{members[m]}, attribute_list{members[(m + 1) % members.size()]});
      }
    }
    const std::size_t others = pick(0, 4 * names);
    for (std::size_t r = 0; r < others; ++r) {
      const std::size_t shortest = pick(0, 19) == 0 ? 0 : 1;
      design.dependencies.add(random_list(random, names, shortest, 3), random_list(random, names, 1, 2));
    }
    const attribute_list expected = greedy_union_key(design.schemas, design.dependencies);
    const attribute_list key = union_key(design.schemas, design.dependencies);
    ASSERT_EQ(key, expected) << "case " << i;
    reference::name_mask held = 0;
    for (std::size_t s = 0; s < design.schemas.size(); ++s) held |= reference::mask_of(design.schemas[s]);
    shorter += key.size() < static_cast<std::size_t>(std::popcount(held)) ? 1U : 0U;
  }
  EXPECT_GT(shorter, cases / 2);
}

// Each checker rejects an answer with one fault planted in it, so that the
// replays above cannot pass by accepting anything.
TEST(join_property, planted_faults_fail_the_checks) {
  std::mt19937 random(77);
  std::size_t planted = 0;
  for (std::size_t i = 0; i < 3000; ++i) {
    small_design design = make_design(random);
    const schema_list& schemas = design.schemas;
    const dependency_list& dependencies = design.dependencies;
    lossless_answer answer = chase_lossless(schemas, dependencies);
    if (answer.lossless && !answer.steps.empty()) {
      std::vector<reference::step> steps = steps_of(answer);
      steps.pop_back();
      EXPECT_TRUE(reference::check_lossless_steps(schemas, dependencies, answer.row, steps)) << design.text;
      steps = steps_of(answer);
      steps.push_back(steps.front());  // a step twice: one can be left out
      EXPECT_TRUE(reference::check_lossless_steps(schemas, dependencies, answer.row, steps)) << design.text;
      ++planted;
    } else if (!answer.lossless && schemas.size() > 0) {
      std::vector<std::vector<std::uint64_t>> rows = rows_of(answer);
      const reference::tableau start = reference::starting_tableau(schemas, dependencies);
      const std::vector<std::vector<std::uint64_t>> broken = break_a_dependency(schemas, dependencies, rows);
      if (!broken.empty()) {
        EXPECT_TRUE(reference::check_counterexample(schemas, dependencies, answer.tableau.columns(), broken))
            << design.text;
      }
      for (std::size_t c = 0; c < start.union_columns; ++c) rows[0][c] = 0;
      EXPECT_TRUE(reference::check_counterexample(schemas, dependencies, answer.tableau.columns(), rows))
          << design.text;
      ++planted;
    }
    const repair_answer repair = propose_repair(schemas, dependencies);
    EXPECT_TRUE(reference::check_repair(schemas, dependencies, repair.added, !repair.lossless, repair.key));
    if (!repair.added.empty()) {
      std::vector<attribute_list> fewer(repair.added.begin() + 1, repair.added.end());
      EXPECT_TRUE(reference::check_repair(schemas, dependencies, fewer, repair.lossless, repair.key)) << design.text;
      std::vector<attribute_list> wider = repair.added;
      for (name_id name = 0; name < 7; ++name) {
        if (!contains(wider[0], name)) {
          wider[0].push_back(name);
          break;
        }
      }
      if (wider[0].size() > repair.added[0].size()) {
        EXPECT_TRUE(reference::check_repair(schemas, dependencies, wider, repair.lossless, repair.key)) << design.text;
      }
      ++planted;
    }
    if (repair.key.size() > 0) {
      attribute_list wider_key = repair.key;
      for (std::size_t s = 0; s < schemas.size() && wider_key.size() == repair.key.size(); ++s) {
        for (const name_id name : schemas[s]) {
          if (!contains(wider_key, name)) {
            wider_key.push_back(name);
            break;
          }
        }
      }
      for (const attribute_list& schema : repair.added) {
        for (const name_id name : schema) {
          if (wider_key.size() == repair.key.size() && !contains(wider_key, name)) wider_key.push_back(name);
        }
      }
      if (wider_key.size() > repair.key.size()) {
        EXPECT_TRUE(reference::check_repair(schemas, dependencies, repair.added, repair.lossless, wider_key))
            << design.text;
      }
    }
  }
  EXPECT_GT(planted, 1000U);
}

// Decompositions whose lossless answer the textbooks publish: the rule for
// two schemas both ways, and chases over three and five schemas.
struct textbook_case {
  const char* what;
  const char* text;  // schemas, an empty line, dependencies
  bool lossless;
};

const textbook_case textbook_cases[] = {
    {"common name B determines C", "A,B\nB,C\n\nB->C\n", true},
    {"common name A determines neither side", "A,B\nA,C\n\nB->C\n", false},
    {"no dependency at all", "A,B\nB,C\n\n", false},
    {"Zip determines City", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", true},
    {"C alone determines nothing", "A,B,C\nC,D,E\n\nA->B,C\nC,D->E\nB->D\nE->A\n", false},
    {"A is a key of the union", "A,B,C\nA,D,E\n\nA->B,C\nC,D->E\nB->D\nE->A\n", true},
    {"three schemas: the third row becomes distinguished", "A,D\nA,C\nB,C,D\n\nA->B\nB->C\nC,D->A\n", true},
    {"three schemas in a chain", "A,B\nB,C\nC,D\n\nB->C\nC->D\n", true},
    {"three schemas, the chain broken", "A,B\nB,C\nC,D\n\nC->B\nD->C\n", false},
    {"five schemas", "A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n", true},
};

TEST(join_property, textbook_cases_give_their_published_answers) {
  for (const textbook_case& c : textbook_cases) {
    const read_result read = read_design(std::string(c.text) + "\n");
    const design& d = read.result;
    EXPECT_EQ(chase_lossless(d.schemas, d.dependencies).lossless, c.lossless) << c.what;
    EXPECT_EQ(reference::chase_lossless(d.schemas, d.dependencies), c.lossless) << c.what;
    if (d.schemas.size() == 2) {
      EXPECT_EQ(two_schema_test(d.schemas, d.dependencies).determined.has_value(), c.lossless) << c.what;
    }
  }
}

// A chain the candidate takes whole from its links' rows, then the textbook
// turn the restricted chase cannot take (a0->B only equates B with the row
// of a0,C, which B->C then makes distinguished in C, and C,D->B in B): the
// answer is the chain's steps and those three, read off the rows that hold
// what the candidate lacks, not the whole tableau, where every link's row
// would gain the rest of the chain as well.
TEST(join_property, a_candidate_short_of_a_few_columns_is_finished_among_the_rows_that_hold_them) {
  constexpr std::size_t links = 40;
  std::string text;
  for (std::size_t i = 0; i < links; ++i) text += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
  text += "a0,D\na0,C\nB,C,D\n\n";
  for (std::size_t i = 0; i < links; ++i) text += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
  text += "a0->B\nB->C\nC,D->B\n\n";
  const read_result read = read_design(text);
  const design& d = read.result;
  ASSERT_EQ(chase_toward_goal(d.schemas, d.dependencies).answer, goal_outcome::verdict::undecided);
  const lossless_answer answer = chase_lossless(d.schemas, d.dependencies);
  ASSERT_TRUE(answer.lossless);
  EXPECT_EQ(answer.row, links);  // the row of a0,D
  EXPECT_EQ(answer.steps.size(), links + 3);
  const auto wrong = reference::check_lossless_steps(d.schemas, d.dependencies, answer.row, steps_of(answer));
  EXPECT_FALSE(wrong) << *wrong;
}

}  // namespace
}  // namespace fdp
