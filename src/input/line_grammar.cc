#include "input/line_grammar.h"

namespace fdp {

bool line_scratch::first_on(name_id id, unsigned side, std::size_t name_count) {
  if (id >= marks_.size()) marks_.resize(name_count, 0);
  const auto bit = static_cast<std::uint8_t>(1U << side);
  if ((marks_[id] & bit) != 0) return false;
  marks_[id] = static_cast<std::uint8_t>(marks_[id] | bit);
  return true;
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
  count_ = 0;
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
  // The schema is built in place in the list, so that a line of millions
  // of names is stored once.
  const auto keep = [&schemas](name_id id, unsigned) { schemas.push_open(id); };
  bool interned = true;
  std::size_t begin = 0;
  for (std::size_t comma = line.find(','); interned && comma != std::string_view::npos; comma = line.find(',', begin)) {
    interned = scratch.add(line, begin, comma - begin, 0, names, keep);
    begin = comma + 1;
  }
  if (interned && begin < line.size()) interned = scratch.add(line, begin, line.size() - begin, 0, names, keep);
  if (interned) interned = scratch.flush(line, names, keep);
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
  // The names are gathered in the pool (a name may drop a dash of the
  // line), and interned a window at a time; the pool is emptied each time.
  std::string& pool = scratch.pool;
  std::size_t pending = 0;  // where the pending name begins in the pool
  bool dash = false;
  bool on_left = true;
  bool interned = true;
  const auto keep = scratch.keep_in_sides();
  const auto commit_to = [&](unsigned side) {
    interned = interned && scratch.add(pool, pending, pool.size() - pending, side, names, keep);
    if (scratch.none_pending()) pool.clear();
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
  if (!interned || !scratch.flush(pool, names, keep) || !dependencies.fits(scratch.names())) {
    return line_effect::too_large;
  }
  return effect(dependencies.add_unique(scratch.side(left), scratch.side(right)));
}

}  // namespace fdp
