// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_BENCH_TIMER_INPUT_H
#define FDPRESERVE_BENCH_TIMER_INPUT_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fdp::bench {

// The design file a timer reads whole before it times anything: its bytes,
// or none (the reason said on standard error) when it cannot be opened.
inline std::optional<std::string> read_timer_input(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::perror(path);
    return std::nullopt;
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How many timed runs a timer makes: its REPEAT argument, at least one, or 5.
inline int repeat_count(const char* argument) { return argument != nullptr ? std::max(1, std::atoi(argument)) : 5; }

}  // namespace fdp::bench

#endif  // FDPRESERVE_BENCH_TIMER_INPUT_H
