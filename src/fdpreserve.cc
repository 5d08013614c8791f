// SPDX-License-Identifier: MIT
// fdpreserve INPUT OUTPUT: copies INPUT to OUTPUT line by line and appends
// whether the decomposition in INPUT preserves its functional dependencies.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "io/memory_setup.h"

int main(int argc, char** argv) {
  fdp::set_up_memory();
  const std::vector<std::string_view> args(argv, argv + argc);
  const fdp::run_result result = fdp::run(args);
  switch (result.status) {
    case fdp::run_status::verdict_written:
      return 0;
    // The exit code already tells what happened; a message that cannot be
    // written has nowhere else to go.
    case fdp::run_status::usage:
      static_cast<void>(std::fwrite(result.message.data(), 1, result.message.size(), stdout));
      return 1;
    case fdp::run_status::io_failure:
      static_cast<void>(std::fwrite(result.message.data(), 1, result.message.size(), stderr));
      return 2;
  }
  return 2;
}
