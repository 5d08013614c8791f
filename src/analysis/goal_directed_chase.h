// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_GOAL_DIRECTED_CHASE_H
#define FDPRESERVE_ANALYSIS_GOAL_DIRECTED_CHASE_H

#include <cstdint>
#include <vector>

#include "analysis/chase_step.h"
#include "model/relational_model.h"

namespace fdp {

// What the chase can be told without running it over the whole tableau.
//
// Only a row whose schema's closure holds the union of the schemas can
// become distinguished in every column of it. The chase keeps, for every
// two rows s and t and every column A: if s and t hold the same value in A,
// A lies in the closure of both schemas, and if s holds A's distinguished
// value, A lies in the closure of s's schema. Both hold at the start (rows
// share only distinguished values, each in its own schema's columns), and
// a step that applies X->Y to rows s and t that agree on X finds X in both
// closures, so Y too, and it merges two values of a column of Y: every row
// holding either of them held it together with s or t, or is s or t, so the
// column lies in its closure too. So a row that ends distinguished in the
// whole union has the union within its schema's closure. A name of the
// union on no right side is in no closure but its own schemas', so a
// candidate's schema must hold every such name: most rows are ruled out
// by that count alone.
//
// For each candidate, those with the most names first (ties in row order),
// the chase restricted to that row's needs is tried first: the row gains a
// column A through a dependency X->A whose X it holds already and another
// row t whose own schema holds X and A (t is distinguished there from the
// start, so the two rows agree on X and the step equates A in the
// candidate's row with t's distinguished value). Where no schema holds X
// and A, a helper row t may serve once it has gained the columns of X and
// A its schema lacks, each by one step of the same kind made for t (a
// dependency whose left side t's schema holds, with a row whose schema
// holds that left side and the column): those steps come first. A hub in
// every schema (h, a_i, a_i+1) next to (h, a_i+1, b_i) is served so: the
// row of (h, a_i, a_i+1) gains b_i from (h, a_i+1, b_i), then serves
// h,a_i->b_i.
//
// When the candidate reaches the whole union the steps are the answer, and
// none can be left out. Each step makes one cell distinguished that no
// other step touches: the candidate's steps each a different column of
// the union, which it must end distinguished in, and the helpers' steps
// each a cell of a helper, kept only when a later step reads it (on the
// left side, where the two rows must then agree, or as the value the
// candidate takes). Left out, that cell keeps a fresh value of its own,
// and the step that reads it no longer agrees or no longer makes the
// candidate distinguished. Each step's left side is held, in both rows,
// by their schemas and the steps before it.
//
// The first candidate this cannot complete leaves the answer undecided:
// chase_lossless then chases the rows that hold a column it still lacks,
// beside the candidate as these steps left it, and the whole tableau only
// when that does not settle it. The cost is a closure per row that holds
// every name on no right side, up to that candidate, and the helpers'
// search, which stops (undecided) beyond 16 times the input's size.
struct goal_outcome {
  enum class verdict {
    lossy,      // no schema's closure holds the union
    lossless,   // `row` becomes distinguished everywhere by `steps`
    undecided,  // a closure holds the union, but the restricted chase did not reach it
  };
  verdict answer = verdict::undecided;
  // lossless: as said; undecided: the candidate the restricted chase could
  // not complete, and the steps it made (they replay in order, each one
  // making a cell distinguished that a later one reads or the candidate
  // keeps).
  std::uint32_t row = 0;
  std::vector<chase_step> steps;
};

[[nodiscard]] goal_outcome chase_toward_goal(const schema_list& schemas, const dependency_list& dependencies);

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_GOAL_DIRECTED_CHASE_H
