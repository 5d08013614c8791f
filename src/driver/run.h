#ifndef FDPRESERVE_DRIVER_RUN_H
#define FDPRESERVE_DRIVER_RUN_H

#include <span>
#include <string>
#include <string_view>

#include "driver/line_reader.h"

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
// before the output is touched, and input and output may not be the same
// file, so a failed run destroys no file.
[[nodiscard]] run_result run(std::span<const std::string_view> args);

// The echo, parse and verdict on an input and an output that are already
// open: `program`, `input_name` and `output_name` serve only the messages.
// The output descriptor stays open.
[[nodiscard]] run_result run_on(line_reader& reader, int output_fd, std::string_view program,
                                std::string_view input_name, std::string_view output_name);

}  // namespace fdp

#endif  // FDPRESERVE_DRIVER_RUN_H
