// SPDX-License-Identifier: MIT
#include "report/run_summary.h"

#include "report/message_format.h"

namespace fdp {

std::string run_summary_line(const catalog& words, const run_tally& tally) {
  const std::size_t files = tally.files();
  // Every count is given, zeros too, so that the line reads the same way
  // for every run and a script finds each count at its place.
  return fill_format(
             words.plural("%s file: %s dependency-preserving, %s not dependency-preserving, %s unreadable",
                          "%s files: %s dependency-preserving, %s not dependency-preserving, %s unreadable", files),
             {number_text(files), number_text(tally.preserving), number_text(tally.not_preserving),
              number_text(tally.unreadable)}) +
         "\n";
}

}  // namespace fdp
