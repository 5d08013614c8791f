// SPDX-License-Identifier: MIT
// Inputs built to collide in a fixed hash (bench/flood_designs.h) against
// controls of the same layout: under a keyed hash their tables take about
// the same probes. Counted, not timed: the slots that finding every entry
// again reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "flood_designs.h"
#include "input/design_reader.h"

namespace fdp {
namespace {

using bench::flood;

struct flood_case {
  const char* what;
  flood attack;
  flood control;
  std::size_t size;
};

// The probes of the table the flood aims at: names or schemas. The lines
// up to the first empty one, the schemas, are read as the command reads
// them; the reader frees the schemas' table at that empty line.
std::size_t probes(flood kind, std::size_t size, hash_key key) {
  const std::string text = bench::generate_flood(kind, size, 7);
  design_reader reader(key);
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find('\n', begin);
    if (end == std::string::npos || end == begin) break;
    EXPECT_EQ(reader.feed(std::string_view(text).substr(begin, end - begin)), read_status::more);
    begin = end + 1;
  }
  const bool names = kind == flood::name_flood || kind == flood::name_control;
  return names ? reader.current().names.probe_count() : reader.current().schemas.probe_count();
}

TEST(hash_flood, costs_what_its_control_costs) {
  const flood_case cases[] = {
      {"names sharing bits 10 to 21 of std::hash", flood::name_flood, flood::name_control, 2048},
      {"schemas sharing bits of the unkeyed set hash", flood::schema_flood, flood::schema_control, 4096},
  };
  // Keys as the command draws them, and the fixed one of the page.
  const hash_key keys[] = {{}, {0x0123456789abcdefULL, 0xfedcba9876543210ULL}, {0x9e3779b97f4a7c15ULL, 42}};
  for (const flood_case& c : cases) {
    for (const hash_key key : keys) {
      SCOPED_TRACE(std::string(c.what) + ", key " + std::to_string(key.k0));
      const std::size_t attack = probes(c.attack, c.size, key);
      const std::size_t control = probes(c.control, c.size, key);
      EXPECT_GE(attack, c.size);  // every entry costs a probe at least
      EXPECT_LE(attack, 2 * control);
    }
  }
}

}  // namespace
}  // namespace fdp
