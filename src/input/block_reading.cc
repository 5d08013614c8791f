// SPDX-License-Identifier: MIT
#include "input/block_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "input/line_grammar.h"
#include "input/memory_lines.h"
#include "input/partitioned_uniques.h"

namespace fdp {

namespace {

// Lines handed to the parsers at once, as the command reads them.
constexpr std::size_t batch_size = 4096;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// A block's lines: how many begin in it, and its first two empty lines.
struct block_scan {
  std::size_t lines = 0;
  std::size_t empties = 0;
  std::size_t empty_line[2] = {};   // their numbers among the block's lines, from 0
  std::size_t empty_begin[2] = {};  // their first byte
  std::size_t empty_end[2] = {};    // one past their line feed (or the end of the bytes)
};

block_scan scan_block(std::string_view bytes, std::size_t begin, std::size_t end) {
  block_scan scan;
  memory_lines lines(bytes.substr(begin, end - begin));
  std::string_view line;
  std::size_t at = 0;
  while (lines.next(line)) {
    if (line.empty() && scan.empties < 2) {
      scan.empty_line[scan.empties] = scan.lines;
      scan.empty_begin[scan.empties] = begin + at;
      scan.empty_end[scan.empties] = begin + lines.position();
      ++scan.empties;
    }
    at = lines.position();
    ++scan.lines;
  }
  return scan;
}

// A run of lines of one section within one block, read into a design of
// its own: its names numbered in order of first appearance within it.
struct piece {
  std::size_t begin = 0;       // its bytes
  std::size_t end = 0;
  std::size_t first_line = 0;  // the number of its first line, from 1
  design local;
  // Read for the verdict alone: the first record whose right side has a
  // name that its left side lacks and no schema holds, if any (the reading
  // stopped there).
  std::size_t lost = none;
  std::string lost_name;
};

// Reads the piece's lines; `held(text)` says whether a schema holds the
// name `text`, and is asked only when `settle` (the verdict alone).
template <typename Held>
void read_piece(std::string_view bytes, piece& p, bool dependencies, bool keep_lines, bool settle, Held held) {
  memory_lines lines(bytes.substr(p.begin, p.end - p.begin));
  std::vector<std::string_view> batch;
  std::vector<line_effect> effects;
  line_scratch scratch;
  // By local name id: 0 not asked yet, 1 held by a schema, 2 not.
  std::vector<std::uint8_t> held_marks;
  std::vector<name_id> unheld_left;
  auto line = static_cast<std::uint32_t>(p.first_line);
  std::string_view text;
  bool more = true;
  while (more) {
    batch.clear();
    while (batch.size() < batch_size && (more = lines.next(text))) batch.push_back(text);
    if (batch.empty()) break;
    effects.clear();
    const std::size_t listed = p.local.dependencies.size();
    if (dependencies) {
      parse_dependency_lines(batch, p.local.names, p.local.dependencies, scratch, effects);
    } else {
      parse_schema_lines(batch, p.local.names, p.local.schemas, scratch, effects);
    }
    for (const line_effect effect : effects) {
      if (effect == line_effect::added && keep_lines) {
        (dependencies ? p.local.dependency_lines : p.local.schema_lines).push_back(line);
      }
      ++line;
    }
    if (!dependencies || !settle) continue;
    held_marks.resize(p.local.names.size(), 0);
    const auto unheld = [&](name_id name) {
      if (held_marks[name] == 0) held_marks[name] = held(p.local.names.text(name)) ? 1 : 2;
      return held_marks[name] == 2;
    };
    for (std::size_t r = listed; r < p.local.dependencies.size(); ++r) {
      const dependency_view read = p.local.dependencies[r];
      if (std::none_of(read.right.begin(), read.right.end(), unheld)) continue;
      unheld_left.clear();
      std::copy_if(read.left.begin(), read.left.end(), std::back_inserter(unheld_left), unheld);
      std::sort(unheld_left.begin(), unheld_left.end());
      for (const name_id name : read.right) {
        if (unheld(name) && !std::binary_search(unheld_left.begin(), unheld_left.end(), name)) {
          p.lost = r;
          p.lost_name = std::string(p.local.names.text(name));
          return;
        }
      }
    }
  }
}

// The names of pieces merged into one table: found equal partition by
// partition, numbered in order of first appearance. Pieces come in input
// order, in one or more calls of `merge`; `ids[k]` then maps piece k's
// names to the merged table's.
class name_merge {
 public:
  name_merge(name_table& merged, hash_key key, const task_runner& run) : merged_(merged), key_(key), run_(run) {}

