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

std::string number_text(std::size_t number) { return std::to_string(number); }

}  // namespace fdp
