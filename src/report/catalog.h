// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_CATALOG_H
#define FDPRESERVE_REPORT_CATALOG_H

#include <cstddef>

namespace fdp {

// Where the tools' sentences are translated. The English texts in the code
// are the message ids of one catalog (po/hu.po): fdpreserve-explain looks
// them up with gettext, the page in a table made from the same catalog when
// it is built, so that both say the same words.
class catalog {
 public:
  using lookup = const char* (*)(const char* message_id);
  using plural_lookup = const char* (*)(const char* one, const char* many, std::size_t count);

  constexpr catalog(lookup one, plural_lookup counted) : one_(one), counted_(counted) {}

  // The message for `message_id` (xgettext -ktr).
  [[nodiscard]] const char* tr(const char* message_id) const { return one_(message_id); }
  // The form of a message that follows a count (xgettext -kplural:1,2).
  [[nodiscard]] const char* plural(const char* one, const char* many, std::size_t count) const {
    return counted_(one, many, count);
  }

 private:
  lookup one_;
  plural_lookup counted_;
};

// The English of the code itself.
[[nodiscard]] catalog english_catalog();

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_CATALOG_H
