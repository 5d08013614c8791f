// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_NAMED_LISTS_H
#define FDPRESERVE_TESTS_SUPPORT_NAMED_LISTS_H

// Lists and records written in tests by their names' bytes, and turned into
// the model's interned ids and back.

#include <string_view>
#include <vector>

#include "model/relational_model.h"

namespace fdp::testing {

using names_list = std::vector<std::string_view>;

// A record written by its names' bytes.
struct named_dependency {
  names_list left;
  names_list right;
};

inline attribute_list intern_all(name_table& names, const names_list& texts) {
  attribute_list list;
  for (const std::string_view text : texts) list.push_back(names.intern(text));
  return list;
}

inline names_list texts_of(attribute_span list, const name_table& names) {
  names_list texts;
  for (const name_id name : list) texts.push_back(names.text(name));
  return texts;
}

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_NAMED_LISTS_H
