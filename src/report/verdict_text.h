// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_VERDICT_TEXT_H
#define FDPRESERVE_REPORT_VERDICT_TEXT_H

#include <string_view>

namespace fdp {

// fdpreserve's verdict line without its line feed, in ISO 8859-2:
// "függőségőrző" when preserving, "nem függőségőrző" when not.
[[nodiscard]] constexpr std::string_view verdict_text(bool preserving) {
  // The true verdict is the false one's tail.
  constexpr std::string_view negative = "nem f\xFCgg\xF5s\xE9g\xF5rz\xF5";
  return preserving ? negative.substr(4) : negative;
}

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_VERDICT_TEXT_H
