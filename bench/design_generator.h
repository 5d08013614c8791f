#ifndef FDPRESERVE_BENCH_DESIGN_GENERATOR_H
#define FDPRESERVE_BENCH_DESIGN_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fdp::bench {

// The families of generated designs. Each has a verdict known by
// construction, so a benchmark run also checks the answer.
enum class family {
  // A synthesis-style design: `size` dependencies, each with a schema of
  // its own names, the schemas shuffled. Preserving: every dependency is
  // embedded in a schema.
  embedded,
  // Names a0..aN (N = `size`), the schemas (a_i, a_i+1) listed from the
  // last to the first, the dependencies a_i->a_i+1 and last a0->aN.
  // Preserving; a pass-by-pass test needs about N passes for a0->aN.
  chain,
  // The chain without the link k = N/2: both the schema (a_k, a_k+1) and
  // the dependency a_k->a_k+1 are left out, so that every dependency but
  // the last, a0->aN, is embedded and only the last one fails. Not
  // preserving.
  broken,
  // `size` names in 10 schemas of size/10 names each (lines of many
  // kilobytes), neighbouring schemas sharing a few link names, and size/5
  // dependencies of 1 to 4 names a side: most embedded in one schema, the
  // others X->W with X in one schema and W in the next, each following from
  // X->Y,l in the first and l->W in the second (l a link name). Preserving.
  wide,
  // `size` random dependencies over about `size` names: three quarters of
  // them with a schema of their own names (schemas merged in random
  // pairs), the rest X->W with W drawn from the closure of X under the
  // first ones, so they hold but are embedded nowhere. Preserving.
  random,
  // Two schemas (a, u0..uN) and (b, u0..uN), N = `size`, with a = u(N+1)
  // and b = u(N+2); the dependencies u_i,a->u_i+1 for even i and u_i,b->u_i+1
  // for odd i, and last a,b,u0->uN. Preserving; for the last dependency
  // each closure within one schema adds a single name, so the two schemas
  // are closed again and again, N times, with z growing in both.
  zigzag,
};

[[nodiscard]] std::optional<family> family_named(std::string_view name);
[[nodiscard]] std::string_view family_name(family kind);

// Whether a design of this family preserves its dependencies.
[[nodiscard]] bool expected_verdict(family kind);

// The input file of the design: schemas, an empty line, dependencies, an
// empty line. The same arguments give the same bytes on every run.
[[nodiscard]] std::string generate_design(family kind, std::size_t size, std::uint64_t seed);

}  // namespace fdp::bench

#endif  // FDPRESERVE_BENCH_DESIGN_GENERATOR_H