  void merge(std::span<piece* const> pieces) {
    const std::size_t first = pieces_.size();
    pieces_.insert(pieces_.end(), pieces.begin(), pieces.end());
    ids_.resize(pieces_.size());
    std::vector<std::size_t> sizes(pieces.size());
    for (std::size_t j = 0; j < pieces.size(); ++j) sizes[j] = pieces[j]->local.names.size();
    uniques_.find(
        sizes, [this](partitioned_uniques::entry e) { return text_hash(e); },
        [this](partitioned_uniques::entry a, partitioned_uniques::entry b) { return text(a) == text(b); }, run_);
    for (std::size_t p = 0; p < partitioned_uniques::partitions; ++p) first_ids_[p].resize(uniques_.kinds_in(p));
    // Each piece's new names take the next ids, in its order: first count
    // them, then number them piece by piece, then the others take the ids
    // of their first entries.
    std::vector<std::size_t> bases(pieces.size() + 1, merged_.size());
    run_(pieces.size(), [&](std::size_t j) {
      std::size_t firsts = 0;
      for (std::size_t i = 0; i < sizes[j]; ++i) firsts += partitioned_uniques::is_first(uniques_.kind(first + j, i));
      bases[j + 1] = firsts;
    });
    for (std::size_t j = 0; j < pieces.size(); ++j) bases[j + 1] += bases[j];
    run_(pieces.size(), [&](std::size_t j) {
      std::vector<name_id>& ids = ids_[first + j];
      ids.assign(sizes[j], no_entry);
      auto next = static_cast<name_id>(bases[j]);
      for (std::size_t i = 0; i < sizes[j]; ++i) {
        const std::uint32_t kind = uniques_.kind(first + j, i);
        if (!partitioned_uniques::is_first(kind)) continue;
        ids[i] = next;
        first_ids_[uniques_.partition(first + j, i)][partitioned_uniques::number(kind)] = next;
        ++next;
      }
    });
    run_(pieces.size(), [&](std::size_t j) {
      std::vector<name_id>& ids = ids_[first + j];
      for (std::size_t i = 0; i < sizes[j]; ++i) {
        const std::uint32_t kind = uniques_.kind(first + j, i);
        if (!partitioned_uniques::is_first(kind)) {
          ids[i] = first_ids_[uniques_.partition(first + j, i)][partitioned_uniques::number(kind)];
        }
      }
      uniques_.forget_part(first + j);
    });
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const std::vector<name_id>& ids = ids_[first + j];
      const name_table& local = pieces[j]->local.names;
      for (std::size_t i = 0; i < sizes[j]; ++i) {
        if (ids[i] == merged_.size()) merged_.append_new(local.text(static_cast<name_id>(i)));
      }
    }
  }

  // Whether a merged name is `name`. Only reads.
  [[nodiscard]] bool holds(std::string_view name) const {
    const std::uint64_t hash = keyed_hash(name, key_);
    return uniques_.find_kind(hash, [&](partitioned_uniques::entry e) { return text(e) == name; }) != no_entry;
  }

  [[nodiscard]] const std::vector<name_id>& ids(std::size_t piece) const { return ids_[piece]; }
  void forget_ids(std::size_t piece) { std::vector<name_id>().swap(ids_[piece]); }

