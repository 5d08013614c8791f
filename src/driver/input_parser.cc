/*
 * Turns one line of input into lists of interned names and adds them to the schema or dependency
 * list. Both parsers make a single pass from left to right and keep nothing between calls except
 * what they put in the caller's tables.
 */
#include "driver/input_parser.h"

#include <string>

namespace fdp {

void parse_schema_line(std::string_view line, name_table& names, schema_list& schemas) {
  attribute_list raw;
  std::size_t begin = 0;
  for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', begin)) {
    raw.push_back(names.intern(line.substr(begin, comma - begin)));
    begin = comma + 1;
  }
  // After a final comma `begin` equals the size, so "A," gives one name; an empty line adds an
  // empty list.
  if (begin < line.size()) raw.push_back(names.intern(line.substr(begin)));
  schemas.add(raw);
}

namespace {

bool is_ordinary(char byte) { return byte != ',' && byte != '-' && byte != '>'; }

}  // namespace

void parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies) {
  std::string pending;
  bool dash = false;
  bool on_left = true;
  attribute_list raw_left;
  attribute_list raw_right;
  const auto commit_to = [&](attribute_list& side) {
    side.push_back(names.intern(pending));
    pending.clear();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    const char byte = line[i];
    if (is_ordinary(byte)) {
      // A run of ordinary bytes goes to the pending name at once.
      std::size_t end = i + 1;
      while (end < line.size() && is_ordinary(line[end])) ++end;
      // The held dash becomes text only here, so "A-B" stays one name, while "A-,B" drops it.
      if (dash) pending += '-';
      pending.append(line.substr(i, end - i));
      dash = false;
      i = end;
      continue;
    }
    if (byte == '-') {
      dash = true;
    } else if (byte == '>') {
      if (dash) {
        // Goes left even after an earlier arrow: "A->B,C->D" gives A,C on the left and B,D on the
        // right.
        commit_to(raw_left);
        on_left = false;
        dash = false;
      } else {
        pending += '>';
      }
    } else {  // ','
      commit_to(on_left ? raw_left : raw_right);
      dash = false;
    }
    ++i;
  }
  if (!pending.empty()) commit_to(raw_right);
  dependencies.add(raw_left, raw_right);
}

}  // namespace fdp
