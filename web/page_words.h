// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_WEB_PAGE_WORDS_H
#define FDPRESERVE_WEB_PAGE_WORDS_H

#include "report/catalog.h"
#include "report/mo_catalog.h"

namespace fdp::web {

enum class page_language { english, hungarian };

// po/hu.po as msgfmt compiled it for this build (generated: embed_catalog.cmake).
[[nodiscard]] mo_bytes hungarian_mo();

// The command's words in the page's language: the code's English, or the
// Hungarian of the catalog the command uses.
[[nodiscard]] catalog page_catalog(page_language language);

}  // namespace fdp::web

#endif  // FDPRESERVE_WEB_PAGE_WORDS_H
