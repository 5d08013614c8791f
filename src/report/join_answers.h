// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_JOIN_ANSWERS_H
#define FDPRESERVE_REPORT_JOIN_ANSWERS_H

// The two questions asked beside the verdict, answered for one design:
// whether the join of its schemas is lossless (the chase, and for two
// schemas the rule in words), and which schemas to add so that every
// dependency is preserved. Each front end words or encodes them
// (join_text.h, join_report.h).

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/lossless_join.h"
#include "analysis/schema_repair.h"
#include "model/design.h"

namespace fdp {

struct join_questions {
  bool lossless = false;
  bool repair = false;
};

struct join_answers {
  std::optional<lossless_answer> lossless;
  std::optional<two_schema_rule> rule;  // when asked and the design has two schemas
  std::optional<repair_answer> repair;
};

[[nodiscard]] join_answers answer_join_questions(const design& read, join_questions asked);

// The fresh values of a tableau as symbols that equal no name of the
// design: underscores, one more than any name begins with, then the
// value's number.
class fresh_symbols {
 public:
  explicit fresh_symbols(const name_table& names);
  [[nodiscard]] std::string symbol(std::uint32_t number) const { return prefix_ + std::to_string(number); }

 private:
  std::string prefix_;
};

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_JOIN_ANSWERS_H
