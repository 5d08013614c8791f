// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_MESSAGE_FORMAT_H
#define FDPRESERVE_REPORT_MESSAGE_FORMAT_H

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fdp {

// A message format split once at its "%s" and "%N$s", so that filling it in
// costs appends only: the explanation writes the same messages on every
// line. Each "%s" takes the next argument, "%N$s" argument N (a translation
// may reorder them), "%%" is a percent sign; arguments go in byte for byte
// (names may hold any byte, NUL included, so printf cannot do it).
class compiled_format {
 public:
  explicit compiled_format(std::string_view format) {
    std::string literal;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%' || i + 1 == format.size()) {
        literal += format[i];
        continue;
      }
      const char after = format[i + 1];
      if (after == '%') {
        literal += '%';
        ++i;
      } else if (after == 's') {
        pieces_.push_back({std::exchange(literal, {}), next++});
        ++i;
      } else if (after >= '1' && after <= '9' && format.substr(i + 2, 2) == "$s") {
        pieces_.push_back({std::exchange(literal, {}), static_cast<std::size_t>(after - '1')});
        i += 3;
      } else {
        literal += '%';
      }
    }
    pieces_.push_back({std::move(literal), without_argument});
  }

  // `argument(out, k)` appends argument k.
  template <typename Argument>
  void write(std::string& out, Argument&& argument) const {
    for (const piece& part : pieces_) {
      out += part.literal;
      if (part.argument != without_argument) argument(out, part.argument);
    }
  }

 private:
  static constexpr std::size_t without_argument = static_cast<std::size_t>(-1);
  struct piece {
    std::string literal;
    std::size_t argument;
  };
  std::vector<piece> pieces_;
};

// Fills `format` with `arguments` once, by the rules of compiled_format;
// an argument the list lacks is left out.
[[nodiscard]] std::string fill_format(std::string_view format, std::initializer_list<std::string_view> arguments);

// A count as its decimal digits, for the formats' arguments: appended to a
// line as it is built, or as a string of its own.
void append_number(std::string& out, std::size_t number);
[[nodiscard]] std::string number_text(std::size_t number);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_MESSAGE_FORMAT_H
