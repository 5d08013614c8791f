// SPDX-License-Identifier: MIT
#include "report/message_format.h"

namespace fdp {

std::string fill_format(std::string_view format, std::initializer_list<std::string_view> arguments) {
  std::string text;
  text.reserve(format.size());
  compiled_format(format).write(text, [arguments](std::string& out, std::size_t which) {
    if (which < arguments.size()) out += *(arguments.begin() + which);
  });
  return text;
}

void append_number(std::string& out, std::size_t number) {
  // Twenty digits are enough for the largest 64-bit value, so 24 characters cannot overflow.
  char digits[24];
  std::size_t length = 0;
  // The body runs before the test so that 0 still yields one digit. Digits come out lowest first,
  // 120 as 0, 2, 1, and the loop below reverses them.
  do {
    digits[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (length > 0) out += digits[--length];
}

std::string number_text(std::size_t number) {
  std::string text;
  append_number(text, number);
  return text;
}

}  // namespace fdp
