// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_OPTIONS_H
#define FDPRESERVE_EXPLAIN_OPTIONS_H

#include <string>
#include <vector>

namespace fdp::explain {

enum class detail_level { every, lost_only, quiet };
enum class output_format { text, json };
enum class color_choice { automatic, always, never };

struct options {
  detail_level detail = detail_level::every;
  output_format format = output_format::text;
  color_choice color = color_choice::automatic;
  bool lossless = false;           // --lossless: whether the join is lossless, by the chase
  bool repair = false;             // --repair: which schemas to add to preserve every dependency
  bool trace = false;              // --trace: the textbook's passes under each dependency that is not trivial
  std::vector<std::string> files;  // "-" is standard input
};

enum class parse_outcome { run, help, version, usage_error };

struct parsed_options {
  parse_outcome outcome = parse_outcome::run;
  options chosen;
  std::string message;  // usage_error: the complaint, without the program name or a line feed
};

// GNU-style parsing with getopt_long: -q/--quiet, --lost, --trace, --format=text|json,
// --color[=auto|always|never], --lossless, --repair, --help, --version; "--" ends the options.
// Messages come translated (gettext), as getopt's own would.
[[nodiscard]] parsed_options parse_options(int argc, char** argv);

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_OPTIONS_H
