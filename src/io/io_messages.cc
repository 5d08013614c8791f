// SPDX-License-Identifier: MIT
#include "io/io_messages.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "report/terminal_text.h"

namespace fdp {

namespace {

// Copies the parts in order into one string that owns its bytes, so views of temporaries in a
// caller's braces need to last only until the call returns.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace

std::string usage_message(std::string_view program) {
  return join({"Helyes hasznalat : ", program, " input_file output_file \n"});
}

// The errno value comes as an argument, so calls made since the failure cannot change the reason;
// strerror's text, which a later call may overwrite, is copied at once by join.
std::string unreadable_input_message(std::string_view program, std::string_view input, int error) {
  return join({program, ": a bemeneti fajl nem olvashato: ", shown_file_name(input), ": ", std::strerror(error), "\n"});
}

std::string unwritable_output_message(std::string_view program, std::string_view output, int error) {
  return join({program, ": a kimeneti fajl nem irhato: ", shown_file_name(output), ": ", std::strerror(error), "\n"});
}

std::string same_file_message(std::string_view program, std::string_view output) {
  return join({program, ": a bemeneti es a kimeneti fajl ugyanaz: ", shown_file_name(output), "\n"});
}

// Takes no error number: the reason is always ENOMEM's text, in the place where the messages above
// put strerror's.
std::string out_of_memory_message(std::string_view program, std::string_view input) {
  return join({program, ": nincs eleg memoria: ", shown_file_name(input), ": ", std::strerror(ENOMEM), "\n"});
}

}  // namespace fdp
