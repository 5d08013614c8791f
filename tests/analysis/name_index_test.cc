// SPDX-License-Identifier: MIT
// The index of entries by name against its definition: on random lists,
// each name's entries are exactly the lists that hold it, ascending, and
// contains() says so for every pair; built in pieces, in order and on
// threads, the index is the one built at once. The count of the names
// that records hold, in pieces, against the set of their names.
#include "analysis/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "analysis/relevant_names.h"
#include "input/task_runner.h"
#include "io/task_threads.h"

namespace fdp {
namespace {

using lists = std::vector<std::vector<name_id>>;

// Every name's entries, ascending, and every pair asked of contains().
void expect_defined(const name_index& index, const lists& entries, std::size_t name_count) {
  ASSERT_EQ(index.name_count(), name_count);
  std::vector<std::vector<std::uint32_t>> holding(name_count);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    for (const name_id name : entries[e]) holding[name].push_back(static_cast<std::uint32_t>(e));
  }
  for (std::size_t n = 0; n < name_count; ++n) {
    const auto name = static_cast<name_id>(n);
    const std::span<const std::uint32_t> of = index.of(name);
    ASSERT_EQ(std::vector<std::uint32_t>(of.begin(), of.end()), holding[n]) << "name " << n;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const bool held = std::binary_search(holding[n].begin(), holding[n].end(), static_cast<std::uint32_t>(e));
      ASSERT_EQ(index.contains(name, static_cast<std::uint32_t>(e)), held) << "name " << n << ", entry " << e;
    }
  }
}

TEST(name_index, built_at_once_and_in_pieces_holds_each_names_entries_in_order) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    // No names or no entries at all, a few names in many lists (ranges
    // past short_range), many names in few, and lists holding no name.
    const std::size_t name_count = std::uniform_int_distribution<std::size_t>(0, trial % 4 == 0 ? 3 : 120)(random);
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, trial % 5 == 0 ? 2 : 90)(random);
    const std::size_t longest = std::min<std::size_t>(name_count, trial % 3 == 0 ? 40 : 6);
    lists entries(count);
    for (std::vector<name_id>& list : entries) {
      const std::size_t size = std::uniform_int_distribution<std::size_t>(0, longest)(random);
      std::vector<name_id> all(name_count);
      for (std::size_t n = 0; n < name_count; ++n) all[n] = static_cast<name_id>(n);
      std::shuffle(all.begin(), all.end(), random);
      list.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
    }
    const auto list_of = [&entries](std::size_t e) { return attribute_span(entries[e]); };
    expect_defined(name_index(count, name_count, list_of), entries, name_count);
    // One piece, fewer pieces than names, more pieces than entries or names.
    for (const std::size_t pieces : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, count + 5}) {
      SCOPED_TRACE(pieces);
      expect_defined(name_index(count, name_count, list_of, in_order, pieces), entries, name_count);
      expect_defined(name_index(count, name_count, list_of, on_threads, pieces), entries, name_count);
    }
  }
}

TEST(names_held, counts_the_names_some_record_holds) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  std::mt19937 random(20261223);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    // Bounds around the bit sets' words, names up to the bound's edge,
    // records of empty sides, and none at all.
    const std::size_t bound = std::uniform_int_distribution<std::size_t>(0, trial % 2 == 0 ? 70 : 300)(random);
    const std::size_t count = bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, 40)(random);
    dependency_list records(hash_key{});
    std::set<name_id> held;
    for (std::size_t r = 0; r < count; ++r) {
      const auto side = [&] {
        std::set<name_id> names;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3)(random);
        for (std::size_t i = 0; i < size; ++i) {
          names.insert(static_cast<name_id>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random)));
        }
        held.insert(names.begin(), names.end());
        return std::vector<name_id>(names.begin(), names.end());
      };
      const std::vector<name_id> left = side();
      const std::vector<name_id> right = side();
      records.append_as_is(left, right);
    }
    for (const std::size_t pieces : {std::size_t{1}, std::size_t{2}, std::size_t{5}, count + 3}) {
      SCOPED_TRACE(pieces);
      EXPECT_EQ(names_held(records, bound, in_order, pieces), held.size());
      EXPECT_EQ(names_held(records, bound, on_threads, pieces), held.size());
    }
  }
}

}  // namespace
}  // namespace fdp
