// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_ANALYSIS_NAME_INDEX_H
#define FDPRESERVE_ANALYSIS_NAME_INDEX_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "input/task_runner.h"
#include "model/attribute_list.h"
#include "model/flat_array.h"
#include "model/prefetch.h"

namespace fdp {

// For each name, the numbers of the entries (schemas, dependencies) whose
// list holds it, ascending. All ranges live in one array, built by a
// counting sort without a second array: count, sum up to the end of each
// name's range, then place the entries from the last to the first, moving
// each end down to its range's beginning.
class name_index {
 public:
  static constexpr std::uint32_t short_range = 8;

  // `list_of(e)` is the list of entry e, for e below `entries`; every name
  // in it is below `name_count`. The collections keep their entries and
  // their names in all below 2^32 - 1 (list_store::fits), so 32 bits count
  // them.
  template <typename ListOf>
  name_index(std::size_t entries, std::size_t name_count, ListOf list_of) {
    begin_.resize(name_count + 1, 0);
    std::size_t total = 0;
    for (std::size_t e = 0; e < entries; ++e) {
      // Once: a list may be found anew each time it is asked for.
      const auto list = list_of(e);
      for (const name_id name : list) ++begin_[name];
      total += list.size();
    }
    for (std::size_t n = 1; n <= name_count; ++n) begin_[n] += begin_[n - 1];
    // The spare entries at the end let contains() read a short range whole
    // wherever it starts.
    entries_.resize(total + short_range);
    for (std::size_t e = entries; e-- > 0;) {
      for (const name_id name : list_of(e)) entries_[--begin_[name]] = static_cast<std::uint32_t>(e);
    }
  }
  // The same index, built in `pieces` tasks of `run`: over millions of
  // names the counting sort above is a cache miss an entry, twice, on one
  // thread. Each piece of entries first sends its (name, entry) pairs to
  // the range of names they fall in, in entry order; then each range of
  // names is sorted by the counting sort above within a range of begin_
  // and of entries_ that no other task touches, and small enough to stay
  // in the cache. The pairs cost 8 bytes an entry while it runs.
  template <typename ListOf>
  name_index(std::size_t entries, std::size_t name_count, ListOf list_of, const task_runner& run, std::size_t pieces) {
    pieces = std::clamp<std::size_t>(pieces, 1, std::max<std::size_t>(entries, 1));
    const std::size_t width = name_count / pieces + 1;  // names a range
    const std::size_t ranges = name_count / width + 1;
    const auto piece_begin = [&](std::size_t piece) { return entries * piece / pieces; };
    // [piece * ranges + range]: first the piece's pairs in the range, then
    // where the next of them goes.
    std::vector<std::size_t> next(pieces * ranges, 0);
    run(pieces, [&](std::size_t piece) {
      std::size_t* counts = next.data() + piece * ranges;
      for (std::size_t e = piece_begin(piece); e < piece_begin(piece + 1); ++e) {
        for (const name_id name : list_of(e)) ++counts[name / width];
      }
    });
    std::vector<std::size_t> range_begin(ranges + 1, 0);
    std::size_t total = 0;
    for (std::size_t range = 0; range < ranges; ++range) {
      range_begin[range] = total;
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t count = next[piece * ranges + range];
        next[piece * ranges + range] = total;
        total += count;
      }
    }
    range_begin[ranges] = total;
    struct pair {
      name_id name;
      std::uint32_t entry;
    };
    // Made without its words being touched (a vector would clear them on
    // one thread): each piece's pages are first written by its own task.
    const auto pairs = std::unique_ptr<pair[]>(new pair[total]);
    run(pieces, [&](std::size_t piece) {
      std::size_t* at = next.data() + piece * ranges;
      for (std::size_t e = piece_begin(piece); e < piece_begin(piece + 1); ++e) {
        for (const name_id name : list_of(e)) pairs[at[name / width]++] = pair{name, static_cast<std::uint32_t>(e)};
      }
    });
    // Both arrays are first written by the ranges' tasks, each its own
    // part: cleared at once, they were 18 MB of page faults on one thread
    // over a million names.
    begin_.resize_unfilled(name_count + 1);
    entries_.resize_unfilled(total + short_range);
    std::fill(entries_.begin() + total, entries_.end(), 0);
    run(ranges, [&](std::size_t range) {
      const std::size_t first = std::min(name_count, range * width);
      const std::size_t last = std::min(name_count, first + width);
      std::fill(begin_.begin() + first, begin_.begin() + last, 0);
      for (std::size_t i = range_begin[range]; i < range_begin[range + 1]; ++i) ++begin_[pairs[i].name];
      std::size_t end = range_begin[range];
      for (std::size_t n = first; n < last; ++n) {
        end += begin_[n];
        begin_[n] = static_cast<std::uint32_t>(end);
      }
      for (std::size_t i = range_begin[range + 1]; i-- > range_begin[range];) {
        entries_[--begin_[pairs[i].name]] = pairs[i].entry;
      }
    });
    begin_[name_count] = static_cast<std::uint32_t>(total);
  }

