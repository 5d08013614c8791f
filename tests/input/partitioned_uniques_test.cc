// SPDX-License-Identifier: MIT
// The kinds partitioned_uniques finds against the definition: two entries
// are of one kind exactly when they are equal, the first of each kind in
// input order (parts in order, entries in order, over all calls) is marked
// first, and a partition numbers its kinds in that order. The entries are
// random values, some of which share their hash or their word without
// being equal, in parts of random sizes (empty ones too), given in one
// call or in several, one task after another and on threads; each entry is
// hashed once, and each value is found again by its hash and word.
#include "input/partitioned_uniques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "input/task_runner.h"
#include "io/task_threads.h"

namespace fdp {
namespace {

using entry = partitioned_uniques::entry;
using known = partitioned_uniques::known;

// A value's hash: values `hash_period` apart share it, so that equal
// hashes of unequal entries reach `same`.
std::uint64_t hash_of_value(std::uint32_t value, std::uint32_t hash_period) {
  std::uint64_t x = value % hash_period + 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31U);
}

struct uniques_case {
  std::size_t parts;
  std::size_t most_entries;  // a part's entries: 0 to this
  std::uint32_t values;      // entries are values below this
  std::uint32_t hash_period;
  std::size_t calls;  // the parts are given in this many calls
};

class block_reading_kinds_test : public ::testing::TestWithParam<uniques_case> {};

TEST_P(block_reading_kinds_test, kinds_are_the_classes_of_equal_entries_in_input_order) {
  const uniques_case c = GetParam();
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  std::mt19937_64 random(c.parts * 7919 + c.most_entries * 31 + c.values + c.calls);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<std::uint32_t>> parts(c.parts);
    for (auto& part : parts) {
      part.resize(random() % (c.most_entries + 1));
      for (auto& value : part) value = static_cast<std::uint32_t>(random() % c.values);
    }
    const auto value_of = [&](entry e) { return parts[e.part][e.index]; };
    // Counted: each entry is hashed once, however often its table grows.
    std::atomic<std::size_t> hashed{0};
    const auto hash_of = [&](entry e) {
      hashed.fetch_add(1, std::memory_order_relaxed);
      return hash_of_value(value_of(e), c.hash_period);
    };
    const auto word_of = [&](entry e) { return std::uint64_t{value_of(e) % 5}; };
    const auto same = [&](const known& a, const known& b) { return value_of(a.at) == value_of(b.at); };
    const task_runner& run = round % 2 == 0 ? in_order : on_threads;

    partitioned_uniques uniques;
    std::vector<std::size_t> sizes(c.parts);
    for (std::size_t k = 0; k < c.parts; ++k) sizes[k] = parts[k].size();
    std::size_t entries = 0;
    for (const std::size_t size : sizes) entries += size;
    // The parts in `calls` runs of about equal length, in order.
    for (std::size_t call = 0, from = 0; call < c.calls; ++call) {
      const std::size_t to = c.parts * (call + 1) / c.calls;
      uniques.find(std::span<const std::size_t>(sizes).subspan(from, to - from), hash_of, word_of, same, run);
      from = to;
    }

    // The definition, in input order: a value's first entry, and each
    // partition's kinds numbered as their values first appear.
    std::map<std::uint32_t, std::pair<std::size_t, std::uint32_t>> kind_of_value;  // value: partition, kind
    std::vector<std::uint32_t> kinds_so_far(partitioned_uniques::partitions, 0);
    for (std::size_t k = 0; k < c.parts; ++k) {
      for (std::size_t i = 0; i < parts[k].size(); ++i) {
        const std::uint32_t value = parts[k][i];
        const std::size_t p = partitioned_uniques::partition_of(hash_of_value(value, c.hash_period));
        const std::uint32_t kind = uniques.kind(k, i);
        ASSERT_EQ(uniques.partition(k, i), p);
        const auto found = kind_of_value.find(value);
        const bool first = found == kind_of_value.end();
        ASSERT_EQ(partitioned_uniques::is_first(kind), first) << "part " << k << " entry " << i;
        if (first) {
          ASSERT_EQ(partitioned_uniques::number(kind), kinds_so_far[p]) << "part " << k << " entry " << i;
          kind_of_value.emplace(value, std::make_pair(p, kinds_so_far[p]++));
        } else {
          ASSERT_EQ(partitioned_uniques::number(kind), found->second.second) << "part " << k << " entry " << i;
        }
      }
    }
    for (std::size_t p = 0; p < partitioned_uniques::partitions; ++p) ASSERT_EQ(uniques.kinds_in(p), kinds_so_far[p]);
    ASSERT_EQ(hashed.load(), entries);

    // Every value found by its hash and word to its kind, the others to none.
    for (std::uint32_t value = 0; value < std::min<std::uint32_t>(c.values, 2000); ++value) {
      const std::uint64_t hash = hash_of_value(value, c.hash_period);
      const std::uint32_t kind = uniques.find_kind(hash, std::uint64_t{value % 5},
                                                   [&](const known& first) { return value_of(first.at) == value; });
      const auto found = kind_of_value.find(value);
      ASSERT_EQ(kind, found == kind_of_value.end() ? no_entry : found->second.second) << "value " << value;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cases, block_reading_kinds_test,
                         ::testing::Values(uniques_case{1, 50, 20, 20, 1},             // one part, many repeats
                                           uniques_case{8, 300, 400, 400, 1},          // names shared by parts
                                           uniques_case{8, 300, 400, 37, 1},           // hashes shared by unequal ones
                                           uniques_case{16, 40, 100000, 100000, 1},    // nearly all distinct
                                           uniques_case{12, 200, 300, 300, 3},         // later calls meet earlier kinds
                                           uniques_case{30, 3, 10, 10, 5},             // small and empty parts
                                           uniques_case{6, 20000, 50000, 50000, 2}));  // tables that grow

}  // namespace
}  // namespace fdp
