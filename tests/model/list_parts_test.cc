// SPDX-License-Identifier: MIT
// Schemas and records appended in parts that may be written at once (the
// block reading's merge) against the same appended one by one: on random
// lists cut into random parts, empty ones among them, written part by part
// in a random order and with their appends interleaved, every list reads
// back as appended in order, after the lists that were there before, and
// the lists find equal entries afterwards as they did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "model/dependency_list.h"
#include "model/schema_list.h"

namespace fdp {
namespace {

using names = std::vector<name_id>;

names random_list(std::mt19937& random, std::size_t longest) {
  const std::size_t size = std::uniform_int_distribution<std::size_t>(0, longest)(random);
  names all(600);
  for (std::size_t n = 0; n < all.size(); ++n) all[n] = static_cast<name_id>(n);
  std::shuffle(all.begin(), all.end(), random);
  return names(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
}

// Cuts `count` entries into parts of random sizes, empty ones too.
std::vector<std::size_t> random_cuts(std::mt19937& random, std::size_t count) {
  const std::size_t parts = std::uniform_int_distribution<std::size_t>(1, 9)(random);
  std::vector<std::size_t> cuts{0, count};
  for (std::size_t p = 1; p < parts; ++p) cuts.push_back(std::uniform_int_distribution<std::size_t>(0, count)(random));
  std::sort(cuts.begin(), cuts.end());
  return cuts;  // part p: [cuts[p], cuts[p + 1])
}

// Each part's entries and their names in all, as open_parts takes them.
struct part_sizes {
  std::vector<std::size_t> counts;
  std::vector<std::size_t> sizes;
  std::size_t all_names = 0;
};
template <typename NamesOf>
part_sizes sizes_of_parts(const std::vector<std::size_t>& cuts, NamesOf names_of) {
  part_sizes parts;
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    parts.counts.push_back(cuts[p + 1] - cuts[p]);
    parts.sizes.push_back(0);
    for (std::size_t e = cuts[p]; e < cuts[p + 1]; ++e) parts.sizes.back() += names_of(e);
    parts.all_names += parts.sizes.back();
  }
  return parts;
}

// Each part's entries, appended part by part in a random order of parts
// and of appends among them.
template <typename Append>
void write_interleaved(std::mt19937& random, const std::vector<std::size_t>& cuts, Append append) {
  std::vector<std::size_t> next(cuts.begin(), cuts.end() - 1);
  std::vector<std::size_t> open;
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    if (cuts[p] < cuts[p + 1]) open.push_back(p);
  }
  while (!open.empty()) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random);
    const std::size_t p = open[at];
    append(p, next[p]++);
    if (next[p] == cuts[p + 1]) open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

TEST(list_parts, schemas_written_in_parts_read_as_appended_in_order) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const hash_key key{};
    std::vector<names> before(std::uniform_int_distribution<std::size_t>(0, 5)(random));
    for (names& list : before) list = random_list(random, 6);
    std::vector<names> added(std::uniform_int_distribution<std::size_t>(0, 60)(random));
    for (names& list : added) list = random_list(random, trial % 3 == 0 ? 40 : 5);
    // Found unique elsewhere: the same set twice is left out.
    schema_list in_order(key);
    schema_list in_parts(key);
    std::vector<names> kept;
    for (const names& list : before) {
      if (in_order.add(list)) kept.push_back(list);
      (void)in_parts.add(list);
    }
    std::vector<names> fresh;
    for (const names& list : added) {
      if (!in_order.add(list)) continue;
      fresh.push_back(list);
    }
    in_order = schema_list(key);
    for (const names& list : kept) in_order.append_new(list);
    for (const names& list : fresh) in_order.append_new(list);
    const std::vector<std::size_t> cuts = random_cuts(random, fresh.size());
    const part_sizes sized = sizes_of_parts(cuts, [&](std::size_t s) { return fresh[s].size(); });
    ASSERT_TRUE(in_parts.fits(fresh.size(), sized.all_names));
    std::vector<schema_list::part> parts = in_parts.open_parts(sized.counts, sized.sizes);
    write_interleaved(random, cuts, [&](std::size_t p, std::size_t s) {
      parts[p].append(fresh[s]);
      parts[p].close_list();
    });
    ASSERT_EQ(in_parts.size(), in_order.size());
    for (std::size_t s = 0; s < in_order.size(); ++s) {
      ASSERT_EQ(names(in_parts[s].begin(), in_parts[s].end()), names(in_order[s].begin(), in_order[s].end()))
          << "schema " << s;
    }
    // The index is built again for the next add: the listed sets are found.
    for (const names& list : fresh) EXPECT_FALSE(in_parts.add(list));
    for (const names& list : kept) EXPECT_FALSE(in_parts.add(list));
  }
}

TEST(list_parts, records_written_in_parts_read_as_appended_in_order) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const hash_key key{};
    struct record {
      names left;
      names right;
    };
    // Left sides of every length up to past the byte's (long ones kept
    // apart, by record), empty ones and empty right sides among them.
    const auto random_record = [&] {
      const bool long_left = std::uniform_int_distribution<int>(0, 9)(random) == 0;
      return record{random_list(random, long_left ? 400 : 4), random_list(random, 3)};
    };
    std::vector<record> before(std::uniform_int_distribution<std::size_t>(0, 5)(random));
    for (record& r : before) r = random_record();
    std::vector<record> fresh(std::uniform_int_distribution<std::size_t>(0, 50)(random));
    for (record& r : fresh) r = random_record();
    dependency_list in_order(key);
    dependency_list in_parts(key);
    for (const record& r : before) {
      in_order.append_as_is(r.left, r.right);
      in_parts.append_as_is(r.left, r.right);
    }
    for (const record& r : fresh) in_order.append_as_is(r.left, r.right);
    const std::vector<std::size_t> cuts = random_cuts(random, fresh.size());
    const part_sizes sized =
        sizes_of_parts(cuts, [&](std::size_t r) { return fresh[r].left.size() + fresh[r].right.size(); });
    ASSERT_TRUE(in_parts.fits(fresh.size(), sized.all_names));
    std::vector<dependency_list::part> parts = in_parts.open_parts(sized.counts, sized.sizes);
    write_interleaved(random, cuts,
                      [&](std::size_t p, std::size_t r) { parts[p].append(fresh[r].left, fresh[r].right); });
    in_parts.close_parts(parts);
    ASSERT_EQ(in_parts.size(), in_order.size());
    for (std::size_t r = 0; r < in_order.size(); ++r) {
      const dependency_view got = in_parts[r];
      const dependency_view expected = in_order[r];
      ASSERT_EQ(names(got.left.begin(), got.left.end()), names(expected.left.begin(), expected.left.end()))
          << "record " << r;
      ASSERT_EQ(names(got.right.begin(), got.right.end()), names(expected.right.begin(), expected.right.end()))
          << "record " << r;
    }
    // Appended after the parts, a record of a long left side reads back too.
    const record last = record{random_list(random, 400), random_list(random, 2)};
    in_parts.append_as_is(last.left, last.right);
    in_order.append_as_is(last.left, last.right);
    const dependency_view got = in_parts[in_parts.size() - 1];
    EXPECT_EQ(names(got.left.begin(), got.left.end()), last.left);
    EXPECT_EQ(names(got.right.begin(), got.right.end()), last.right);
  }
}

}  // namespace
}  // namespace fdp
