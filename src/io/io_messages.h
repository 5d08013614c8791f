// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_IO_MESSAGES_H
#define FDPRESERVE_IO_IO_MESSAGES_H

// The fixed lines fdpreserve writes when a file fails it: unaccented
// Hungarian, as scripts that read them expect, the file's name shown
// escaped and the system's reason after it. Each ends in a line feed.
// (fdpreserve-explain speaks the user's language: report/unreadable_report.h.)

#include <string>
#include <string_view>

namespace fdp {

// fdpreserve's usage line, the program's name as it was called, unescaped:
// a fixed contract, written to standard output.
[[nodiscard]] std::string usage_message(std::string_view program);
[[nodiscard]] std::string unreadable_input_message(std::string_view program, std::string_view input, int error);
[[nodiscard]] std::string unwritable_output_message(std::string_view program, std::string_view output, int error);
[[nodiscard]] std::string same_file_message(std::string_view program, std::string_view output);
[[nodiscard]] std::string out_of_memory_message(std::string_view program, std::string_view input);

}  // namespace fdp

#endif  // FDPRESERVE_IO_IO_MESSAGES_H
