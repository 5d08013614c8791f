#include "input/line_grammar.h"

namespace fdp {

bool line_scratch::take(std::string_view text, name_table& names, unsigned side) {
  if (names.full()) return false;
  const name_id id = names.intern(text);
  if (id >= marks_.size()) marks_.resize(names.size(), 0);
  const auto bit = static_cast<std::uint8_t>(1U << side);
  if ((marks_[id] & bit) == 0) {
    marks_[id] = static_cast<std::uint8_t>(marks_[id] | bit);
    sides_[side].push_back(id);
  }
  return true;
}

bool line_scratch::first_sight(name_id id, std::size_t name_count) {
  if (id >= marks_.size()) marks_.resize(name_count, 0);
  if (marks_[id] != 0) return false;
  marks_[id] = 1;
  return true;
}

void line_scratch::forget(attribute_span ids) {
  for (const name_id id : ids) marks_[id] = 0;
}

void line_scratch::clear() {
  for (attribute_list& side : sides_) {
    for (const name_id id : side) marks_[id] = 0;
    side.clear();
  }
}

namespace {

// Forgets the line however the parser leaves.
class line_guard {
 public:
  explicit line_guard(line_scratch& scratch) : scratch_(&scratch) {}
  line_guard(const line_guard&) = delete;
  line_guard& operator=(const line_guard&) = delete;
  ~line_guard() { scratch_->clear(); }

 private:
  line_scratch* scratch_;
};

line_effect effect(bool added) { return added ? line_effect::added : line_effect::duplicate; }

bool is_ordinary(char byte) { return byte != ',' && byte != '-' && byte != '>'; }

}  // namespace

line_effect parse_schema_line(std::string_view line, name_table& names, schema_list& schemas, line_scratch& scratch) {
  const line_guard forget(scratch);
  std::size_t begin = 0;
  for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', begin)) {
    if (!scratch.take(line.substr(begin, comma - begin), names, 0)) return line_effect::too_large;
    begin = comma + 1;
  }
  if (begin < line.size() && !scratch.take(line.substr(begin), names, 0)) return line_effect::too_large;
  if (!schemas.fits(scratch.names())) return line_effect::too_large;
  return effect(schemas.add_unique(scratch.side(0)));
}

line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies,
                                  line_scratch& scratch) {
  const line_guard forget(scratch);
  constexpr unsigned left = 0;
  constexpr unsigned right = 1;
  std::string pending;
  bool dash = false;
  bool on_left = true;
  const auto commit_to = [&](unsigned side) {
    const bool taken = scratch.take(pending, names, side);
    pending.clear();
    return taken;
  };
  std::size_t i = 0;
  while (i < line.size()) {
    const char byte = line[i];
    if (is_ordinary(byte)) {
      // A run of ordinary bytes goes to the pending name at once.
      std::size_t end = i + 1;
      while (end < line.size() && is_ordinary(line[end])) ++end;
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
        if (!commit_to(left)) return line_effect::too_large;
        on_left = false;
        dash = false;
      } else {
        pending += '>';
      }
    } else {  // ','
      if (!commit_to(on_left ? left : right)) return line_effect::too_large;
      dash = false;
    }
    ++i;
  }
  if (!pending.empty() && !commit_to(right)) return line_effect::too_large;
  if (!dependencies.fits(scratch.names())) return line_effect::too_large;
  return effect(dependencies.add_unique(scratch.side(left), scratch.side(right)));
}

}  // namespace fdp
