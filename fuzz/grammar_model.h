// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_FUZZ_GRAMMAR_MODEL_H
#define FDPRESERVE_FUZZ_GRAMMAR_MODEL_H

// The two line grammars written the slow way, one byte at a time, exactly as
// the input format describes them, with names as plain strings. The parser
// fuzzer holds the tool's parsers, which scan runs of bytes and intern
// names, against these.

#include <string>
#include <string_view>
#include <vector>

namespace fdp::fuzz {

using name_texts = std::vector<std::string>;

// The names of a decomposition line, each once, in order of first
// appearance.
[[nodiscard]] name_texts model_schema(std::string_view line);

struct model_dependency {
  name_texts left;
  name_texts right;
};

// The two sides of a dependency line, each side repeat-free.
[[nodiscard]] model_dependency model_dependency_line(std::string_view line);

}  // namespace fdp::fuzz

#endif  // FDPRESERVE_FUZZ_GRAMMAR_MODEL_H
