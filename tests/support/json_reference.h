// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_JSON_REFERENCE_H
#define FDPRESERVE_TESTS_SUPPORT_JSON_REFERENCE_H

// A JSON string written the slow and obvious way, for checking the
// report's escaper (report/json_text.h) on arbitrary bytes.

#include <string>
#include <string_view>

namespace fdp::reference {

// `bytes` as a JSON string, quotes included, one character at a time: a
// well-formed UTF-8 sequence is one whose code point, encoded again, gives
// the same bytes and is no surrogate; a quote, a backslash and the code
// points below 0x20 are escaped (the five short forms, else \u00xx in lower
// case), every other character copied. Where no well-formed sequence
// starts, the longest start of one that is there (at least one byte)
// becomes U+FFFD.
[[nodiscard]] std::string json_string(std::string_view bytes);

}  // namespace fdp::reference

#endif  // FDPRESERVE_TESTS_SUPPORT_JSON_REFERENCE_H
