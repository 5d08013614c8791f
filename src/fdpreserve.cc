// SPDX-License-Identifier: MIT
// fdpreserve INPUT OUTPUT: copies INPUT to OUTPUT line by line and appends
// whether the decomposition in INPUT preserves its functional dependencies.
#include <cstdio>
#include <string_view>
#include <vector>

#ifdef __GLIBC__  // defined by the C library's headers above
#include <malloc.h>
#endif

#include "cli/run.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Blocks of 4 MiB and up come straight from the kernel and go back to it
  // when freed. Left to itself, glibc raises that bound to the size of each
  // large block freed, and the copies that growing arrays leave behind then
  // stay resident: a line of millions of names would keep a fifth more
  // memory for nothing. Below it, freed blocks are reused instead of mapped
  // and faulted in afresh at each growth (a quarter megabyte cost small
  // designs a tenth of their time in page faults).
  static_cast<void>(mallopt(M_MMAP_THRESHOLD, 4096 * 1024));
#endif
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
