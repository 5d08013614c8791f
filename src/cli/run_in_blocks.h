// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_CLI_RUN_IN_BLOCKS_H
#define FDPRESERVE_CLI_RUN_IN_BLOCKS_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/run.h"
#include "input/block_reading.h"
#include "io/block_bounds.h"
#include "io/output_file.h"
#include "io/task_threads.h"
#include "io/whole_input.h"
#include "model/hash.h"

namespace fdp {

// The run of run_on on an input held in memory, read in blocks at once on
// `threads` (input/block_reading.h): the same echo, verdict and messages;
// nothing, before anything is written, for an input of long schema lines
// or whose blocks would pass the memory bound (see blocks_to_read), which
// the caller reads as a stream.
// The echo goes out after the reading, so the output must be one that
// nobody watches while the run goes on and that a failure leaves untouched
// (output_target::written_whole). The input's bytes are freed once echoed,
// before the analysis takes its memory.
[[nodiscard]] std::optional<run_result> run_in_blocks(whole_input& input, output_file& output, hash_key key,
                                                      const run_names& names, task_threads& threads);

}  // namespace fdp

#endif  // FDPRESERVE_CLI_RUN_IN_BLOCKS_H
