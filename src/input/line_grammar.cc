// SPDX-License-Identifier: MIT
#include "input/line_grammar.h"

#include <algorithm>

namespace fdp {

namespace {

// Names interned together: enough for the lookups of many short lines to
// wait for the memory at once, few enough to stay in the first-level cache.
constexpr std::size_t settle_size = 256;
// Names between the stages of the interning pipeline (slot, offsets, bytes,
// lookup), and lines between asking for a collection's index slot and
// probing it.
constexpr std::size_t name_distance = 8;
constexpr std::size_t line_distance = 4;
// A line of at most this many names finds its repeats by scanning what it
// kept; a longer one by the marks.
constexpr std::size_t scan_limit = 16;

bool is_ordinary(char byte) { return byte != ',' && byte != '-' && byte != '>'; }

line_effect effect(bool added) { return added ? line_effect::added : line_effect::duplicate; }

// The lines of one call: names are gathered as tokens, and every
// `settle_size` names (or at the end) the pending names are interned in a
// pipeline and each line is kept, in order. Only the line being read may
// be pending across a settle; its names already kept stay in the open
// schema or in the scratch's sides until its end.
template <typename Names>
class lines_parser {
 public:
  lines_parser(Names& names, schema_list* schemas, dependency_list* dependencies, line_scratch& scratch,
               std::vector<line_effect>& effects)
      : names_(names), schemas_(schemas), dependencies_(dependencies), s_(scratch), effects_(effects) {}
  lines_parser(const lines_parser&) = delete;
  lines_parser& operator=(const lines_parser&) = delete;
  ~lines_parser() { forget_all(); }

  void run(std::span<const std::string_view> lines) {
    for (const std::string_view line : lines) {
      if (schemas_ != nullptr) {
        split_schema_line(line);
      } else {
        split_dependency_line(line);
      }
      if (failed_) return;
      s_.line_ends.push_back(s_.tokens.size());
      if (s_.line_ends.size() >= settle_size) settle();
      if (failed_) return;
    }
    settle();
  }

 private:
  [[nodiscard]] std::string_view text(std::size_t i) const {
    const line_scratch::token& t = s_.tokens[i];
    if (t.base != nullptr) return {t.base + t.begin, t.length};
    return std::string_view(s_.pool).substr(t.begin, t.length);
  }

  void add_token(const char* base, std::size_t begin, std::size_t length, unsigned side) {
    s_.tokens.push_back({base, begin, length, side});
    pending_ = s_.pool.size();
    if (s_.tokens.size() >= settle_size) settle();
  }

  void split_schema_line(std::string_view line) {
    std::size_t begin = 0;
    for (std::size_t comma = line.find(','); !failed_ && comma != std::string_view::npos;
         comma = line.find(',', begin)) {
      add_token(line.data(), begin, comma - begin, 0);
      begin = comma + 1;
    }
    if (!failed_ && begin < line.size()) add_token(line.data(), begin, line.size() - begin, 0);
  }

