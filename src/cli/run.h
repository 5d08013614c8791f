// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_CLI_RUN_H
#define FDPRESERVE_CLI_RUN_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "io/line_reader.h"
#include "io/output_file.h"
#include "model/hash.h"

namespace fdp {

// How a run ended. Only main turns this into an exit code.
enum class run_status {
  verdict_written,  // the echo and the verdict are in the output file
  usage,            // too few arguments: `message` is the usage line
  io_failure,       // a file could not be read or written: `message` says which and why
};

struct run_result {
  run_status status;
  std::string message;  // ends in a line feed when not empty
};

// The whole run for the argument vector `args` (program name first): reads
// the input file, echoes every line it reads to the output file, parses the
// two sections and appends the verdict line. The input is opened and read
// before the output is touched, input and output may not be the same file,
// and a regular output file is written beside itself and put in its place
// only once it is complete (io/output_target.h), so a failed run destroys
// no file.
[[nodiscard]] run_result run(std::span<const std::string_view> args);

// What names a run's files in its messages.
struct run_names {
  std::string_view program;
  std::string_view input;
  std::string_view output;
};

// The echo, parse and verdict on an input and an output that are already
// open. The output descriptor stays open. An input known to hold
// `input_bytes` may have the verdict's tests run on up to `threads`
// threads (cli/verdict_on_threads.h).
[[nodiscard]] run_result run_on(line_reader& reader, int output_fd, output_file::mode how, hash_key key,
                                const run_names& names, std::size_t input_bytes = 0, std::size_t threads = 1);

}  // namespace fdp

#endif  // FDPRESERVE_CLI_RUN_H
