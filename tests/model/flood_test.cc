// SPDX-License-Identifier: MIT
// Inputs built to collide in a fixed hash (bench/flood_designs.h) against
// controls of the same layout: under a keyed hash their tables take about
// the same probes. Counted, not timed: the slots that finding every entry
// again reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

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

// The probes of the table the flood aims at: names or schemas.
std::size_t probes(flood kind, std::size_t size, hash_key key) {
  const read_result read = read_design(bench::generate_flood(kind, size, 7), key);
  EXPECT_EQ(read.status, read_status::complete);
  const bool names = kind == flood::name_flood || kind == flood::name_control;
  return names ? read.result.names.probe_count() : read.result.schemas.probe_count();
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
