#include "input/design_reader.h"

#include <cstdint>
#include <utility>

#include "input/memory_lines.h"

namespace fdp {

read_status design_reader::feed(std::string_view line) {
  if (section_ == section::done) return read_status::complete;
  ++lines_;
  if (line.empty()) {
    section_ = section_ == section::schemas ? section::dependencies : section::done;
    return section_ == section::done ? read_status::complete : read_status::more;
  }
  if (keep_lines_ && lines_ >= no_entry) return read_status::too_large;
  const auto line_number = static_cast<std::uint32_t>(lines_);
  if (section_ == section::schemas) {
    const line_effect effect = parse_schema_line(line, design_.names, design_.schemas, scratch_);
    if (effect == line_effect::too_large) return read_status::too_large;
    if (effect == line_effect::added && keep_lines_) design_.schema_lines.push_back(line_number);
  } else {
    const line_effect effect = parse_dependency_line(line, design_.names, design_.dependencies, scratch_);
    if (effect == line_effect::too_large) return read_status::too_large;
    if (effect == line_effect::added && keep_lines_) design_.dependency_lines.push_back(line_number);
  }
  return read_status::more;
}

read_result read_design(std::string_view bytes, hash_key key) {
  design_reader reader(key);
  memory_lines lines(bytes);
  read_status status = read_status::more;
  while (status == read_status::more) {
    std::string_view line;
    lines.next(line);  // empty at the end of the bytes, as the end of a file reads
    status = reader.feed(line);
  }
  return {reader.take(), status, lines.position(), reader.lines()};
}

}  // namespace fdp
