/*
 * Splits a text into schema lines and, after the first empty line, dependency lines, both filling
 * one name table.
 */
#include "parsed_design.h"

#include "driver/input_parser.h"

namespace fdp::bench {

parsed_design parse_design(std::string_view text) {
  parsed_design design;
  bool in_schemas = true;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    // Without this case, npos + 1 would wrap to 0 and an unterminated last line would repeat
    // forever.
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
    if (line.empty()) {
      // A second empty line ends the parse; text after it is ignored.
      if (!in_schemas) break;
      in_schemas = false;
    } else if (in_schemas) {
      parse_schema_line(line, design.names, design.schemas);
    } else {
      parse_dependency_line(line, design.names, design.dependencies);
    }
  }
  return design;
}

}  // namespace fdp::bench