  // A name may drop a dash of the line, so the names are assembled in the
  // pool; `pending_` is where the name being assembled begins.
  void split_dependency_line(std::string_view line) {
    constexpr unsigned left = 0;
    constexpr unsigned right = 1;
    std::string& pool = s_.pool;
    pending_ = pool.size();
    bool dash = false;
    bool on_left = true;
    const auto commit_to = [&](unsigned side) { add_token(nullptr, pending_, pool.size() - pending_, side); };
    std::size_t i = 0;
    while (i < line.size() && !failed_) {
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
    if (!failed_ && pool.size() > pending_) commit_to(right);
  }

  // Interns the pending names in order, each lookup's slot, the stored
  // name's offsets and its bytes asked for a few names ahead. Returns how
  // many were interned: fewer than all when the table is full.
  std::size_t intern_pending() {
    const std::size_t count = s_.tokens.size();
    s_.hashes.resize(count);
    s_.ids.resize(count);
    constexpr std::size_t d = name_distance;
    for (std::size_t i = 0; i < count + 3 * d; ++i) {
      if (i < count) {
        s_.hashes[i] = names_.hash(text(i));
        names_.prefetch_slot(s_.hashes[i]);
      }
      // The candidate of each name waits in its id until the lookup.
      if (i >= d && i - d < count) s_.ids[i - d] = names_.candidate(s_.hashes[i - d]);
      if (i >= 2 * d && i - 2 * d < count) names_.prefetch_text(s_.ids[i - 2 * d]);
      if (i >= 3 * d && i - 3 * d < count) {
        const std::size_t j = i - 3 * d;
        if (names_.full()) return j;
        s_.ids[j] = names_.intern_hashed(text(j), s_.hashes[j], s_.ids[j]);
      }
    }
    return count;
  }

  // The hash under which the line of tokens [begin, end) is indexed, if
  // none of its names is a repeat.
  [[nodiscard]] std::uint64_t line_hash(std::size_t begin, std::size_t end) {
    if (schemas_ != nullptr) return schemas_->hash(attribute_span(s_.ids).subspan(begin, end - begin));
    // "A->B,C->D" is A,C->B,D: the sides may interleave.
    attribute_list& left = s_.line_sides[0];
    attribute_list& right = s_.line_sides[1];
    left.clear();
    right.clear();
    for (std::size_t t = begin; t < end; ++t) (s_.tokens[t].side == 0 ? left : right).push_back(s_.ids[t]);
    return dependencies_->hash(left, right);
  }

  void prefetch(std::uint64_t hash) const {
    if (schemas_ != nullptr) {
      schemas_->prefetch(hash);
    } else {
      dependencies_->prefetch(hash);
    }
  }

  [[nodiscard]] attribute_span kept(unsigned side) const {
    return schemas_ != nullptr ? schemas_->open_schema() : attribute_span(s_.sides[side]);
  }

  void keep(name_id id, unsigned side) {
    if (marking_) {
      if (id >= s_.marks.size()) s_.marks.resize(names_.size(), 0);
      const auto bit = static_cast<std::uint8_t>(1U << side);
      if ((s_.marks[id] & bit) != 0) return;
      s_.marks[id] = static_cast<std::uint8_t>(s_.marks[id] | bit);
    } else {
      // At most `scan_limit` names to scan: inline, not the general call.
      const attribute_span names = kept(side);
      if (std::find(names.begin(), names.end(), id) != names.end()) return;
    }
    if (schemas_ != nullptr) {
      schemas_->push_open(id);
    } else {
      s_.sides[side].push_back(id);
    }
  }

  void forget_marks() {
    if (!marking_) return;
    for (unsigned side = 0; side < 2; ++side) {
      const auto clear = static_cast<std::uint8_t>(~(1U << side));
      for (const name_id id : kept(side)) s_.marks[id] = static_cast<std::uint8_t>(s_.marks[id] & clear);
      if (schemas_ != nullptr) break;
    }
  }

  // Forgets the line being kept.
  void drop_line() {
    forget_marks();
    if (schemas_ != nullptr) {
      schemas_->drop_open();
    } else {
      s_.sides[0].clear();
      s_.sides[1].clear();
    }
    started_ = false;
  }

  // Closes the line being kept; `hash` is its hash when every name it
  // brought was kept, as no repeat was dropped, else `no_hash`.
  static constexpr std::uint64_t no_hash = 0;
  line_effect close_line(std::uint64_t hash) {
    forget_marks();
    started_ = false;
    if (schemas_ != nullptr) {
      if (!schemas_->fits(0)) {  // the open schema counts already
        schemas_->drop_open();
        return line_effect::too_large;
      }
      return effect(hash != no_hash ? schemas_->close_open(hash) : schemas_->close_open());
    }
    line_effect result = line_effect::too_large;
    const attribute_span left = s_.sides[0];
    const attribute_span right = s_.sides[1];
    if (dependencies_->fits(left.size() + right.size())) {
      result = effect(hash != no_hash ? dependencies_->add_unique(left, right, hash)
                                      : dependencies_->add_unique(left, right));
    }
    s_.sides[0].clear();
    s_.sides[1].clear();
    return result;
  }

  [[nodiscard]] std::size_t kept_count() const {
    return schemas_ != nullptr ? schemas_->open_schema().size() : s_.sides[0].size() + s_.sides[1].size();
  }

  // Keeps tokens [begin, end) for the line being kept, which has `count`
  // names in all, or `unknown` when it goes on after the pending tokens.
  static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
  void keep_tokens(std::size_t begin, std::size_t end, std::size_t count) {
    if (!started_) {
      marking_ = count > scan_limit;
      started_ = true;
    }
    for (std::size_t t = begin; t < end; ++t) keep(s_.ids[t], s_.tokens[t].side);
  }

  void settle() {
    const std::size_t interned = intern_pending();
    const std::vector<std::size_t>& ends = s_.line_ends;
    // The hashes of the lines wholly pending, each computed once: asked
    // for `line_distance` lines ahead, used again when the line closes.
    std::vector<std::uint64_t>& hashes = s_.line_hashes;
    hashes.assign(ends.size(), no_hash);
    for (std::size_t k = started_ ? 1 : 0; k < ends.size() && ends[k] <= interned; ++k) {
      hashes[k] = line_hash(k == 0 ? 0 : ends[k - 1], ends[k]);
      if (hashes[k] == no_hash) hashes[k] = 1;  // an unlucky hash only loses its reuse
    }
    for (std::size_t k = 0; k < ends.size() && k < line_distance; ++k) prefetch(hashes[k]);
    std::size_t begin = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
      const std::size_t end = ends[k];
      if (k + line_distance < ends.size()) prefetch(hashes[k + line_distance]);
      const bool whole = !started_;
      keep_tokens(begin, std::min(end, interned), end - begin);
      if (interned < end) return fail();
      const bool no_repeat = whole && kept_count() == end - begin;
      effects_.push_back(close_line(no_repeat ? hashes[k] : no_hash));
      if (effects_.back() == line_effect::too_large) return fail();
      begin = end;
    }
    if (begin < s_.tokens.size()) {
      keep_tokens(begin, std::min(s_.tokens.size(), interned), unknown);
      if (interned < s_.tokens.size()) return fail();
    }
    clear_pending();
  }

