// SPDX-License-Identifier: MIT
// fdpreserve-explain's path on arbitrary bytes, in memory: the reader, the
// warnings, every dependency's explanation and the JSON report.
//
// Checked: nothing crashes; the warnings stand on lines of the file, in
// order; each record's answer is the same whether asked one at a time or
// all at once; some answer is "lost" exactly when fdpreserve's test says
// not preserving; the report dumps to valid JSON that parses back to
// itself, with the verdict of the answers, and written in pieces gives the
// same bytes; and, when the names are few
// enough for masks, every derived step and every lost set is replayed
// against the textbook closure (tests/support): a citation's record
// preserved by the definition, its left side within z, its adds within its
// right side; and the citations form no cycle.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "input/design_reader.h"
#include "input/warnings.h"
#include "report/design_report.h"
#include "support/citation_cycle.h"
#include "support/reference.h"

namespace {

[[noreturn]] void fail(const char* what) {
  static_cast<void>(std::fprintf(stderr, "explain_fuzzer: %s\n", what));
  std::abort();
}

void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

std::size_t line_count(std::string_view bytes) {
  std::size_t lines = 0;
  for (const char byte : bytes) lines += byte == '\n' ? 1 : 0;
  return lines + 1;
}

bool subset(fdp::reference::name_mask a, fdp::reference::name_mask b) { return (a & ~b) == 0; }

// The answers replayed on masks: only for designs of fewer than 64 names.
void replay(const fdp::design& design, const std::vector<fdp::dependency_answer>& answers) {
  using fdp::reference::closure;
  using fdp::reference::mask_of;
  using fdp::reference::reached_by_passes;
  for (std::size_t r = 0; r < answers.size(); ++r) {
    const fdp::dependency_view record = design.dependencies[r];
    const fdp::dependency_answer& answer = answers[r];
    const auto left = mask_of(record.left);
    const auto right = mask_of(record.right);
    if (answer.status == fdp::dependency_status::derived) {
      auto z = left;
      for (const fdp::derivation_step& step : answer.steps) {
        check((mask_of(step.adds) & z) == 0, "a derived step adds a name z holds");
        if (step.cites()) {
          check(step.cited < design.dependencies.size(), "a step cites no record");
          const fdp::dependency_view cited = design.dependencies[step.cited];
          check(
              subset(mask_of(cited.right), reached_by_passes(design.schemas, design.dependencies, mask_of(cited.left))),
              "a step cites a lost record");
          check(subset(mask_of(cited.left), z), "a step cites a record whose left side z does not hold");
          check(subset(mask_of(step.adds), mask_of(cited.right)), "a citation adds a name outside its right side");
        } else {
          const auto schema = mask_of(design.schemas[step.schema]);
          check(subset(mask_of(step.adds), closure(design.dependencies, z & schema) & schema),
                "a derived step adds a name outside closure(z ∩ R) ∩ R");
        }
        z |= mask_of(step.adds);
      }
      check(subset(right, z), "the derived steps miss the right side");
    } else if (answer.status == fdp::dependency_status::lost) {
      const auto reached = mask_of(answer.reached);
      check(subset(left, reached), "reached lacks the left side");
      check(!subset(right, reached), "a lost dependency reaches its right side");
      for (std::size_t s = 0; s < design.schemas.size(); ++s) {
        const auto schema = mask_of(design.schemas[s]);
        check(subset(closure(design.dependencies, reached & schema) & schema, reached), "reached is not closed");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fdp::read_result read = fdp::read_design(bytes);
  if (read.status == fdp::read_status::too_large) return 0;
  const fdp::design& design = read.result;

  const std::vector<fdp::input_warning> warnings = fdp::find_warnings(bytes, read);
  const std::size_t lines = line_count(bytes);
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    check(warnings[i].line >= 1 && warnings[i].line <= lines, "a warning outside the file's lines");
    check(i == 0 || warnings[i - 1].line <= warnings[i].line, "warnings out of line order");
  }

  const std::vector<fdp::dependency_answer> answers = fdp::explain_dependencies(design.schemas, design.dependencies);
  check(answers.size() == design.dependencies.size(), "not one answer per record");
  bool any_lost = false;
  {
    fdp::dependency_explainer explainer(design.schemas, design.dependencies);
    for (std::size_t r = 0; r < answers.size(); ++r) {
      const fdp::dependency_answer one = explainer.explain(r);
      check(one.status == answers[r].status, "one at a time and all at once disagree");
      any_lost = any_lost || one.status == fdp::dependency_status::lost;
    }
  }
  check(any_lost == !fdp::preserves_dependencies(design.schemas, design.dependencies),
        "the answers disagree with fdpreserve's verdict");
  if (design.names.size() < 64) replay(design, answers);
  for (const fdp::dependency_answer& answer : answers) {
    for (const fdp::derivation_step& step : answer.steps) {
      check(!step.cites() || step.cited < answers.size(), "a step cites no record");
    }
  }
  check(fdp::reference::citation_cycle(answers).empty(), "the citations form a cycle");

  const fdp::report_json report = fdp::design_report("fuzz.txt", bytes, read, answers, warnings);
  const std::string line = fdp::dump_report(report);
  check(line.find('\n') == std::string::npos, "a report spans lines");
  const fdp::report_json parsed = fdp::report_json::parse(line, nullptr, false);
  check(!parsed.is_discarded(), "the report is not valid JSON");
  check(parsed == report, "the report does not parse back to itself");
  check(parsed["verdict"] == (any_lost ? "not-preserving" : "preserving"), "the report's verdict is wrong");
  check(parsed["dependencies"].size() == answers.size(), "the report drops a record");
  check(parsed["warnings"].size() == warnings.size(), "the report drops a warning");
  std::string pieces;
  const std::size_t lost = fdp::write_design_report("fuzz.txt", bytes, read, warnings,
                                                    [&pieces](std::string_view piece) { pieces += piece; });
  check(pieces == line, "the report written in pieces differs from the whole object's dump");
  check((lost == 0) == !any_lost, "the pieces count the lost dependencies wrong");
  return 0;
}
