// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_TESTS_SUPPORT_RANDOM_DESIGN_TEXT_H
#define FDPRESERVE_TESTS_SUPPORT_RANDOM_DESIGN_TEXT_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace fdp::testing {

// The shape of the small design files the end-to-end tests give the
// commands: names drawn from `spellings`, up to `most_schemas` schemas of
// up to `most_schema_names` names, 1 to `most_records` dependencies whose
// sides have 1 to `most_side_names` names; with `odd_records`, one record
// in three is a name alone (an empty left side) or ends at its arrow (an
// empty right side).
struct design_text_shape {
  std::vector<std::string> spellings;
  std::size_t most_schemas = 4;
  std::size_t most_schema_names = 3;
  std::size_t most_records = 5;
  std::size_t most_side_names = 2;
  bool odd_records = false;
};

// One design file of that shape, ending with the empty line after the
// dependencies.
inline std::string random_design_text(std::mt19937& random, const design_text_shape& shape) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const auto names = [&](std::size_t shortest, std::size_t longest) {
    std::string text;
    const std::size_t count = pick(shortest, longest);
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) text += ',';
      text += shape.spellings[pick(0, shape.spellings.size() - 1)];
    }
    return text;
  };
  std::string text;
  const std::size_t schemas = pick(1, shape.most_schemas);
  for (std::size_t s = 0; s < schemas; ++s) text += names(1, shape.most_schema_names) + "\n";
  text += "\n";
  const std::size_t records = pick(1, shape.most_records);
  for (std::size_t r = 0; r < records; ++r) {
    switch (shape.odd_records ? pick(0, 5) : 5) {
      case 0:
        text += names(1, 1) + "\n";  // no arrow, no comma: an empty left side
        break;
      case 1:
        text += names(1, shape.most_side_names) + "->\n";  // an empty right side
        break;
      default:
        text += names(1, shape.most_side_names) + "->" + names(1, shape.most_side_names) + "\n";
    }
  }
  return text + "\n";
}

}  // namespace fdp::testing

#endif  // FDPRESERVE_TESTS_SUPPORT_RANDOM_DESIGN_TEXT_H
