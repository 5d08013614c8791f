// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_WARNING_TEXT_H
#define FDPRESERVE_REPORT_WARNING_TEXT_H

// The words of each kind of warning (input/warnings.h finds them).

#include <string_view>

#include "input/warnings.h"

namespace fdp {

// The English text of a kind, with "%s" standing for `detail` and, where a
// second one stands, "%s" again for `other` (in that order). The command
// hands it to gettext as the message id; the JSON report fills it in as it is.
[[nodiscard]] const char* warning_format(warning_kind kind);

// A stable identifier of the kind, for JSON ("byte-order-mark", ...).
[[nodiscard]] std::string_view warning_kind_name(warning_kind kind);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_WARNING_TEXT_H
