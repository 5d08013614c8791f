// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_PARTITIONED_UNIQUES_H
#define FDPRESERVE_INPUT_PARTITIONED_UNIQUES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "input/task_runner.h"
#include "model/entry_index.h"
#include "model/prefetch.h"

namespace fdp {

// Finds which entries of many parts are equal, partition by partition.
//
// The entries of part k are numbered 0, 1, 2, ... (names, schemas or
// records read from one block of lines); parts come in input order. Each
// entry is first bucketed by bits of its hash into one of `partitions`
// partitions, then each partition finds its kinds (classes of equal
// entries) over the parts in order, in a table of its own: a fraction of
// all the entries, small enough to stay in the cache, and partitions
// independent of each other, so they run at once. A kind keeps its first
// entry with a word that tells most unequal entries apart without a look
// at them (a short name's bytes), so that finding an entry seldom fetches
// another. An entry's kind is its number within its
// partition; the first entry of a kind in input order is marked first.
// Parts may be added in several calls, later parts meeting the kinds of
// earlier ones.
class partitioned_uniques {
 public:
  static constexpr unsigned partition_bits = 6;
  static constexpr std::size_t partitions = std::size_t{1} << partition_bits;
  static constexpr std::uint32_t first_mark = 0x80000000U;

  // An entry: its part and its number there.
  struct entry {
    std::uint32_t part;
    std::uint32_t index;
  };
  // An entry with its word, and its hash: kept so that a partition's
  // table, when it grows, places its kinds again without hashing their
  // first entries anew (a schema's or a record's hash reads every name of
  // it, and the tables of a design of millions of lines double many
  // times).
  struct known {
    entry at;
    std::uint64_t word;
    std::uint64_t hash;
  };

  // What find does with each kind's first by default: nothing.
  struct ignore_firsts {
    void operator()(std::size_t /*partition*/, const known& /*first*/) const {}
  };

  // The partition of an entry of hash `hash`: bits the tables' slots and
  // fragments do not use.
  [[nodiscard]] static std::size_t partition_of(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> 40U) & (partitions - 1);
  }

  // Finds the kinds of the entries of the next parts (the j-th has
  // sizes[j] entries), numbered on from the last call's. `hash_of(e)` is
  // the hash of entry e of these parts (called once for each) and
  // `word_of(e)` its word, equal for equal entries; `same(a, b)` whether
  // known entries a (a kind's first) and b, of equal hashes and words, are
  // equal. All three are called from several tasks at once and may only
  // read. `on_first(p, k)` is called for each kind's first entry k as
  // partition p's task finds it: the calls of one partition come from one
  // task, so that what it counts by partition needs no lock.
  template <typename HashOf, typename WordOf, typename Same, typename OnFirst = ignore_firsts>
  void find(std::span<const std::size_t> sizes, HashOf hash_of, WordOf word_of, Same same, const task_runner& run,
            OnFirst on_first = {}) {
    const std::size_t first_part = kinds_.size();
    const std::size_t count = sizes.size();
    kinds_.resize(first_part + count);
    partition_.resize(first_part + count);
    // Each part's entries, bucketed by partition in their order: counted
    // first, then placed in one array of the part's size, so that no
    // bucket grows by doubling (and holds its old copy beside the new).
    // Their hashes are computed here once and kept for the tables.
    std::vector<bucketed> buckets(count);
    run(count, [&](std::size_t j) {
      const std::size_t part = first_part + j;
      kinds_[part].assign(sizes[j], 0);
      partition_[part].assign(sizes[j], 0);
      bucketed& b = buckets[j];
      b.hashes.assign(sizes[j], 0);
      for (std::uint32_t i = 0; i < sizes[j]; ++i) {
        b.hashes[i] = hash_of(entry{static_cast<std::uint32_t>(part), i});
        const std::size_t p = partition_of(b.hashes[i]);
        partition_[part][i] = static_cast<std::uint8_t>(p);
        ++b.begins[p + 1];
      }
      for (std::size_t p = 0; p < partitions; ++p) b.begins[p + 1] += b.begins[p];
      std::array<std::uint32_t, partitions> next{};
      std::copy_n(b.begins.begin(), partitions, next.begin());
      b.entries.assign(sizes[j], 0);
      for (std::uint32_t i = 0; i < sizes[j]; ++i) b.entries[next[partition_[part][i]]++] = i;
    });
    run(partitions, [&](std::size_t p) {
      table& t = tables_[p];
      const auto hash_of_kind = [&](std::uint32_t kind) { return t.firsts[kind].hash; };
      for (std::size_t j = 0; j < count; ++j) {
        const auto part = static_cast<std::uint32_t>(first_part + j);
        const bucketed& b = buckets[j];
        for (std::uint32_t at = b.begins[p]; at < b.begins[p + 1]; ++at) {
          const std::uint32_t i = b.entries[at];
          const entry e{part, i};
          const known k{e, word_of(e), b.hashes[i]};
          const std::uint32_t found = t.index.find_or_insert(
              k.hash,
              [&](std::uint32_t kind) {
                const known& first = t.firsts[kind];
                return first.hash == k.hash && first.word == k.word && same(first, k);
              },
              hash_of_kind);
          if (found == no_entry) {
            kinds_[part][i] = static_cast<std::uint32_t>(t.firsts.size()) | first_mark;
            t.firsts.push_back(k);
            on_first(p, k);
          } else {
            kinds_[part][i] = found;
          }
        }
      }
    });
  }

