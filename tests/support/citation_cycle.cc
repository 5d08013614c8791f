// SPDX-License-Identifier: MIT
#include "support/citation_cycle.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fdp::reference {

// Walks the citations depth first with an explicit stack and reports the first one that leads back
// to a record still on the path; records already done are not walked again, so shared citations
// cost nothing extra.
std::string citation_cycle(const std::vector<dependency_answer>& answers) {
  // 0 unseen, 1 on the walk's path, 2 done.
  std::vector<int> state(answers.size(), 0);
  std::vector<std::pair<std::size_t, std::size_t>> path;  // record, next step
  for (std::size_t start = 0; start < answers.size(); ++start) {
    if (state[start] != 0) continue;
    state[start] = 1;
    path.emplace_back(start, 0);
    while (!path.empty()) {
      auto& [record, next] = path.back();
      if (next == answers[record].steps.size()) {
        state[record] = 2;
        path.pop_back();
        continue;
      }
      // The position is advanced before any push, so the walk later resumes at the following step.
      // The push below may move the stack's storage and leave `record` and `next` dangling; `step`
      // refers into `answers` and stays valid.
      const derivation_step& step = answers[record].steps[next++];
      if (!step.cites() || step.cited >= answers.size()) continue;
      if (state[step.cited] == 1) {
        return "record " + std::to_string(record) + " cites " + std::to_string(step.cited) + ", on a cycle";
      }
      if (state[step.cited] == 0) {
        state[step.cited] = 1;
        path.emplace_back(step.cited, 0);
      }
    }
  }
  return "";
}

}  // namespace fdp::reference
