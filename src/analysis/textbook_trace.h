// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_TEXTBOOK_TRACE_H
#define FDPRESERVE_ANALYSIS_TEXTBOOK_TRACE_H

// The procedure as students are taught to show it, done literally, for one
// dependency X->Y: result := X; then pass after pass over the schemas in
// input order, result := result ∪ ((result ∩ Ri)+ ∩ Ri), + the closure
// under all the dependencies, until the right side lies within the result
// or a pass adds nothing. No shortcut of the engine is taken, so the trace
// is the one a student writes down; it costs a closure per schema and pass,
// meant for the designs of a course, not for the large ones the verdict
// is fast on.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/closure.h"
#include "model/relational_model.h"

namespace fdp {

// One closing that added something.
struct trace_closing {
  std::uint32_t pass;     // 1 for the first pass
  std::uint32_t schema;   // index into the schema_list
  attribute_list held;    // result ∩ Ri, in the schema's order
  attribute_list closed;  // (result ∩ Ri)+ ∩ Ri, in the schema's order
  attribute_list adds;    // closed − result, in the schema's order
};

struct dependency_trace {
  std::vector<trace_closing> closings;  // only those that add a name
  std::uint32_t passes = 0;             // the passes made, the last one included
  bool reached = false;                 // whether the right side lies within the final result
};

// Traces the records of one design; holds pointers into the two lists,
// which must outlive it.
class trace_maker {
 public:
  trace_maker(const schema_list& schemas, const dependency_list& dependencies);

  // The trace of record `record`. A trivial record (Y within X) has none:
  // no pass, no closing, reached.
  [[nodiscard]] dependency_trace trace(std::size_t record);

 private:
  const schema_list* schemas_;
  const dependency_list* dependencies_;
  dependency_index index_;
  closure_state state_;
  std::vector<std::uint32_t> in_result_;  // stamped: the names of the result
  std::uint32_t stamp_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_TEXTBOOK_TRACE_H
