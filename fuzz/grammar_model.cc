// SPDX-License-Identifier: MIT
#include "grammar_model.h"

#include <algorithm>

namespace fdp::fuzz {

namespace {

name_texts unique_texts(const name_texts& raw) {
  name_texts unique;
  for (const std::string& name : raw) {
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
  }
  return unique;
}

}  // namespace

name_texts model_schema(std::string_view line) {
  name_texts raw;
  std::string pending;
  for (const char byte : line) {
    if (byte == ',') {
      raw.push_back(pending);  // a comma commits even the empty name
      pending.clear();
    } else {
      pending += byte;
    }
  }
  if (!pending.empty()) raw.push_back(pending);
  return unique_texts(raw);
}

model_dependency model_dependency_line(std::string_view line) {
  name_texts left;
  name_texts right;
  std::string pending;
  bool dash = false;
  bool on_left = true;
  // The four rules run in this order for every byte; each byte matches one.
  for (const char byte : line) {
    if (byte != ',' && byte != '-' && byte != '>') {
      if (dash) pending += '-';
      pending += byte;
      dash = false;
    }
    if (byte == '-') dash = true;
    if (byte == '>') {
      if (dash) {
        left.push_back(pending);  // the arrow does not look at the side flag
        pending.clear();
        on_left = false;
        dash = false;
      } else {
        pending += '>';
      }
    }
    if (byte == ',') {
      (on_left ? left : right).push_back(pending);
      pending.clear();
      dash = false;
    }
  }
  if (!pending.empty()) right.push_back(pending);
  return {unique_texts(left), unique_texts(right)};
}

}  // namespace fdp::fuzz