  void fail() {
    if (effects_.empty() || effects_.back() != line_effect::too_large) effects_.push_back(line_effect::too_large);
    if (started_) drop_line();
    failed_ = true;
    clear_pending();
  }

  void clear_pending() {
    s_.tokens.clear();
    s_.line_ends.clear();
    s_.pool.erase(0, pending_);
    pending_ = 0;
  }

  // However the call ends, the scratch is left clean for the next one.
  void forget_all() {
    if (started_) drop_line();
    s_.tokens.clear();
    s_.line_ends.clear();
    s_.pool.clear();
  }

  Names& names_;
  schema_list* schemas_;
  dependency_list* dependencies_;
  line_scratch& s_;
  std::vector<line_effect>& effects_;
  std::size_t pending_ = 0;
  bool started_ = false;  // some names of the line being kept are kept
  bool marking_ = false;  // the line being kept finds repeats by the marks
  bool failed_ = false;
};

}  // namespace

void parse_schema_lines(std::span<const std::string_view> lines, name_table& names, schema_list& schemas,
                        line_scratch& scratch, std::vector<line_effect>& effects) {
  lines_parser<name_table>(names, &schemas, nullptr, scratch, effects).run(lines);
}

void parse_dependency_lines(std::span<const std::string_view> lines, name_table& names, dependency_list& dependencies,
                            line_scratch& scratch, std::vector<line_effect>& effects) {
  lines_parser<name_table>(names, nullptr, &dependencies, scratch, effects).run(lines);
}

void parse_dependency_lines(std::span<const std::string_view> lines, layered_names& names,
                            dependency_list& dependencies, line_scratch& scratch, std::vector<line_effect>& effects) {
  lines_parser<layered_names>(names, nullptr, &dependencies, scratch, effects).run(lines);
}

line_effect parse_schema_line(std::string_view line, name_table& names, schema_list& schemas, line_scratch& scratch) {
  std::vector<line_effect> effects;
  parse_schema_lines({&line, 1}, names, schemas, scratch, effects);
  return effects.front();
}

line_effect parse_dependency_line(std::string_view line, name_table& names, dependency_list& dependencies,
                                  line_scratch& scratch) {
  std::vector<line_effect> effects;
  parse_dependency_lines({&line, 1}, names, dependencies, scratch, effects);
  return effects.front();
}

}  // namespace fdp
