// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_BENCH_FLOOD_DESIGNS_H
#define FDPRESERVE_BENCH_FLOOD_DESIGNS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fdp::bench {

// Inputs made to flood a hash table with a fixed hash, each beside a
// control of the same layout whose names or schemas are drawn without the
// filter. A table hashed with a per-run key must take about as long on the
// flood as on its control. Every design is preserving.
enum class flood {
  // `size` distinct 8-byte names (letters and digits) whose
  // std::hash<std::string_view> values share bits 10 to 21, found by a
  // seeded search: the name table of a fixed hash placed them in a window of
  // 1,024 slots. Schemas of two consecutive names, x->y for each schema.
  name_flood,
  // The same layout with 8-byte names drawn without the filter.
  name_control,
  // `size` two-name schemas over names n0, n1, ... (`size` of them, more
  // for a small `size`), first listed together in one schema so that their
  // ids are their numbers, each pair chosen so that the unkeyed set hash
  // (the sum of the splitmix64 finalisers of the ids, then the finaliser of
  // sum ^ size) has the same bits 10 to 21; x->y for each pair schema.
  schema_flood,
  // The same layout with the pairs drawn without the filter.
  schema_control,
};

[[nodiscard]] std::optional<flood> flood_named(std::string_view name);

// The input file of the design; the same arguments give the same bytes on
// every run.
[[nodiscard]] std::string generate_flood(flood kind, std::size_t size, std::uint64_t seed);

}  // namespace fdp::bench

#endif  // FDPRESERVE_BENCH_FLOOD_DESIGNS_H
