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
#include "model/prefetch.h"

namespace fdp {

namespace {

// Lines handed to the parsers at once, as the command reads them.
constexpr std::size_t batch_size = 4096;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

block_scan scan_block(std::string_view bytes, std::size_t begin, std::size_t end) {
  block_scan scan;
  memory_lines lines(bytes.substr(begin, end - begin));
  std::string_view line;
  std::size_t at = 0;
  while (lines.next(line)) {
    if (scan.empties == 0)
      scan.commas_before_empty += static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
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
// its own. A piece of schemas numbers its names in order of first
// appearance within it; a piece of dependencies is read against the
// schemas' names, merged by then (`layered`): those keep their ids, and
// only the others are numbered within the piece, after them.
struct piece {
  std::size_t begin = 0;  // its bytes
  std::size_t end = 0;
  std::size_t first_line = 0;  // the number of its first line, from 1
  design local;
  std::unique_ptr<layered_names> layered;
  // Read for the verdict alone: the first record whose right side has a
  // name that its left side lacks and no schema holds, if any (the reading
  // stopped there).
  std::size_t lost = none;

  // The names the piece numbered itself.
  [[nodiscard]] const name_table& own_names() const { return layered ? layered->added() : local.names; }
};

// Reads the piece's lines. For the verdict alone (`settle`), a piece of
// dependencies stops at a record that settles it, as design_reader does:
// an input whose verdict is settled at once costs a batch a piece, not the
// whole of its dependencies in memory.
void read_piece(std::string_view bytes, piece& p, bool keep_lines, bool settle) {
  memory_lines lines(bytes.substr(p.begin, p.end - p.begin));
  std::vector<std::string_view> batch;
  std::vector<line_effect> effects;
  line_scratch scratch;
  std::vector<name_id> unheld_left;
  auto line = static_cast<std::uint32_t>(p.first_line);
  std::string_view text;
  const bool dependencies = p.layered != nullptr;
  const std::size_t held = dependencies ? p.layered->known_size() : 0;
  const auto unheld = [held](name_id name) { return name >= held; };
  bool more = true;
  while (more) {
    batch.clear();
    while (batch.size() < batch_size && (more = lines.next(text))) batch.push_back(text);
    if (batch.empty()) break;
    effects.clear();
    const std::size_t listed = p.local.dependencies.size();
    if (dependencies) {
      parse_dependency_lines(batch, *p.layered, p.local.dependencies, scratch, effects);
    } else {
      parse_schema_lines(batch, p.local.names, p.local.schemas, scratch, effects);
    }
    if (!more && !dependencies) {
      // The merge reads the names by id alone: the index goes at once.
      p.local.names.release_index();
      p.local.schemas.release_index();
    }
    for (const line_effect effect : effects) {
      if (effect == line_effect::added && keep_lines) {
        (dependencies ? p.local.dependency_lines : p.local.schema_lines).push_back(line);
      }
      ++line;
    }
    if (!dependencies || !settle) continue;
    for (std::size_t r = listed; r < p.local.dependencies.size(); ++r) {
      const dependency_view read = p.local.dependencies[r];
      if (std::none_of(read.right.begin(), read.right.end(), unheld)) continue;
      unheld_left.clear();
      std::copy_if(read.left.begin(), read.left.end(), std::back_inserter(unheld_left), unheld);
      std::sort(unheld_left.begin(), unheld_left.end());
      for (const name_id name : read.right) {
        if (unheld(name) && !std::binary_search(unheld_left.begin(), unheld_left.end(), name)) {
          p.lost = r;
          return;
        }
      }
    }
  }
}

// The names of pieces merged into one table: found equal partition by
// partition, numbered in order of first appearance. Pieces come in input
// order, in one or more calls of `merge`; `ids(k)` then maps the names
// piece k numbered itself to the merged table's. Between calls the merged
// names are a name_lookup, for the next pieces to read against.
class name_merge final : public name_lookup {
 public:
  name_merge(name_table& merged, hash_key key, const task_runner& run) : merged_(merged), key_(key), run_(run) {}

  void merge(std::span<piece* const> pieces) {
    const std::size_t first = tables_.size();
    for (const piece* p : pieces) tables_.push_back(&p->own_names());
    ids_.resize(tables_.size());
    std::vector<std::size_t> sizes(pieces.size());
    for (std::size_t j = 0; j < pieces.size(); ++j) sizes[j] = tables_[first + j]->size();
    // Each piece's new names, counted as the partitions' tasks find them,
    // by partition and piece (a row of each partition's own, apart from
    // the others' cache lines).
    const std::size_t row = pieces.size() + 8;
    std::vector<std::size_t> firsts(partitioned_uniques::partitions * row, 0);
    uniques_.find(
        sizes, [this](partitioned_uniques::entry e) { return key_hash(text(e)); },
        [this](partitioned_uniques::entry e) { return tables_[e.part]->short_word(e.index); },
        [this](const partitioned_uniques::known& a, const partitioned_uniques::known& b) {
          return a.word != name_table::long_word || text(a.at) == text(b.at);
        },
        run_, [&](std::size_t p, const partitioned_uniques::known& k) { ++firsts[p * row + (k.at.part - first)]; });
    for (std::size_t p = 0; p < partitioned_uniques::partitions; ++p) {
      // Exactly the kinds: a vector's resize would grow it by doubling.
      first_ids_[p].reserve(uniques_.kinds_in(p));
      first_ids_[p].resize(uniques_.kinds_in(p));
    }
    // Each piece's new names take the next ids, in its order: numbered
    // piece by piece from the counts, then the others take the ids of
    // their first entries.
    std::vector<std::size_t> bases(pieces.size() + 1, merged_.size());
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      std::size_t count = 0;
      for (std::size_t p = 0; p < partitioned_uniques::partitions; ++p) count += firsts[p * row + j];
      bases[j + 1] = bases[j] + count;
    }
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
      const name_table& own = *tables_[first + j];
      for (std::size_t i = 0; i < sizes[j]; ++i) {
        if (ids[i] == merged_.size()) merged_.append_new(own.text(static_cast<name_id>(i)));
      }
    }
    // Each kind's first entry is its merged name from now on, so that the
    // pieces' own names can go.
    uniques_.move_firsts([this](std::size_t p, std::size_t kind) {
      return partitioned_uniques::entry{merged_part, first_ids_[p][kind]};
    });
    for (std::size_t j = first; j < tables_.size(); ++j) tables_[j] = nullptr;
  }

  [[nodiscard]] name_id find(std::string_view name, std::uint64_t hash, std::uint32_t candidate) const override {
    const std::uint64_t word = name_table::short_word(name);
    const auto matches = [&](const partitioned_uniques::known& first) {
      return word != name_table::long_word || text(first.at) == name;
    };
    // Names are merged once, so a candidate with these bytes is the name.
    std::uint32_t kind = candidate == no_entry ? no_entry : uniques_.check_kind(candidate, hash, word, matches);
    if (kind == no_entry) kind = uniques_.find_kind(hash, word, matches);
    return kind == no_entry ? no_entry : first_ids_[partitioned_uniques::partition_of(hash)][kind];
  }
  void prefetch(std::uint64_t hash) const override { uniques_.prefetch(hash); }
  [[nodiscard]] std::uint32_t candidate(std::uint64_t hash) const override {
    const std::uint32_t kind = uniques_.candidate(hash);
    if (kind != no_entry) fdp::prefetch(first_ids_[partitioned_uniques::partition_of(hash)].data() + kind);
    return kind;
  }
  [[nodiscard]] std::size_t size() const override { return merged_.size(); }

  [[nodiscard]] const std::vector<name_id>& ids(std::size_t piece) const { return ids_[piece]; }
  void forget_ids(std::size_t piece) { std::vector<name_id>().swap(ids_[piece]); }

 private:
  // The part of the entries that are merged names.
  static constexpr std::uint32_t merged_part = 0xffffffffU;

  [[nodiscard]] std::string_view text(partitioned_uniques::entry e) const {
    if (e.part == merged_part) return merged_.text(e.index);
    return tables_[e.part]->text(e.index);
  }
  [[nodiscard]] std::uint64_t key_hash(std::string_view name) const { return keyed_hash(name, key_); }

  name_table& merged_;
  hash_key key_;
  const task_runner& run_;
  std::vector<const name_table*> tables_;  // [part]: the names it numbered itself, while it is merged
  std::vector<std::vector<name_id>> ids_;
  partitioned_uniques uniques_;
  std::vector<name_id> first_ids_[partitioned_uniques::partitions];  // [p][kind]: the kind's merged id
};

// Renames each piece's names to the merged ids, in place: the names it
// numbered itself by the merge, those it read as known as they are.
void rename_pieces(std::span<piece* const> pieces, std::size_t first, const name_merge& names, const task_runner& run) {
  run(pieces.size(), [&](std::size_t j) {
    const std::vector<name_id>& ids = names.ids(first + j);
    piece& p = *pieces[j];
    if (p.layered) {
      const std::size_t known = p.layered->known_size();
      p.local.dependencies.rename_all([&](name_id id) { return id < known ? id : ids[id - known]; });
    } else {
      p.local.schemas.rename_all([&ids](name_id id) { return ids[id]; });
    }
  });
}

// How many of each piece's schemas (or records) are firsts, and their
// names in all: the room each piece's firsts take in the merged list.
struct firsts_counted {
  std::vector<std::size_t> kept;
  std::vector<std::size_t> names;
  std::size_t all_kept = 0;              // the firsts of all pieces
  std::size_t all_names = 0;             // their names
  std::vector<std::size_t> kept_before;  // [j]: the firsts of the pieces before piece j
};

// Which schemas (or records) of the renamed pieces are the first of their
// kind over all pieces; `counts[j]`: how many of piece j take part.
// `names_of(word)`: the names of an entry of that word. The firsts are
// counted as the partitions' tasks find them, by partition and piece (a
// row of each partition's own, apart from the others' cache lines), so
// that no pass of its own reads the marks again.
template <typename HashOf, typename WordOf, typename Same, typename NamesOf>
partitioned_uniques find_firsts(std::span<const std::size_t> counts, HashOf hash_of, WordOf word_of, Same same,
                                NamesOf names_of, firsts_counted& counted, const task_runner& run) {
  const std::size_t parts = counts.size();
  const std::size_t row = parts + 8;
  std::vector<std::size_t> kept(partitioned_uniques::partitions * row, 0);
  std::vector<std::size_t> names(partitioned_uniques::partitions * row, 0);
  partitioned_uniques uniques;
  uniques.find(counts, hash_of, word_of, same, run, [&](std::size_t p, const partitioned_uniques::known& first) {
    ++kept[p * row + first.at.part];
    names[p * row + first.at.part] += names_of(first.word);
  });
  counted.kept.assign(parts, 0);
  counted.names.assign(parts, 0);
  for (std::size_t p = 0; p < partitioned_uniques::partitions; ++p) {
    for (std::size_t j = 0; j < parts; ++j) {
      counted.kept[j] += kept[p * row + j];
      counted.names[j] += names[p * row + j];
    }
  }
  counted.kept_before.assign(parts, 0);
  for (std::size_t j = 0; j < parts; ++j) {
    counted.kept_before[j] = counted.all_kept;
    counted.all_kept += counted.kept[j];
    counted.all_names += counted.names[j];
  }
  // Only the marks are read from here on: the tables go before the firsts
  // are copied out.
  uniques.forget_tables();
  return uniques;
}

// For the verdict alone, as design_reader does: the first record with a
// name of its right side that its left side lacks and no schema holds
// (an id from `schema_names` on) settles the verdict, and the design
// becomes the smallest one of that verdict.
void settle_verdict(design& merged, name_id schema_names, hash_key key) {
  std::vector<name_id> unheld_left;
  const auto unheld = [schema_names](name_id name) { return name >= schema_names; };
  for (std::size_t r = 0; r < merged.dependencies.size(); ++r) {
    const dependency_view read = merged.dependencies[r];
    if (std::none_of(read.right.begin(), read.right.end(), unheld)) continue;
    unheld_left.clear();
    std::copy_if(read.left.begin(), read.left.end(), std::back_inserter(unheld_left), unheld);
    std::sort(unheld_left.begin(), unheld_left.end());
    for (const name_id name : read.right) {
      if (!unheld(name) || std::binary_search(unheld_left.begin(), unheld_left.end(), name)) continue;
      design smallest(key);
      const name_id only = smallest.names.intern(merged.names.text(name));
      smallest.dependencies.add_unique({}, {&only, 1});
      merged = std::move(smallest);
      return;
    }
  }
}

}  // namespace

block_plan plan_blocks(std::string_view bytes, std::span<const std::size_t> starts, const task_runner& run) {
  // The blocks' lines and empty lines, at once.
  block_plan plan;
  plan.starts.assign(starts.begin(), starts.end());
  const std::size_t blocks = starts.size();
  const auto block_end = [&](std::size_t b) { return b + 1 < blocks ? starts[b + 1] : bytes.size(); };
  plan.scans.resize(blocks);
  run(blocks, [&](std::size_t b) { plan.scans[b] = scan_block(bytes, starts[b], block_end(b)); });

  // The two empty lines that end the sections: their numbers (from 1) and
  // bytes, where the bytes hold them.
  for (int e = 0; e < 2; ++e) {
    plan.empty_number[e] = none;
    plan.empty_begin[e] = plan.empty_end[e] = bytes.size();
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    const block_scan& scan = plan.scans[b];
    if (plan.found == 0)
      plan.schema_names += scan.commas_before_empty + (scan.empties > 0 ? scan.empty_line[0] : scan.lines);
    for (std::size_t e = 0; e < scan.empties && plan.found < 2; ++e, ++plan.found) {
      plan.empty_number[plan.found] = plan.total_lines + 1 + scan.empty_line[e];
      plan.empty_begin[plan.found] = scan.empty_begin[e];
      plan.empty_end[plan.found] = scan.empty_end[e];
    }
    plan.total_lines += scan.lines;
  }
  plan.ends_fed = 2 - plan.found;
  plan.consumed = plan.found == 2 ? plan.empty_end[1] : bytes.size();
  plan.lines = plan.found == 2 ? plan.empty_number[1] : plan.total_lines + plan.ends_fed;
  if (plan.found > 0) {
    plan.dependency_lines = (plan.found == 2 ? plan.empty_number[1] - 1 : plan.total_lines) - plan.empty_number[0];
  }
  return plan;
}

blocks_read read_design_in_blocks(std::string_view bytes, std::span<const std::size_t> starts, hash_key key,
                                  bool keep_lines, const task_runner& run) {
  return read_planned(bytes, plan_blocks(bytes, starts, run), key, keep_lines, run);
}

blocks_read read_planned(std::string_view bytes, const block_plan& plan, hash_key key, bool keep_lines,
                         const task_runner& run) {
  const std::vector<std::size_t>& starts = plan.starts;
  const std::size_t blocks = starts.size();
  const auto block_end = [&](std::size_t b) { return b + 1 < blocks ? starts[b + 1] : bytes.size(); };
  const std::size_t(&empty_number)[2] = plan.empty_number;
  const std::size_t(&empty_begin)[2] = plan.empty_begin;
  const std::size_t(&empty_end)[2] = plan.empty_end;
  std::vector<std::size_t> first_lines(blocks);
  for (std::size_t b = 0, line = 1; b < blocks; line += plan.scans[b].lines, ++b) first_lines[b] = line;

  blocks_read result;
  result.ends_fed = plan.ends_fed;
  result.read.consumed = plan.consumed;
  result.read.lines = plan.lines;
  result.read.status = read_status::complete;

  // The pieces: each block's lines before the first empty line, and those
  // between the two.
  std::vector<std::unique_ptr<piece>> schema_pieces;
  std::vector<std::unique_ptr<piece>> dependency_pieces;
  const std::size_t sections_end[2] = {empty_number[0], empty_number[1]};
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = first_lines[b];
    const std::size_t last = first + plan.scans[b].lines;  // one past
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
  all.reserve(schema_pieces.size() + dependency_pieces.size());
  for (const auto& p : schema_pieces) all.push_back(p.get());
  const std::size_t schema_count = all.size();
  for (const auto& p : dependency_pieces) all.push_back(p.get());
  const std::span<piece* const> schema_span(all.data(), schema_count);

  design& merged = result.read.result;
  merged = design(key);
  name_merge names(merged.names, key, run);

  // The schemas: read, their names merged, renamed, found unique.
  run(schema_count, [&](std::size_t j) { read_piece(bytes, *schema_span[j], keep_lines, false); });
  names.merge(schema_span);
  rename_pieces(schema_span, 0, names, run);
  // The renaming was the ids' last use: they go before the schemas' tables
  // take their memory.
  for (std::size_t j = 0; j < schema_count; ++j) names.forget_ids(j);
  {
    std::vector<std::size_t> counts(schema_count);
    for (std::size_t j = 0; j < schema_count; ++j) counts[j] = schema_span[j]->local.schemas.size();
    const auto schema_of = [&](partitioned_uniques::entry e) { return schema_span[e.part]->local.schemas[e.index]; };
    firsts_counted counted;
    const partitioned_uniques firsts = find_firsts(
        counts, [&](partitioned_uniques::entry e) { return set_hash(schema_of(e), key); },
        [&](partitioned_uniques::entry e) { return schema_of(e).size(); },
        [&](const partitioned_uniques::known& a, const partitioned_uniques::known& b) {
          return same_schema(schema_of(a.at), schema_of(b.at));
        },
        [](std::uint64_t size) { return static_cast<std::size_t>(size); }, counted, run);
    // The firsts, copied at once, each piece into its own room of the
    // merged list: one by one, in order, they were a pass on one thread
    // over every schema.
    const bool in_parts = merged.schemas.fits(counted.all_kept, counted.all_names);
    std::vector<schema_list::part> parts;
    if (in_parts) parts = merged.schemas.open_parts(counted.kept, counted.names);
    if (keep_lines) merged.schema_lines.resize(counted.all_kept);
    std::vector<std::size_t> line_at = counted.kept_before;
    const auto copy_firsts = [&](std::size_t j) {
      design& local = schema_span[j]->local;
      for (std::size_t s = 0; s < counts[j]; ++s) {
        if (!partitioned_uniques::is_first(firsts.kind(j, s))) continue;
        if (in_parts) {
          parts[j].append(local.schemas[s]);
          parts[j].close_list();
        } else {
          merged.schemas.append_new(local.schemas[s]);
        }
        if (keep_lines) merged.schema_lines[line_at[j]++] = local.schema_lines[s];
      }
      local.schemas = schema_list();
      local.schema_lines = std::vector<std::uint32_t>();
    };
    if (in_parts) {
      run(schema_count, copy_firsts);
    } else {
      for (std::size_t j = 0; j < schema_count; ++j) copy_firsts(j);
    }
  }
  for (piece* p : schema_span) p->local = design();
  const auto schema_names = static_cast<name_id>(merged.names.size());

  // The dependencies, read once the schemas' names are known: for the
  // verdict alone, a piece stops at a record that settles it.
  const std::size_t dependency_count = all.size() - schema_count;
  const std::span<piece* const> dependency_span(all.data() + schema_count, dependency_count);
  const bool settle = !keep_lines;
  for (piece* p : dependency_span) p->layered = std::make_unique<layered_names>(names, key);
  run(dependency_count, [&](std::size_t j) { read_piece(bytes, *dependency_span[j], keep_lines, settle); });
  // A piece that stopped settles the verdict by its record or an earlier
  // one: the pieces after it are not merged.
  std::size_t merged_pieces = 0;
  while (merged_pieces < dependency_count && dependency_span[merged_pieces]->lost == none) ++merged_pieces;
  if (merged_pieces < dependency_count) ++merged_pieces;
  const std::span<piece* const> to_merge = dependency_span.first(merged_pieces);
  names.merge(to_merge);
  rename_pieces(to_merge, schema_count, names, run);
  for (std::size_t j = 0; j < merged_pieces; ++j) names.forget_ids(schema_count + j);
  for (piece* p : to_merge) p->layered.reset();
  std::vector<std::size_t> counts(merged_pieces);
  for (std::size_t j = 0; j < merged_pieces; ++j) {
    const piece& p = *dependency_span[j];
    counts[j] = p.lost == none ? p.local.dependencies.size() : p.lost + 1;
  }
  const auto record_of = [&](partitioned_uniques::entry e) {
    return dependency_span[e.part]->local.dependencies[e.index];
  };
  firsts_counted counted;
  const partitioned_uniques firsts = find_firsts(
      counts,
      [&](partitioned_uniques::entry e) {
        const dependency_view r = record_of(e);
        return merged.dependencies.hash(r.left, r.right);
      },
      [&](partitioned_uniques::entry e) {
        const dependency_view r = record_of(e);
        return (std::uint64_t{r.left.size()} << 32U) ^ r.right.size();
      },
      [&](const partitioned_uniques::known& a, const partitioned_uniques::known& b) {
        return same_dependency(record_of(a.at), record_of(b.at));
      },
      // The word holds the sides' lengths, each below 2^32.
      [](std::uint64_t sides) { return static_cast<std::size_t>((sides >> 32U) + (sides & 0xffffffffU)); }, counted,
      run);
  // The firsts copied at once, as the schemas' are.
  const bool in_parts = merged.dependencies.fits(counted.all_kept, counted.all_names);
  std::vector<dependency_list::part> parts;
  if (in_parts) parts = merged.dependencies.open_parts(counted.kept, counted.names);
  if (keep_lines) merged.dependency_lines.resize(counted.all_kept);
  std::vector<std::size_t> line_at = counted.kept_before;
  const auto copy_firsts = [&](std::size_t j) {
    design& local = dependency_span[j]->local;
    for (std::size_t r = 0; r < counts[j]; ++r) {
      if (!partitioned_uniques::is_first(firsts.kind(j, r))) continue;
      const dependency_view record = local.dependencies[r];
      if (in_parts) {
        parts[j].append(record.left, record.right);
      } else {
        merged.dependencies.append_as_is(record.left, record.right);
      }
      if (keep_lines) merged.dependency_lines[line_at[j]++] = local.dependency_lines[r];
    }
    local = design();
  };
  if (in_parts) {
    run(merged_pieces, copy_firsts);
    merged.dependencies.close_parts(parts);
  } else {
    for (std::size_t j = 0; j < merged_pieces; ++j) copy_firsts(j);
  }
  if (settle) settle_verdict(merged, schema_names, key);
  return result;
}

namespace {

// Cuts [begin, end) into `count` runs of whole lines, appending their
// starts after `begin` to `starts`.
void cut_lines(std::string_view bytes, std::size_t begin, std::size_t end, std::size_t count,
               std::vector<std::size_t>& starts) {
  for (std::size_t b = 1; b < count; ++b) {
    const std::size_t cut = begin + (end - begin) / count * b;
    if (cut <= starts.back()) continue;
    const std::size_t feed = bytes.find('\n', cut - 1);
    if (feed == std::string_view::npos || feed + 1 >= end) break;
    if (feed + 1 > starts.back()) starts.push_back(feed + 1);
  }
}

// The first byte of the first empty line in bytes[begin, end) (whole
// lines), or `none`.
std::size_t first_empty_line(std::string_view bytes, std::size_t begin, std::size_t end) {
  memory_lines lines(bytes.substr(begin, end - begin));
  std::string_view line;
  for (std::size_t at = 0; lines.next(line); at = lines.position()) {
    if (line.empty()) return begin + at;
  }
  return none;
}

}  // namespace

std::vector<std::size_t> block_starts(std::string_view bytes, std::size_t count, const task_runner& run) {
  count = std::max<std::size_t>(count, 1);
  // The first empty line, sought in blocks at once.
  std::vector<std::size_t> even{0};
  cut_lines(bytes, 0, bytes.size(), count, even);
  std::vector<std::size_t> empties(even.size(), none);
  run(even.size(), [&](std::size_t b) {
    empties[b] = first_empty_line(bytes, even[b], b + 1 < even.size() ? even[b + 1] : bytes.size());
  });
  const auto empty = std::find_if(empties.begin(), empties.end(), [](std::size_t at) { return at != none; });
  if (empty == empties.end()) return even;
  // Each section in `count` blocks, the second from the empty line on.
  std::vector<std::size_t> starts{0};
  cut_lines(bytes, 0, *empty, count, starts);
  if (*empty > starts.back()) starts.push_back(*empty);
  cut_lines(bytes, *empty, bytes.size(), count, starts);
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