  // The kind of something of hash `hash` and word `word` for which
  // `matches(first entry of the kind)` holds, or `no_entry`. Only reads.
  template <typename Matches>
  [[nodiscard]] std::uint32_t find_kind(std::uint64_t hash, std::uint64_t word, Matches matches) const {
    const table& t = tables_[partition_of(hash)];
    return t.index.find(hash, [&](std::uint32_t kind) {
      const known& first = t.firsts[kind];
      return first.hash == hash && first.word == word && matches(first);
    });
  }

  // Asks the memory for the slot where find_kind for `hash` starts.
  void prefetch(std::uint64_t hash) const { tables_[partition_of(hash)].index.prefetch(hash); }
  // The first kind along the probe for `hash` whose fragment agrees (the
  // one find_kind most likely settles on), its first entry asked for, or
  // `no_entry`.
  [[nodiscard]] std::uint32_t candidate(std::uint64_t hash) const {
    const table& t = tables_[partition_of(hash)];
    const std::uint32_t kind = t.index.candidate(hash);
    if (kind != no_entry) fdp::prefetch(t.firsts.data() + kind);
    return kind;
  }
  // Kind `kind` of the partition of `hash`, where it has that hash and
  // word and `matches(its first entry)`; else `no_entry`. Only reads.
  template <typename Matches>
  [[nodiscard]] std::uint32_t check_kind(std::uint32_t kind, std::uint64_t hash, std::uint64_t word,
                                         Matches matches) const {
    const table& t = tables_[partition_of(hash)];
    if (kind >= t.firsts.size()) return no_entry;
    const known& first = t.firsts[kind];
    return first.hash == hash && first.word == word && matches(first) ? kind : no_entry;
  }

  // Points every kind's first entry elsewhere (`moved(p, kind)`: the
  // entry that now stands for it), once the parts it was in are gone.
  template <typename Moved>
  void move_firsts(Moved moved) {
    for (std::size_t p = 0; p < partitions; ++p) {
      for (std::size_t kind = 0; kind < tables_[p].firsts.size(); ++kind) tables_[p].firsts[kind].at = moved(p, kind);
    }
  }

  // Entry i of part k: its kind, marked first where it is the first of it,
  // and its partition.
  [[nodiscard]] std::uint32_t kind(std::size_t part, std::size_t i) const { return kinds_[part][i]; }
  [[nodiscard]] std::size_t partition(std::size_t part, std::size_t i) const { return partition_[part][i]; }
  [[nodiscard]] static bool is_first(std::uint32_t kind) { return (kind & first_mark) != 0; }
  [[nodiscard]] static std::uint32_t number(std::uint32_t kind) { return kind & ~first_mark; }
  // The kinds partition p has found so far.
  [[nodiscard]] std::size_t kinds_in(std::size_t p) const { return tables_[p].firsts.size(); }

  // Frees the partitions' tables once no more parts are found and no kind
  // is looked up: the marks stay.
  void forget_tables() {
    for (table& t : tables_) t = table();
  }

  // Frees the marks of part k once its caller has read them.
  void forget_part(std::size_t part) {
    std::vector<std::uint32_t>().swap(kinds_[part]);
    std::vector<std::uint8_t>().swap(partition_[part]);
  }

 private:
  struct table {
    entry_index index;          // the kinds of the partition, by hash
    std::vector<known> firsts;  // [kind]: its first entry
  };
  // A part's entries by partition: those of partition p are
  // entries[begins[p], begins[p + 1]), in their order.
  struct bucketed {
    std::array<std::uint32_t, partitions + 1> begins{};
    std::vector<std::uint32_t> entries;
    std::vector<std::uint64_t> hashes;  // [i]: the hash of entry i
  };

  table tables_[partitions];
  std::vector<std::vector<std::uint32_t>> kinds_;     // [part][i]
  std::vector<std::vector<std::uint8_t>> partition_;  // [part][i]
};

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_PARTITIONED_UNIQUES_H