 private:
  [[nodiscard]] std::string_view text(partitioned_uniques::entry e) const {
    return pieces_[e.part]->local.names.text(e.index);
  }
  [[nodiscard]] std::uint64_t text_hash(partitioned_uniques::entry e) const {
    return pieces_[e.part]->local.names.hash(text(e));
  }
  name_table& merged_;
  hash_key key_;
  const task_runner& run_;
  std::vector<piece*> pieces_;
  std::vector<std::vector<name_id>> ids_;
  partitioned_uniques uniques_;
  std::vector<name_id> first_ids_[partitioned_uniques::partitions];  // [p][kind]: the kind's merged id
};

// Renames each piece's names to the merged ids, in place.
void rename_pieces(std::span<piece* const> pieces, std::size_t first, const name_merge& names, bool dependencies,
                   const task_runner& run) {
  run(pieces.size(), [&](std::size_t j) {
    const std::vector<name_id>& ids = names.ids(first + j);
    const auto rename = [&ids](name_id id) { return ids[id]; };
    if (dependencies) {
      pieces[j]->local.dependencies.rename_all(rename);
    } else {
      pieces[j]->local.schemas.rename_all(rename);
    }
  });
}

// Which schemas (or records) of the renamed pieces are the first of their
// kind over all pieces; `counts[j]`: how many of piece j take part.
template <typename HashOf, typename Same>
partitioned_uniques find_firsts(std::span<const std::size_t> counts, HashOf hash_of, Same same,
                                const task_runner& run) {
  partitioned_uniques uniques;
  uniques.find(counts, hash_of, same, run);
  return uniques;
}

}  // namespace

