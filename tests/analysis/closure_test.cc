// SPDX-License-Identifier: MIT
// The attribute closure: which names it reaches, that a dependency needs its
// whole left side, and the order in which the names are added.
#include "analysis/closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/name_index.h"
#include "input/task_runner.h"
#include "io/task_threads.h"
#include "model/relational_model.h"
#include "support/named_lists.h"
#include "support/reference.h"

namespace fdp {
namespace {

using testing::intern_all;
using testing::named_dependency;
using testing::names_list;
using testing::texts_of;

struct closure_case {
  const char* what;
  std::vector<named_dependency> dependencies;
  names_list start;
  names_list expected;  // in the order the closure lists its names
};

TEST(attribute_closure, reaches_what_the_dependencies_determine) {
  const std::vector<closure_case> cases = {
      {"no dependencies", {}, {"B", "A"}, {"B", "A"}},
      {"no dependencies, empty start", {}, {}, {}},
      {"start with a repeat", {}, {"A", "B", "A"}, {"A", "B"}},
      {"an empty left side fires", {{{}, {"C"}}}, {"A"}, {"A", "C"}},
      {"an empty left side fires from an empty start", {{{}, {"C", "D"}}}, {}, {"C", "D"}},
      {"a left side inside the start fires", {{{"A", "B"}, {"C"}}}, {"B", "A", "D"}, {"B", "A", "D", "C"}},
      {"A->B, B->C from A", {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, {"A"}, {"A", "B", "C"}},
      {"B->C, A->B from A", {{{"B"}, {"C"}}, {{"A"}, {"B"}}}, {"A"}, {"A", "B", "C"}},
      {"A->B, B->C from B", {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, {"B"}, {"B", "C"}},
      // A name that no start and no fired dependency holds is missing,
      // wherever else it occurs.
      {"A,E->B from A", {{{"A", "E"}, {"B"}}}, {"A"}, {"A"}},
      {"A,E->B, C->E from C", {{{"A", "E"}, {"B"}}, {{"C"}, {"E"}}}, {"C"}, {"C", "E"}},
      {"A,E->B, C->E from A,C", {{{"A", "E"}, {"B"}}, {{"C"}, {"E"}}}, {"A", "C"}, {"A", "C", "E", "B"}},
      // ->A and a left side of only the empty name: each record counts for
      // itself, so only the first fires from an empty start.
      {"->A and (empty name)->A from nothing", {{{}, {"A"}}, {{""}, {"A"}}}, {}, {"A"}},
      {"(empty name)->A from nothing", {{{""}, {"A"}}}, {}, {}},
      {"(empty name)->A from the empty name", {{{""}, {"A"}}}, {""}, {"", "A"}},
      {"(empty name)->B and B->A from nothing", {{{""}, {"B"}}, {{"B"}, {"A"}}}, {}, {}},
      {"no name twice",
       {{{"A"}, {"B", "C"}}, {{}, {"C", "A"}}, {{"B"}, {"A", "D"}}, {{"C", "D"}, {"B", "D", "E"}}},
       {"A", "B"},
       {"A", "B", "C", "D", "E"}},
      {"a left side completed by two dependencies fires once",
       {{{"A"}, {"B"}}, {{"A"}, {"C"}}, {{"B", "C"}, {"D"}}},
       {"A"},
       {"A", "B", "C", "D"}},
      {"a cycle", {{{"A"}, {"B"}}, {{"B"}, {"A"}}}, {"A"}, {"A", "B"}},
      {"names outside any start", {{{"A"}, {"X"}}, {{"X"}, {"B"}}}, {"A"}, {"A", "X", "B"}},
      {"an empty right side", {{{"A"}, {}}, {{"A"}, {"B"}}}, {"A"}, {"A", "B"}},
      // The order: the dependencies complete from the start fire in list
      // order; each then adds its new right-side names in order, and every
      // name completes the dependencies waiting for it in list order.
      {"complete ones fire in list order", {{{"A"}, {"C"}}, {{}, {"D"}}, {{"A"}, {"B"}}}, {"A"}, {"A", "C", "D", "B"}},
      {"completed ones queue in the order of the added names",
       {{{"A"}, {"B", "C"}}, {{"C"}, {"D"}}, {{"B"}, {"E"}}},
       {"A"},
       {"A", "B", "C", "E", "D"}},
      {"one name completes several in list order",
       {{{"B"}, {"D"}}, {{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"A", "B"}, {"E"}}},
       {"A"},
       {"A", "B", "D", "C", "E"}},
      {"first in, first out",
       {{{"A"}, {"B"}}, {{"A"}, {"C"}}, {{"B"}, {"D"}}, {{"C"}, {"E"}}, {{"D"}, {"F"}}},
       {"A"},
       {"A", "B", "C", "D", "E", "F"}},
  };
  for (const closure_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table names;
    dependency_list dependencies;
    for (const named_dependency& record : c.dependencies) {
      dependencies.add(intern_all(names, record.left), intern_all(names, record.right));
    }
    const attribute_list start = intern_all(names, c.start);
    EXPECT_EQ(texts_of(attribute_closure(dependencies, start), names), c.expected);
  }
}

// A chain far longer than any table above: N0->N1->...->N2000, listed
// backwards so that each step waits for the one before.
TEST(attribute_closure, follows_a_long_chain) {
  constexpr name_id length = 2000;
  dependency_list dependencies;
  for (name_id i = length; i-- > 0;) dependencies.add(attribute_list{i}, attribute_list{i + 1});
  attribute_list expected;
  for (name_id i = 0; i <= length; ++i) expected.push_back(i);
  EXPECT_EQ(attribute_closure(dependencies, attribute_list{0}), expected);
  EXPECT_EQ(attribute_closure(dependencies, attribute_list{length}), attribute_list{length});
}

TEST(attribute_closure, name_bound_is_one_past_the_largest_id) {
  dependency_list dependencies;
  EXPECT_EQ(name_bound(dependencies), 0U);
  dependencies.add(attribute_list{3}, attribute_list{1});
  dependencies.add(attribute_list{}, attribute_list{7, 2});
  EXPECT_EQ(name_bound(dependencies), 8U);
}

// The watched closure against the definition: on random records (left
// sides of one name only, where a name is its stamp alone, of up to three,
// where records wait on names, and of up to fourteen, where a record waits
// on many names in turn), one state closes many random starts
// in turn, each under its own random choice of enabled records and with
// some names refused; a copy made between closures goes on as the
// original would. Every closure must hold exactly the closure of its start
// and C0 under the enabled records, with refused names never added.
TEST(watched_closure, matches_the_definition_on_random_records) {
  std::mt19937 random(20261221);
  const auto draw = [&random](std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t most_left = std::vector<std::size_t>{1, 3, 14}[static_cast<std::size_t>(trial % 3)];
    const std::size_t names = 1 + draw(most_left > 3 ? 24 : 16);
    dependency_list dependencies;
    const std::size_t records = draw(12);
    for (std::size_t r = 0; r < records; ++r) {
      attribute_list left(draw(most_left + 1));
      for (name_id& name : left) name = static_cast<name_id>(draw(names));
      // Few empty left sides, so that C0 is mostly empty but not always.
      if (left.empty() && draw(4) != 0) left.push_back(static_cast<name_id>(draw(names)));
      attribute_list right(draw(4));
      for (name_id& name : right) name = static_cast<name_id>(draw(names));
      dependencies.add(left, right);
    }
    const dependency_index index(dependencies, names);
    closure_state base(index);
    base.clear();
    for (std::size_t r = 0; r < dependencies.size(); ++r) {
      if (dependencies[r].left.empty()) base.queue(static_cast<std::uint32_t>(r));
    }
    base.run([](name_id) { return false; });
    base.keep_base_alone();
    const reference::name_mask c0 = reference::closure(dependencies, 0);
    for (std::size_t n = 0; n < names; ++n) {
      EXPECT_EQ(base.in_base(static_cast<name_id>(n)), (c0 >> n & 1U) != 0);
    }

    // Every other trial finds the records' rarest names in pieces, run
    // from the last to the first: the closures must be the same.
    const task_runner backwards = [](std::size_t count, const std::function<void(std::size_t)>& task) {
      for (std::size_t i = count; i-- > 0;) task(i);
    };
    std::vector<watched_closure> states{trial % 2 == 0 ? watched_closure(index, base)
                                                       : watched_closure(index, base, backwards, 1 + draw(5))};
    // What adding a name is charged with: each record is woken first at
    // one name of its left side, one outside C0 when it has one (a left
    // side within C0 may count at one of its names or at none), so the
    // counts add up to between those records and all of a left side, and
    // none counts a record whose left side lacks the name.
    std::size_t woken = 0;
    for (std::size_t n = 0; n < names; ++n) {
      std::size_t holding = 0;
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        const auto left = dependencies[r].left;
        holding += std::find(left.begin(), left.end(), static_cast<name_id>(n)) != left.end() ? 1U : 0U;
      }
      const std::size_t wakes = states.front().wakes_of(static_cast<name_id>(n));
      EXPECT_LE(wakes, holding) << "name " << n;
      woken += wakes;
    }
    std::size_t outside_c0 = 0;
    std::size_t with_left = 0;
    for (std::size_t r = 0; r < dependencies.size(); ++r) {
      const auto left = dependencies[r].left;
      with_left += left.empty() ? 0U : 1U;
      outside_c0 +=
          std::any_of(left.begin(), left.end(), [&c0](name_id name) { return (c0 >> name & 1U) == 0; }) ? 1U : 0U;
    }
    EXPECT_GE(woken, outside_c0);
    EXPECT_LE(woken, with_left);
    for (int closure = 0; closure < 8; ++closure) {
      SCOPED_TRACE(closure);
      if (draw(4) == 0) states.push_back(states.back());  // a copy goes on from here
      watched_closure& state = states.back();
      std::vector<std::uint8_t> enabled(dependencies.size());
      for (std::uint8_t& on : enabled) on = draw(3) == 0 ? 0 : 1;
      reference::name_mask refused = 0;
      for (std::size_t n = 0; n < names; ++n) refused |= draw(5) == 0 ? reference::name_mask{1} << n : 0;
      reference::name_mask start = 0;
      // Long left sides are complete only from large starts.
      const std::size_t in_start = most_left > 3 ? 2 : 1;
      for (std::size_t n = 0; n < names; ++n) start |= draw(3) < in_start ? reference::name_mask{1} << n : 0;

      state.clear();
      for (std::size_t n = 0; n < names; ++n) {
        if ((start >> n & 1U) != 0) {
          EXPECT_EQ(state.add(static_cast<name_id>(n), enabled), (c0 >> n & 1U) == 0);
        }
      }
      reference::name_mask added = 0;
      state.run([&](name_id name) { return (refused >> name & 1U) == 0; },
                [&](name_id name, std::uint32_t record) {
                  EXPECT_EQ(added >> name & 1U, 0U) << "added twice";
                  EXPECT_NE(enabled[record], 0) << "by a record not enabled";
                  added |= reference::name_mask{1} << name;
                  return false;
                },
                enabled);

      // The definition: the enabled records with the refused names taken
      // off their right sides, from the start and C0.
      dependency_list allowed;
      for (std::size_t r = 0; r < dependencies.size(); ++r) {
        if (enabled[r] == 0) continue;
        attribute_list right;
        for (const name_id name : dependencies[r].right) {
          if ((refused >> name & 1U) == 0) right.push_back(name);
        }
        allowed.add(attribute_list(dependencies[r].left.begin(), dependencies[r].left.end()), right);
      }
      const reference::name_mask expected = reference::closure(allowed, start | c0);
      EXPECT_EQ(start | c0 | added, expected);
      EXPECT_EQ(added & (start | c0), 0U);
      for (std::size_t n = 0; n < names; ++n) {
        EXPECT_EQ(state.is_present(static_cast<name_id>(n)), (expected >> n & 1U) != 0) << "name " << n;
      }
    }
  }
}

// On records enough to be cut into pieces (and left sides of one to three
// names, some in C0), a closure built in pieces on four threads adds the
// same names, in the same order, by the same records, as one built in
// order, closure after closure, and each holds the definition's closure.
TEST(watched_closure, built_in_pieces_closes_as_built_in_order) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  std::mt19937 random(777);
  const auto draw = [&random](std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  const std::size_t names = 30000;
  dependency_list dependencies;
  dependencies.add(attribute_list{}, attribute_list{0, 1});  // C0: names 0 and 1
  for (std::size_t r = 0; r < 120000; ++r) {
    attribute_list left;
    for (std::size_t k = 1 + draw(3); k > 0; --k) {
      const auto name = static_cast<name_id>(draw(4) == 0 ? draw(2) : draw(names));
      if (std::find(left.begin(), left.end(), name) == left.end()) left.push_back(name);
    }
    dependencies.add(left, attribute_list{static_cast<name_id>(draw(names))});
  }
  const dependency_index in_order(dependencies, names);
  const dependency_index in_pieces(dependencies, names, on_threads, 8);
  for (std::size_t n = 0; n < names; ++n) {
    const std::span<const std::uint32_t> a = in_order.started_by(static_cast<name_id>(n));
    const std::span<const std::uint32_t> b = in_pieces.started_by(static_cast<name_id>(n));
    ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "name " << n;
  }
  closure_state base(in_order);
  base.clear();
  base.queue(0);
  base.run([](name_id) { return false; });
  base.keep_base_alone();
  watched_closure one(in_order, base);
  watched_closure cut(in_pieces, base, on_threads, 8);
  std::vector<std::uint8_t> enabled(dependencies.size(), 1);
  for (int closure = 0; closure < 40; ++closure) {
    SCOPED_TRACE(closure);
    for (std::uint8_t& on : enabled) on = draw(8) == 0 ? 0 : 1;
    attribute_list start;
    for (std::size_t k = 1 + draw(400); k > 0; --k) start.push_back(static_cast<name_id>(2 + draw(names - 2)));
    std::vector<std::pair<name_id, std::uint32_t>> added[2];
    for (int which = 0; which < 2; ++which) {
      watched_closure& state = which == 0 ? one : cut;
      state.clear();
      for (const name_id name : start) static_cast<void>(state.add(name, enabled));
      state.run([](name_id) { return true; },
                [&](name_id name, std::uint32_t record) {
                  added[which].emplace_back(name, record);
                  return false;
                },
                enabled);
    }
    ASSERT_EQ(added[0], added[1]);
    dependency_list allowed;
    for (std::size_t r = 0; r < dependencies.size(); ++r) {
      if (enabled[r] != 0 || dependencies[r].left.empty()) {
        allowed.add(attribute_list(dependencies[r].left.begin(), dependencies[r].left.end()),
                    attribute_list(dependencies[r].right.begin(), dependencies[r].right.end()));
      }
    }
    // C0 is every closure's, whichever records are enabled.
    attribute_list from = start;
    for (std::size_t n = 0; n < names; ++n) {
      if (base.in_base(static_cast<name_id>(n))) from.push_back(static_cast<name_id>(n));
    }
    const attribute_list expected = attribute_closure(allowed, from);
    for (const name_id name : expected) EXPECT_TRUE(cut.is_present(name)) << "name " << name;
    std::size_t present = 0;
    for (std::size_t n = 0; n < names; ++n) present += cut.is_present(static_cast<name_id>(n)) ? 1U : 0U;
    EXPECT_EQ(present, expected.size());
  }
}

// The index built in pieces (large enough lists to be cut) against its
// definition, each name's entries ascending, on lists of every shape: short
// random lists, a name in every list besides them, most lists empty, and
// names that no list holds; the pieces in order, from the last to the
// first, and on four threads.
TEST(name_index, in_pieces_lists_each_names_entries_in_order) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  const task_runner backwards = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t i = count; i-- > 0;) task(i);
  };
  struct runner_case {
    const char* name;
    const task_runner* runner;
    std::size_t pieces;
    int sizes;
  };
  // Sizes that do not add up to the lists (one too many, or too few at the
  // first entry) must not place an entry out of its range.
  enum sizes { exact, one_more, one_less };
  const runner_case runners[] = {{"one piece", &in_order, 1, exact},
                                 {"in order", &in_order, 7, exact},
                                 {"backwards", &backwards, 5, exact},
                                 {"on four threads", &on_threads, 16, exact},
                                 {"sizes one more", &on_threads, 16, one_more},
                                 {"sizes one less", &backwards, 3, one_less}};
  struct shape_case {
    const char* name;
    std::size_t entries;
    std::size_t names;
    std::size_t longest;   // of a list's random names
    bool hub;              // name 0 in every list
    std::size_t empty_in;  // one list in this many has names, 1: all
  };
  const shape_case shapes[] = {
      {"short lists", 150000, 40000, 4, false, 1},
      {"a name in every list", 90000, 5000, 3, true, 1},
      {"mostly empty", 400000, 1000, 6, false, 5},
      {"names no list holds", 120000, 900000, 2, false, 1},
  };
  std::mt19937 random(4242);
  for (const shape_case& shape : shapes) {
    std::vector<attribute_list> lists(shape.entries);
    for (attribute_list& list : lists) {
      if (std::uniform_int_distribution<std::size_t>(0, shape.empty_in - 1)(random) != 0) continue;
      if (shape.hub) list.push_back(0);
      for (std::size_t k = std::uniform_int_distribution<std::size_t>(0, shape.longest)(random); k > 0; --k) {
        const auto name = static_cast<name_id>(std::uniform_int_distribution<std::size_t>(1, shape.names - 1)(random));
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
      }
    }
    std::vector<std::vector<std::uint32_t>> expected(shape.names);
    for (std::size_t e = 0; e < lists.size(); ++e) {
      for (const name_id name : lists[e]) expected[name].push_back(static_cast<std::uint32_t>(e));
    }
    const auto list_of = [&lists](std::size_t e) { return attribute_span(lists[e]); };
    for (const runner_case& run : runners) {
      const auto size_of = [&lists, &run](std::size_t e) -> std::size_t {
        if (e != 0 || run.sizes == exact) return lists[e].size();
        return run.sizes == one_more ? lists[e].size() + 1 : 0;
      };
      const name_index index(lists.size(), shape.names, list_of, size_of, *run.runner, run.pieces);
      ASSERT_EQ(index.name_count(), shape.names);
      for (std::size_t n = 0; n < shape.names; ++n) {
        const std::span<const std::uint32_t> got = index.of(static_cast<name_id>(n));
        ASSERT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), expected[n])
            << shape.name << ", " << run.name << ", name " << n;
        for (const std::uint32_t e : {0U, 1U, static_cast<std::uint32_t>(shape.entries - 1)}) {
          ASSERT_EQ(index.contains(static_cast<name_id>(n), e),
                    std::find(expected[n].begin(), expected[n].end(), e) != expected[n].end())
              << shape.name << ", " << run.name << ", name " << n << ", entry " << e;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fdp
