#include "input/line_grammar.h"

namespace fdp {

bool line_scratch::first_on(name_id id, unsigned side, std::size_t name_count) {
  if (id >= marks_.size()) marks_.resize(name_count, 0);
  const auto bit = static_cast<std::uint8_t>(1U << side);
  if ((marks_[id] & bit) != 0) return false;
  marks_[id] = static_cast<std::uint8_t>(marks_[id] | bit);
  return true;
}

bool line_scratch::take_sides(std::string_view bytes, name_table& names) {
  return intern_tokens(bytes, names, [this](name_id id, unsigned side) { sides_[side].push_back(id); });
}

void line_scratch::forget(attribute_span ids, unsigned side) {
  const auto keep = static_cast<std::uint8_t>(~(1U << side));
  for (const name_id id : ids) marks_[id] = static_cast<std::uint8_t>(marks_[id] & keep);
}

void line_scratch::clear() {
  for (unsigned side = 0; side < 2; ++side) {
    forget(sides_[side], side);
    sides_[side].clear();
  }
  tokens.clear();
  pool.clear();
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
    scratch.tokens.push_back({begin, comma - begin, 0});
    begin = comma + 1;
  }
  if (begin < line.size()) scratch.tokens.push_back({begin, line.size() - begin, 0});
  // The schema is built in place in the list, so that a line of millions
  // of names is stored once.
  const bool interned = scratch.intern_tokens(line, names, [&schemas](name_id id, unsigned) { schemas.push_open(id); });
  const attribute_span schema = schemas.open_schema();
  scratch.forget(schema, 0);
  if (!interned || !schemas.fits(0)) {  // the open schema counts already
    schemas.drop_open();
    return line_effect::too_large;
  }
  return effect(schemas.close_open());
}

line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies,
                                  line_scratch& scratch) {
  const line_guard forget(scratch);
  constexpr unsigned left = 0;
  constexpr unsigned right = 1;
  // The names are gathered in the pool first (a name may drop a dash of
  // the line), then interned together.
  std::string& pool = scratch.pool;
  std::size_t pending = 0;  // where the pending name begins in the pool
  bool dash = false;
  bool on_left = true;
  const auto commit_to = [&](unsigned side) {
    scratch.tokens.push_back({pending, pool.size() - pending, side});
    pending = pool.size();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    const char byte = line[i];
    if (is_ordinary(byte)) {
      // A run of ordinary bytes goes to the pending name at once.
      std::size_t end = i + 1;
      while (end < line.size() && is_ordinary(line[end])) ++end;
      if (dash) pool += '-';
      pool.append(line.substr(i, end - i));
      dash = false;
      i = end;
      continue;
    }
    if (byte == '-') {
      dash = true;
    } else if (byte == '>') {
      if (dash) {
        commit_to(left);
        on_left = false;
        dash = false;
      } else {
        pool += '>';
      }
    } else {  // ','
      commit_to(on_left ? left : right);
      dash = false;
    }
    ++i;
  }
  if (pool.size() > pending) commit_to(right);
  if (!scratch.take_sides(pool, names) || !dependencies.fits(scratch.names())) return line_effect::too_large;
  return effect(dependencies.add_unique(scratch.side(left), scratch.side(right)));
}

}  // namespace fdp
