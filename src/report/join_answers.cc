// SPDX-License-Identifier: MIT
#include "report/join_answers.h"

#include <algorithm>
#include <cstddef>

namespace fdp {

// Runs only the analyses that were asked for, leaving the other answers empty, and builds a prefix
// that keeps fresh symbols apart from the design's names.
join_answers answer_join_questions(const design& read, join_questions asked) {
  join_answers answers;
  if (asked.lossless) {
    answers.lossless = chase_lossless(read.schemas, read.dependencies);
    if (read.schemas.size() == 2) answers.rule = two_schema_test(read.schemas, read.dependencies);
  }
  if (asked.repair) answers.repair = propose_repair(read.schemas, read.dependencies);
  return answers;
}

fresh_symbols::fresh_symbols(const name_table& names) {
  std::size_t longest = 0;
  for (name_id id = 0; id < names.size(); ++id) {
    const std::string_view text = names.text(id);
    // A name of underscores alone finds npos, so its size counts instead: names A and __ give 2,
    // hence the prefix ___.
    const std::size_t run = std::min(text.find_first_not_of('_'), text.size());
    longest = std::max(longest, run);
  }
  prefix_.assign(longest + 1, '_');
}

}  // namespace fdp
