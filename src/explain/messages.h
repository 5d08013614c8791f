// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_EXPLAIN_MESSAGES_H
#define FDPRESERVE_EXPLAIN_MESSAGES_H

// The command's words, in English in the code and translated by gettext
// from the catalog of the locale (po/hu.po, compiled at build time).

#include <libintl.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "report/catalog.h"
#include "report/message_format.h"

namespace fdp::explain {

// The message of the locale's catalog for `message_id` (xgettext -ktr).
[[nodiscard]] inline const char* tr(const char* message_id) { return ::gettext(message_id); }

inline constexpr const char* text_domain = "fdpreserve-explain";

// setlocale(LC_ALL, "") and the catalog: found beside the program when it
// runs from the build tree (`locale/` next to it) or from any install prefix
// (`../share/locale` from its bin directory), else at the configured path.
void init_messages();

// ngettext, for a message whose form follows a count.
[[nodiscard]] inline const char* plural(const char* one, const char* many, std::size_t count) {
  return ::ngettext(one, many, static_cast<unsigned long>(count));
}

// A translated format filled byte for byte (see fill_format).
[[nodiscard]] inline std::string fill(const char* format, std::initializer_list<std::string_view> arguments) {
  return fill_format(format, arguments);
}

// The locale's catalog, for the report's sentences.
[[nodiscard]] catalog gettext_catalog();

}  // namespace fdp::explain

#endif  // FDPRESERVE_EXPLAIN_MESSAGES_H
