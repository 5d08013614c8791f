// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_FUZZ_READING_MODEL_H
#define FDPRESERVE_FUZZ_READING_MODEL_H

// The reading rules written the slow way: how the bytes of an input file
// fall into lines and the lines into the two sections. The whole-run
// fuzzer derives from these the output file it expects.

#include <string>
#include <string_view>
#include <vector>

namespace fdp::fuzz {

// The lines of `input`: the bytes between line feeds, however many and
// whatever they are; one carriage return before a line feed, or as the
// input's last byte, is dropped; a last line without a line feed is a line.
[[nodiscard]] std::vector<std::string> model_lines(std::string_view input);

struct model_sections {
  std::vector<std::string> decomposition;  // the non-empty lines of each section
  std::vector<std::string> dependencies;
  std::string echo;  // every line read, the one ending each section too, each with a line feed
};

// Splits the lines into the two sections: each ends at its first empty line
// or at the end of the input, where an empty line is echoed for it; nothing
// after the second section's end is read.
[[nodiscard]] model_sections split_sections(const std::vector<std::string>& lines);

}  // namespace fdp::fuzz

#endif  // FDPRESERVE_FUZZ_READING_MODEL_H