  // The same index, its lists read in `pieces` pieces of entries that
  // `runner` may run at once, each counting and then placing its entries
  // through one atomic counter a name, and each name's range sorted
  // afterwards, as the entries of a name arrive in any order. Each pass is
  // a cache miss for every entry, on millions of them. `size_of(e)` is
  // list_of(e).size(), found without the list: the index takes its memory
  // before the counters do, so that theirs, freed last, leaves no hole
  // below what stays (a word a name, which the workers' arrays could not
  // reuse). One piece alone builds it as above.
  template <typename ListOf, typename SizeOf>
  name_index(std::size_t entries, std::size_t name_count, ListOf list_of, SizeOf size_of, const task_runner& runner,
             std::size_t pieces)
      : name_index(pieces < 2 || entries < least_entries_a_piece * 2 ? entries : 0, name_count, list_of) {
    if (pieces < 2 || entries < least_entries_a_piece * 2) return;
    const std::size_t parts = std::min(pieces, entries / least_entries_a_piece);
    const auto begin_of = [&](std::size_t part, std::size_t count) { return count * part / parts; };
    std::size_t total = 0;
    for (std::size_t e = 0; e < entries; ++e) total += size_of(e);
    entries_.resize(total + short_range, 0);
    const std::unique_ptr<std::atomic<std::uint32_t>[]> counts =
        std::make_unique<std::atomic<std::uint32_t>[]>(name_count + 1);
    runner(parts, [&](std::size_t part) {
      for (std::size_t e = begin_of(part, entries); e < begin_of(part + 1, entries); ++e) {
        for (const name_id name : list_of(e)) counts[name].fetch_add(1, std::memory_order_relaxed);
      }
    });
    // The end of each name's range, which the placing moves down to its
    // beginning.
    std::size_t sum = 0;
    for (std::size_t n = 0; n <= name_count; ++n) {
      sum += counts[n].load(std::memory_order_relaxed);
      counts[n].store(static_cast<std::uint32_t>(sum), std::memory_order_relaxed);
    }
    // Sizes that do not add up to the lists would place entries out of
    // their ranges: built in order instead.
    if (sum != total) {
      *this = name_index(entries, name_count, list_of);
      return;
    }
    runner(parts, [&](std::size_t part) {
      for (std::size_t e = begin_of(part, entries); e < begin_of(part + 1, entries); ++e) {
        for (const name_id name : list_of(e)) {
          entries_[counts[name].fetch_sub(1, std::memory_order_relaxed) - 1] = static_cast<std::uint32_t>(e);
        }
      }
    });
    for (std::size_t n = 0; n < name_count; ++n) begin_[n] = counts[n].load(std::memory_order_relaxed);
    begin_[name_count] = static_cast<std::uint32_t>(total);
    runner(parts, [&](std::size_t part) {
      for (std::size_t n = begin_of(part, name_count); n < begin_of(part + 1, name_count); ++n) {
        if (begin_[n + 1] - begin_[n] > 1) std::sort(entries_.begin() + begin_[n], entries_.begin() + begin_[n + 1]);
      }
    });
  }

  [[nodiscard]] std::span<const std::uint32_t> of(name_id name) const {
    return entries_.view().subspan(begin_[name], begin_[name + 1] - begin_[name]);
  }
  [[nodiscard]] std::size_t name_count() const { return begin_.size() - 1; }
  // Whether `entry` is one of name's. A range of up to short_range entries
  // is compared whole, without a branch on its entries: over millions of
  // short lists the branches of a binary search mispredict about once a
  // step, which costs more than the compares.
  [[nodiscard]] bool contains(name_id name, std::uint32_t entry) const {
    const std::uint32_t begin = begin_[name];
    const std::uint32_t size = begin_[name + 1] - begin;
    if (size > short_range) {
      const auto list = of(name);
      return std::binary_search(list.begin(), list.end(), entry);
    }
    const std::uint32_t* at = entries_.data() + begin;
    std::uint32_t hit = 0;
    for (std::uint32_t i = 0; i < short_range; ++i) {
      hit |= static_cast<std::uint32_t>(i < size) & static_cast<std::uint32_t>(at[i] == entry);
    }
    return hit != 0;
  }

  // Ask the memory ahead of a read of(name): first for the bounds of its
  // range, then, once those are in, for the range itself (its first and
  // last entry, whose lines a short range lies within). Over millions of
  // names each is a cache miss, so a pass over many lists asks a few
  // lists ahead.
  void prefetch_bounds(name_id name) const { prefetch(begin_.data() + name); }
  void prefetch_entries(name_id name) const {
    const std::uint32_t begin = begin_[name];
    const std::uint32_t end = begin_[name + 1];
    if (begin == end) return;
    prefetch(entries_.data() + begin);
    prefetch(entries_.data() + end - 1);
  }

 private:
  // Fewer entries a piece than this cost more in the threads' start and
  // the atomic counts than they save.
  static constexpr std::size_t least_entries_a_piece = std::size_t{1} << 15U;
  flat_array<std::uint32_t> begin_;    // begin_[n]..begin_[n + 1]: entries of name n
  flat_array<std::uint32_t> entries_;  // ascending for each name
};

}  // namespace fdp

#endif  // FDPRESERVE_ANALYSIS_NAME_INDEX_H