blocks_read read_design_in_blocks(std::string_view bytes, std::span<const std::size_t> starts, hash_key key,
                                  bool keep_lines, const task_runner& run) {
  // The blocks' lines and empty lines, at once.
  const std::size_t blocks = starts.size();
  const auto block_end = [&](std::size_t b) { return b + 1 < blocks ? starts[b + 1] : bytes.size(); };
  std::vector<block_scan> scans(blocks);
  run(blocks, [&](std::size_t b) { scans[b] = scan_block(bytes, starts[b], block_end(b)); });

  // The two empty lines that end the sections: their numbers (from 1) and
  // bytes, where the bytes hold them.
  std::size_t found = 0;
  std::size_t empty_number[2] = {none, none};
  std::size_t empty_begin[2] = {bytes.size(), bytes.size()};
  std::size_t empty_end[2] = {bytes.size(), bytes.size()};
  std::vector<std::size_t> first_lines(blocks);
  std::size_t total_lines = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    first_lines[b] = total_lines + 1;
    for (std::size_t e = 0; e < scans[b].empties && found < 2; ++e, ++found) {
      empty_number[found] = total_lines + 1 + scans[b].empty_line[e];
      empty_begin[found] = scans[b].empty_begin[e];
      empty_end[found] = scans[b].empty_end[e];
    }
    total_lines += scans[b].lines;
  }

  blocks_read result;
  result.ends_fed = 2 - found;
  result.read.consumed = found == 2 ? empty_end[1] : bytes.size();
  result.read.lines = found == 2 ? empty_number[1] : total_lines + result.ends_fed;
  result.read.status = read_status::complete;

  // The pieces: each block's lines before the first empty line, and those
  // between the two.
  std::vector<std::unique_ptr<piece>> schema_pieces;
  std::vector<std::unique_ptr<piece>> dependency_pieces;
  const std::size_t sections_end[2] = {empty_number[0], empty_number[1]};
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = first_lines[b];
    const std::size_t last = first + scans[b].lines;  // one past
    for (int s = 0; s < 2; ++s) {
      const std::size_t from = s == 0 ? first : std::max(first, empty_number[0] == none ? none : empty_number[0] + 1);
      const std::size_t to = std::min(last, sections_end[s]);
      if (from == none || from >= to) continue;
      auto p = std::make_unique<piece>();
      p->begin = s == 0 ? starts[b] : std::max(starts[b], empty_end[0]);
      p->end = std::min(block_end(b), empty_begin[s]);
      p->first_line = from;
      p->local = design(key);
      (s == 0 ? schema_pieces : dependency_pieces).push_back(std::move(p));
    }
  }
  std::vector<piece*> all;
  for (const auto& p : schema_pieces) all.push_back(p.get());
  const std::size_t schema_count = all.size();
  for (const auto& p : dependency_pieces) all.push_back(p.get());
  const std::span<piece* const> schema_span(all.data(), schema_count);

  design& merged = result.read.result;
  merged = design(key);
  name_merge names(merged.names, key, run);

  // The schemas: read, their names merged, renamed, found unique.
  run(schema_count, [&](std::size_t j) {
    read_piece(bytes, *schema_span[j], false, keep_lines, false, [](std::string_view) { return true; });
  });
  names.merge(schema_span);
  rename_pieces(schema_span, 0, names, false, run);
  {
    std::vector<std::size_t> counts(schema_count);
    for (std::size_t j = 0; j < schema_count; ++j) counts[j] = schema_span[j]->local.schemas.size();
    const auto schema_of = [&](partitioned_uniques::entry e) { return schema_span[e.part]->local.schemas[e.index]; };
    const partitioned_uniques firsts = find_firsts(
        counts, [&](partitioned_uniques::entry e) { return set_hash(schema_of(e), key); },
        [&](partitioned_uniques::entry a, partitioned_uniques::entry b) {
          const attribute_span x = schema_of(a);
          const attribute_span y = schema_of(b);
          return x.size() == y.size() && same_schema(x, y);
        },
        run);
    for (std::size_t j = 0; j < schema_count; ++j) {
      const design& local = schema_span[j]->local;
      for (std::size_t s = 0; s < counts[j]; ++s) {
        if (!partitioned_uniques::is_first(firsts.kind(j, s))) continue;
        merged.schemas.append_new(local.schemas[s]);
        if (keep_lines) merged.schema_lines.push_back(local.schema_lines[s]);
      }
      names.forget_ids(j);
    }
  }
  for (std::size_t j = 0; j < schema_count; ++j) {
    design& local = schema_span[j]->local;
    local.schemas = schema_list();
    local.schema_lines = std::vector<std::uint32_t>();
  }

  // The dependencies, read once the schemas' names are known: for the
  // verdict alone, a piece stops at a record that settles it.
  const std::size_t dependency_count = all.size() - schema_count;
  const std::span<piece* const> dependency_span(all.data() + schema_count, dependency_count);
  const bool settle = !keep_lines;
  run(dependency_count, [&](std::size_t j) {
    read_piece(bytes, *dependency_span[j], true, keep_lines, settle,
               [&names](std::string_view name) { return names.holds(name); });
  });
  for (piece* p : dependency_span) {
    if (p->lost == none) continue;
    // The smallest design of the same verdict, as design_reader makes it.
    design smallest(key);
    const name_id name = smallest.names.intern(p->lost_name);
    smallest.dependencies.add_unique({}, {&name, 1});
    merged = std::move(smallest);
    return result;
  }
  names.merge(dependency_span);
  rename_pieces(dependency_span, schema_count, names, true, run);
  std::vector<std::size_t> counts(dependency_count);
  for (std::size_t j = 0; j < dependency_count; ++j) counts[j] = dependency_span[j]->local.dependencies.size();
  const auto record_of = [&](partitioned_uniques::entry e) {
    return dependency_span[e.part]->local.dependencies[e.index];
  };
  const partitioned_uniques firsts = find_firsts(
      counts,
      [&](partitioned_uniques::entry e) {
        const dependency_view r = record_of(e);
        return merged.dependencies.hash(r.left, r.right);
      },
      [&](partitioned_uniques::entry a, partitioned_uniques::entry b) {
        return same_dependency(record_of(a), record_of(b));
      },
      run);
  for (std::size_t j = 0; j < dependency_count; ++j) {
    const design& local = dependency_span[j]->local;
    for (std::size_t r = 0; r < counts[j]; ++r) {
      if (!partitioned_uniques::is_first(firsts.kind(j, r))) continue;
      const dependency_view record = local.dependencies[r];
      merged.dependencies.append_as_is(record.left, record.right);
      if (keep_lines) merged.dependency_lines.push_back(local.dependency_lines[r]);
    }
  }
  return result;
}

std::vector<std::size_t> block_starts(std::string_view bytes, std::size_t count) {
  std::vector<std::size_t> starts{0};
  for (std::size_t b = 1; b < count; ++b) {
    const std::size_t cut = bytes.size() / count * b;
    if (cut <= starts.back()) continue;
    const std::size_t feed = bytes.find('\n', cut - 1);
    if (feed == std::string_view::npos || feed + 1 >= bytes.size()) break;
    if (feed + 1 > starts.back()) starts.push_back(feed + 1);
  }
  return starts;
}

void append_echo(std::string_view bytes, std::string& out) {
  memory_lines lines(bytes);
  std::string_view line;
  while (lines.next(line)) {
    out.append(line);
    out += '\n';
  }
}

bool echo_is_verbatim(std::string_view bytes) {
  return bytes.empty() || (bytes.back() == '\n' && std::memchr(bytes.data(), '\r', bytes.size()) == nullptr);
}

}  // namespace fdp
