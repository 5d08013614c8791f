// SPDX-License-Identifier: MIT
#include "reading_model.h"

#include <cstddef>

namespace fdp::fuzz {

std::vector<std::string> model_lines(std::string_view input) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char byte = input[i];
    const bool ends_line = i + 1 < input.size() && input[i + 1] == '\n';
    const bool ends_input = i + 1 == input.size();
    if (byte == '\n') {
      lines.push_back(current);
      current.clear();
    } else if (byte != '\r' || !(ends_line || ends_input)) {
      current += byte;
    }
  }
  // A last line without a line feed; a lone carriage return there reads as
  // an empty line, not as no line.
  if (!input.empty() && input.back() != '\n') lines.push_back(current);
  return lines;
}

model_sections split_sections(const std::vector<std::string>& lines) {
  model_sections sections;
  std::size_t next = 0;
  for (std::vector<std::string>* section : {&sections.decomposition, &sections.dependencies}) {
    for (;;) {
      const std::string line = next < lines.size() ? lines[next++] : std::string();
      sections.echo += line + '\n';
      if (line.empty()) break;
      section->push_back(line);
    }
  }
  return sections;
}

}  // namespace fdp::fuzz
