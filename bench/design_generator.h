// SPDX-License-Identifier: MIT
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
  // The adversarial families: each defeats a shortcut of a plain iterative
  // test. Each has a "-not" variant that appends a schema (v, e), the
  // dependency e->v and, last, a test X->v from the family's usual start:
  // e is determined by nothing, so v is never reached and only that last
  // dependency is lost, after z has grown as in the family's own tests.
  //
  // A hub h in every schema (h, x_i), x_i->h and h->x_i for i = 1..N, and
  // the tests x_i->x_N: each gains h, which is in every schema.
  star,
  star_not,
  // N dependencies of 1 or 2 names a side over N/8 names, each with a
  // schema of its own names (schemas merged in pairs), and N/2 tests X->w
  // with w among the last names the closure of X reaches.
  dense,
  dense_not,
  // Schemas (a_i, a_i+1, b_i) for i < N, listed last to first, a_i->a_i+1,
  // and the tests a_j->a_N for every j: nothing determines b_i, so no
  // closing ever covers its schema.
  blocked,
  blocked_not,
  // Four wide schemas (c_0..c_N, p_k), c_i,p_(i mod 4)->c_i+1, and one test
  // p_0..p_3,c_0->c_N: each closing adds one name, the schemas taking
  // turns, more of them than a few kept closures.
  turns,
  turns_not,
  // The same with a test p_0..p_3,c_j->c_N for every j.
  turns_all,
  turns_all_not,
  // Schemas (a_i, a_i+1, a_i+2) for i < N, a_i->a_i+2, and one test a_0->a_M
  // (M the last even name): odd names are never reached from even ones, so
  // no closing covers its schema. Its "-not" variant tests a_0 -> the last
  // odd name instead.
  skip,
  skip_not,
  // The chain a_i->a_i+1 in schemas (a_i, a_i+1) and the tests a_j->a_N for
  // every j.
  fanin,
  fanin_not,
  // Schemas S_k = {a_0..a_k} for every k, shuffled, and (a_N, t); the chain
  // a_0->a_1->..->a_N->t; tests a_j->t for every j. N^2/2 names in schemas.
  nested,
  nested_not,
  // The memory shapes: lines of 5 to 10 bytes, every name new, the names 4
  // bytes long. `pairs-not`: no schema and N dependencies A,B of two new
  // names each; not preserving (the first one is lost on its face).
  // `singles`: N one-name schemas and the dependencies of the same names
  // alone (A reads as ->A); preserving, every dependency embedded.
  pairs_not,
  singles,
  // For the chase of a lossless join: the chain a_0..a_N of two-name
  // schemas and links a_i->a_i+1, then the textbook's turn (a_0,D), (a_0,C),
  // (B,C,D) with a_0->B, B->C, C,D->B. The row of a_0,D takes the chain
  // from the links' rows, C and B only through a B it first shares with the
  // row of a_0,C: lossless, in N + 3 steps. Not preserving: a_0->B is lost.
  chain_turn,
  // Names c_0..c_N-1 on one cycle: schemas (c_i, c_i+1) with c_i->c_i+1 and
  // c_i+1->c_i (indices mod N); "blocked" schemas (c_i, c_i+1, d_i) whose
  // d_i is determined (e_i->d_i in (e_i, d_i)) but never reached, since
  // nothing determines e_i; every eighth position p a schema
  // (c_p, c_p+1, t_p) with c_p,c_p+2->t_p; and from every other position
  // a test of 32 cycle names on the left and a t on the right. Every
  // closing of a blocked schema from its cycle names determines the whole
  // cycle and never covers it.
  ring,
  ring_not,
  // A hub h in every schema and nearly every left side: schemas
  // (h, a_i, a_i+1) and (h, a_i+1, b_i), h,b_i->a_i+1, a_i+1->b_i,
  // h,a_i->b_i (embedded nowhere, yet preserved), and the tests h,a_j->a_N.
  hub_chain,
  hub_chain_not,
  // A hub with pairs: schemas (h, x_i) and (x_i, y_i), x_i->h, h->x_i and
  // h->y_i; each h->y_i needs a closing of (x_i, y_i), and z from h gains
  // every x_i first.
  hub_pairs,
  hub_pairs_not,
  // The same pairs with the tests h,w_i->y_i first, each w_i a schema of
  // its own that nothing determines: no left side lies within the hub's
  // component, and each z gains every x_i before its closing of (x_i, y_i).
  hub_pairs_left,
  hub_pairs_left_not,
  // The chain a_i->a_i+1 in schemas (a_i, a_i+1), and for every hundredth
  // i also a_i->a_j with j = i + N/4 (at most N), embedded nowhere.
  far_links,
  far_links_not,
  // N tests t_j->u, each reaching through shortcuts alone one name more
  // than the engine once kept waiting (4,096) before it queued their
  // schemas: t_j->s in (t_j, s), s->q_k in (s, q_k) for k = 1..K, and
  // q_K->u in (q_K, u), K = 4,094, so that t_j, s, the q and u are 4,097
  // names. cap_control: one q fewer, exactly the old cap.
  cap,
  cap_not,
  cap_control,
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
