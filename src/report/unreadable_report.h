// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_UNREADABLE_REPORT_H
#define FDPRESERVE_REPORT_UNREADABLE_REPORT_H

// What fdpreserve-explain says of a file it could not read, in the words of
// a catalog: the message for standard error, and the file's JSON object
// carrying the same message, so that a table built from the JSON keeps a
// row for it. (fdpreserve's own fixed texts are src/io/io_messages.h.)

#include <string>
#include <string_view>

#include "report/catalog.h"

namespace fdp {

struct unreadable_report {
  // "cannot read the input file: FILE: REASON" in the catalog's language
  // and the locale's bytes, the name shown escaped; without the program's
  // name or a line feed.
  std::string message;
  // {"file": FILE, "error": MESSAGE} on one line, without the line feed:
  // the file as given and the same message, both in UTF-8.
  std::string json;
};

// `reason` is the system's text for the failure (strerror), in the
// locale's bytes.
[[nodiscard]] unreadable_report report_unreadable(const catalog& words, std::string_view file, std::string_view reason);

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_UNREADABLE_REPORT_H
