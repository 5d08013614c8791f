// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_MO_CATALOG_H
#define FDPRESERVE_REPORT_MO_CATALOG_H

// A compiled gettext catalog (the .mo file msgfmt writes) read in place from
// bytes in memory, for a front end without gettext: the page carries
// po/hu.po compiled at build time and says the command's words with it.
// Every offset is checked against the bytes, so a damaged catalog finds
// nothing instead of reading past its end.

#include <cstddef>
#include <span>

#include "report/catalog.h"

namespace fdp {

using mo_bytes = std::span<const unsigned char>;

// The translation of `message_id` (NUL-terminated, inside `mo`), or nullptr
// when the catalog has none or is not a catalog.
[[nodiscard]] const char* mo_translation(mo_bytes mo, const char* message_id);

// The form of the message whose singular id is `one` that follows `count`,
// chosen by the catalog's Plural-Forms; nullptr when it has none.
[[nodiscard]] const char* mo_plural(mo_bytes mo, const char* one, std::size_t count);

// Which plural form follows `count` by a Plural-Forms header such as
// "nplurals=2; plural=(n != 1);": gettext's C expression over n. A header
// without one, or one that does not parse, is English's rule.
[[nodiscard]] std::size_t plural_form(const char* header, std::size_t count);

// A catalog over the bytes that `bytes` returns, falling back to the message
// id (the English) for a message the catalog lacks. The bytes come from a
// function, not a pointer held somewhere, since a catalog is two plain
// function pointers.
template <mo_bytes (*bytes)()>
[[nodiscard]] catalog mo_catalog() {
  return {[](const char* message_id) -> const char* {
            const char* found = mo_translation(bytes(), message_id);
            return found != nullptr ? found : message_id;
          },
          [](const char* one, const char* many, std::size_t count) -> const char* {
            const char* found = mo_plural(bytes(), one, count);
            return found != nullptr ? found : count == 1 ? one : many;
          }};
}

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_MO_CATALOG_H
