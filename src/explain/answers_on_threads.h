// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_ANSWERS_ON_THREADS_H
#define FDPRESERVE_EXPLAIN_ANSWERS_ON_THREADS_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/explanation.h"
#include "io/task_threads.h"

namespace fdp::explain {

// Appends the text of record `record`, whose answer is `answer`, to `out`,
// with the writer state `writer` (below writers + 1, the same writer never
// on two threads at once). With `spill`, the text may go to it as it is
// made instead, `out` first: the answer is one of a derivation so long
// that its text is not held whole.
using answer_formatter = std::function<void(std::size_t writer, std::size_t record, const dependency_answer& answer,
                                            std::string& out, const std::function<void(std::string_view)>* spill)>;

// Every record's answer, asked of `explainer` in list order (its answers
// depend on what it was asked before), written through `write` in list
// order as `format` makes it. The text of the answers is most of the work,
// so it is made on the threads, a batch of answers cut into `writers`
// pieces, while the explainer answers the next batch and the batch before
// goes out; an answer heavier than a batch ends its batch and is written
// as it goes out, by writer number `writers`, as the one thread writes it.
// Returns how many dependencies are lost.
std::size_t write_answers_on_threads(dependency_explainer& explainer, std::size_t records, std::size_t writers,
                                     const answer_formatter& format, const std::function<void(std::string_view)>& write,
                                     task_threads& threads);

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_ANSWERS_ON_THREADS_H
