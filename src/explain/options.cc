// SPDX-License-Identifier: MIT
#include "explain/options.h"

#include <getopt.h>

#include <string_view>

#include "explain/messages.h"

namespace fdp::explain {

namespace {

// Turns the command line into a parsed_options value in one getopt_long loop, driven by the option
// table and the codes below. Recognized settings accumulate in `chosen`, while help, version and a
// rejected option or argument return at once, with later arguments unread and the file list still
// empty. Operands are collected once the loop ends, and having none is a usage error. The loop
// runs on getopt's process-wide state, so two calls must not overlap.
enum long_only : int {
  // Starts above the range of an unsigned char, so a long option without a short form cannot
  // collide with 'q', and the error case can tell a letter from a long option's code.
  lost_option = 256,
  format_option,
  color_option,
  help_option,
  version_option,
  lossless_option,
  repair_option,
  trace_option
};

constexpr option long_options[] = {
    {"quiet", no_argument, nullptr, 'q'},
    {"silent", no_argument, nullptr, 'q'},
    {"lost", no_argument, nullptr, lost_option},
    {"trace", no_argument, nullptr, trace_option},
    {"format", required_argument, nullptr, format_option},
    {"color", optional_argument, nullptr, color_option},
    {"colour", optional_argument, nullptr, color_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {"lossless", no_argument, nullptr, lossless_option},
    {"repair", no_argument, nullptr, repair_option},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

parsed_options parse_options(int argc, char** argv) {
  parsed_options parsed;
  // getopt keeps its place in globals: start afresh, and let us word errors.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index = -1;
    const int option = ::getopt_long(argc, argv, "q", long_options, &index);
    if (option == -1) break;
    switch (option) {
      case 'q':
        parsed.chosen.detail = detail_level::quiet;
        break;
      case lost_option:
        // Quiet wins in either order: '--lost -q' is overwritten by the case above, and '-q
        // --lost' stays quiet here.
        if (parsed.chosen.detail != detail_level::quiet) parsed.chosen.detail = detail_level::lost_only;
        break;
      case trace_option:
        parsed.chosen.trace = true;
        break;
      case format_option: {
        const std::string_view value = optarg;
        if (value == "json") {
          parsed.chosen.format = output_format::json;
        } else if (value == "text") {
          parsed.chosen.format = output_format::text;
        } else {
          parsed.outcome = parse_outcome::usage_error;
          parsed.message =
              fill(tr("invalid argument '%s' for '--format'; valid arguments are 'text' and 'json'"), {value});
          return parsed;
        }
        break;
      }
      case color_option: {
        // An optional argument attaches only with '=': '--color never' leaves optarg null, which
        // means always, and 'never' becomes a file operand.
        const std::string_view value = optarg == nullptr ? "always" : optarg;
        if (value == "auto" || value == "tty" || value == "if-tty") {
          parsed.chosen.color = color_choice::automatic;
        } else if (value == "always" || value == "yes" || value == "force") {
          parsed.chosen.color = color_choice::always;
        } else if (value == "never" || value == "no" || value == "none") {
          parsed.chosen.color = color_choice::never;
        } else {
          parsed.outcome = parse_outcome::usage_error;
          parsed.message = fill(
              tr("invalid argument '%s' for '--color'; valid arguments are 'auto', 'always' and 'never'"), {value});
          return parsed;
        }
        break;
      }
      case lossless_option:
        parsed.chosen.lossless = true;
        break;
      case repair_option:
        parsed.chosen.repair = true;
        break;
      case help_option:
        parsed.outcome = parse_outcome::help;
        return parsed;
      case version_option:
        parsed.outcome = parse_outcome::version;
        return parsed;
      default: {
        // getopt_long says '?' for all four; optopt tells them apart.
        parsed.outcome = parse_outcome::usage_error;
        const std::string_view given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (optopt == 0) {
          parsed.message = fill(tr("unrecognized option '%s'"), {given});
        } else if (optopt < lost_option) {
          // Ends in a zero because the string_view is made from a plain pointer and takes its
          // length from the terminator.
          const char letter[] = {static_cast<char>(optopt), '\0'};
          parsed.message = fill(tr("invalid option -- '%s'"), {letter});
        } else if (given.find('=') != std::string_view::npos) {
          // '--lost=x' arrives with optopt 256 and is cut before the '=', so the message names
          // '--lost' alone.
          parsed.message = fill(tr("option '%s' doesn't allow an argument"), {given.substr(0, given.find('='))});
        } else {
          parsed.message = fill(tr("option '%s' requires an argument"), {given});
        }
        return parsed;
      }
    }
  }
  // By default getopt_long moves operands behind the options, so 'a --lost b' yields the files a
  // and b, in that order.
  for (int i = optind; i < argc; ++i) parsed.chosen.files.emplace_back(argv[i]);
  if (parsed.chosen.files.empty()) {
    parsed.outcome = parse_outcome::usage_error;
    parsed.message = tr("missing file operand");
  }
  return parsed;
}

}  // namespace fdp::explain
