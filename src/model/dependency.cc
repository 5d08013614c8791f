// SPDX-License-Identifier: MIT
#include "model/dependency.h"

namespace fdp {

// Compares dependencies as sets, side by side, and writes one as text. Differing side lengths
// settle a comparison before either same_schema scans names.
bool same_dependency(dependency_view x, dependency_view y) {
  return x.left.size() == y.left.size() && x.right.size() == y.right.size() && same_schema(x.left, y.left) &&
         same_schema(x.right, y.right);
}

namespace {

void append_joined(std::string& text, attribute_span list, const name_table& names) {
  bool first = true;
  for (const name_id name : list) {
    if (!first) text += ',';
    text += names.text(name);
    first = false;
  }
}

}  // namespace

std::string dependency_text(dependency_view record, const name_table& names) {
  std::string text;
  // Only a first guess at the length: longer texts still grow the string.
  text.reserve(200);
  append_joined(text, record.left, names);
  text += "->";
  append_joined(text, record.right, names);
  return text;
}

}  // namespace fdp
