// SPDX-License-Identifier: MIT
#include "page_words.h"

namespace fdp::web {

catalog page_catalog(page_language language) {
  // A language added to page_language gets English until this test handles it.
  return language == page_language::hungarian ? mo_catalog<hungarian_mo>() : english_catalog();
}

}  // namespace fdp::web
