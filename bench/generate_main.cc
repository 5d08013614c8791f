// SPDX-License-Identifier: MIT
// fdpreserve_generate FAMILY SIZE [SEED]: writes a generated design to
// standard output, as an input file of the tool. The families and what
// SIZE counts in each are described in design_generator.h.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "design_generator.h"
#include "flood_designs.h"

namespace {

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

int usage(std::string_view program) {
  // Nothing else can be done when standard error fails.
  static_cast<void>(std::fprintf(stderr,
                                 "usage: %.*s FAMILY SIZE [SEED]\n"
                                 "families: embedded chain broken wide random zigzag, name_flood name_control\n"
                                 "schema_flood schema_control, and star dense blocked turns turns-all skip fanin\n"
                                 "nested ring hub-chain hub-pairs hub-pairs-left far-links cap, each also with -not;\n"
                                 "cap-control\n",
                                 static_cast<int>(program.size()), program.data()));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  const std::string_view program = args.empty() ? "fdpreserve_generate" : args[0];
  if (args.size() < 3 || args.size() > 4) return usage(program);
  const auto kind = fdp::bench::family_named(args[1]);
  const auto flood = fdp::bench::flood_named(args[1]);
  std::size_t size = 0;
  std::uint64_t seed = 1;
  if ((!kind && !flood) || !parse_number(args[2], size) || size < 2 ||
      (args.size() == 4 && !parse_number(args[3], seed))) {
    return usage(program);
  }
  const std::string text =
      kind ? fdp::bench::generate_design(*kind, size, seed) : fdp::bench::generate_flood(*flood, size, seed);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("fdpreserve_generate");
    return 2;
  }
  return 0;
}
