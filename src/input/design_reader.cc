// SPDX-License-Identifier: MIT
#include "input/design_reader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "input/memory_lines.h"

namespace fdp {

namespace {

// When the tables are made for the input's size: a name is taken to come
// every `bytes_a_name` bytes of the input (chain's every 28, wide's long
// schema lines one every 15, embedded's every 57; most names stand in more
// than one line). The schemas and the records are counted by the length
// of the first lines read of each section, but at least `shortest_schema`
// and `shortest_record` bytes a line: the schemas hold half of chain's
// lines of 14 bytes. An input of longer lines leaves room unused; one of
// shorter lines only grows the tables as before.
constexpr std::size_t bytes_a_name = 24;
constexpr std::size_t shortest_schema = 32;
constexpr std::size_t shortest_record = 16;
// The most entries a table is made for at once: 2^20 slots, 5 MiB. A
// larger input's table grows past that as it did, so that its memory at
// the end is what the entries it holds take, not what its size guessed.
constexpr std::size_t most_reserved = std::size_t{3} << 18U;

std::size_t entries_for(std::size_t bytes, std::size_t bytes_an_entry) {
  return std::min(bytes / bytes_an_entry, most_reserved);
}

// The bytes of `lines`, their line ends included.
std::size_t bytes_of(std::span<const std::string_view> lines) {
  std::size_t bytes = 0;
  for (const std::string_view line : lines) bytes += line.size() + 1;
  return bytes;
}

}  // namespace

void design_reader::expect_bytes(std::size_t bytes) {
  if (design_.names.size() != 0 || !design_.schemas.empty()) return;
  expected_bytes_ = bytes;
  design_.names.reserve(entries_for(bytes, bytes_a_name));
}

void design_reader::reserve_for(std::span<const std::string_view> first) {
  const std::size_t bytes = bytes_of(first);
  const bool schemas = section_ == section::schemas;
  const std::size_t line = std::max(bytes / first.size(), schemas ? shortest_schema : shortest_record);
  // The records take the bytes the schemas left.
  const std::size_t left = expected_bytes_ > read_bytes_ ? expected_bytes_ - read_bytes_ : 0;
  const std::size_t entries = entries_for(left, line);
  if (schemas) {
    design_.schemas.reserve(entries, 2 * entries);
  } else {
    design_.dependencies.reserve(entries, 2 * entries);
  }
  reserved_ = true;
}

feed_result design_reader::feed_lines(std::span<const std::string_view> lines) {
  std::size_t at = 0;
  while (at < lines.size()) {
    if (section_ == section::done) return {read_status::complete, at};
    if (lines[at].empty()) {
      ++lines_;
      ++at;
      section_ = section_ == section::schemas ? section::dependencies : section::done;
      if (section_ == section::done) return {read_status::complete, at};
      end_schemas();
      continue;
    }
    if (settled_) {
      // The verdict is known: the rest of the section is only counted.
      ++lines_;
      ++at;
      continue;
    }
    // The run of non-empty lines from `at`, as far as line numbers fit.
    std::size_t end = at;
    while (end < lines.size() && !lines[end].empty()) ++end;
    std::size_t count = end - at;
    const std::size_t numbered = no_entry - 1 > lines_ ? no_entry - 1 - lines_ : 0;
    const bool numbers_run_out = keep_lines_ && count > numbered;
    if (numbers_run_out) count = numbered;
    effects_.clear();
    const std::span<const std::string_view> run = lines.subspan(at, count);
    const bool schemas = section_ == section::schemas;
    const std::size_t listed = design_.dependencies.size();
    if (expected_bytes_ != 0) {
      if (!reserved_) reserve_for(run);
      if (schemas) read_bytes_ += bytes_of(run);
    }
    if (schemas) {
      parse_schema_lines(run, design_.names, design_.schemas, scratch_, effects_);
    } else {
      parse_dependency_lines(run, design_.names, design_.dependencies, scratch_, effects_);
    }
    for (const line_effect effect : effects_) {
      ++lines_;
      ++at;
      if (effect == line_effect::too_large) return {read_status::too_large, at};
      if (effect == line_effect::added && keep_lines_) {
        (schemas ? design_.schema_lines : design_.dependency_lines).push_back(static_cast<std::uint32_t>(lines_));
      }
    }
    if (!schemas && !keep_lines_) {
      for (std::size_t r = listed; r < design_.dependencies.size(); ++r) {
        if (const std::optional<name_id> lost = lost_on_its_face(r)) {
          settle(*lost);
          break;
        }
      }
    }
    if (numbers_run_out) {
      ++lines_;
      return {read_status::too_large, at + 1};
    }
  }
  return {read_status::more, at};
}

void design_reader::end_schemas() {
  // Every name read so far stands in some schema: the names of a dropped
  // schema stand in the equal one listed before it.
  schema_names_ = static_cast<name_id>(design_.names.size());
  // Nothing looks a schema up by its names once they are read: the index
  // that found the repeated ones goes before the records take their memory.
  design_.schemas.release_index();
  read_bytes_ += 1;  // the empty line
  reserved_ = false;
}

std::optional<name_id> design_reader::lost_on_its_face(std::size_t record) {
  // z only ever holds the left side and names that some schema holds, and
  // the names first read among the dependencies stand in no schema.
  const dependency_view read = design_.dependencies[record];
  const auto unheld = [this](name_id name) { return name >= schema_names_; };
  if (std::none_of(read.right.begin(), read.right.end(), unheld)) return std::nullopt;
  // Only the left side's unheld names can hold one of the right side's:
  // those, sorted once, so that a line of millions of names on both sides
  // costs a sort, not a scan for each name.
  unheld_left_.clear();
  std::copy_if(read.left.begin(), read.left.end(), std::back_inserter(unheld_left_), unheld);
  std::sort(unheld_left_.begin(), unheld_left_.end());
  for (const name_id name : read.right) {
    if (unheld(name) && !std::binary_search(unheld_left_.begin(), unheld_left_.end(), name)) return name;
  }
  return std::nullopt;
}

void design_reader::settle(name_id lost) {
  // The smallest design of the same verdict: no schema, and a dependency
  // whose right side is that name alone.
  design smallest(key_);
  const name_id name = smallest.names.intern(design_.names.text(lost));
  smallest.dependencies.add_unique({}, {&name, 1});
  design_ = std::move(smallest);
  std::destroy_at(&scratch_);  // its marks may hold a byte a name
  std::construct_at(&scratch_);
  effects_ = std::vector<line_effect>();
  unheld_left_ = std::vector<name_id>();
  settled_ = true;
}

read_result read_design(std::string_view bytes, hash_key key) {
  // Lines go to the reader a batch at a time; `ends[i]` is where line i of
  // the batch ends in `bytes`.
  constexpr std::size_t batch_size = 256;
  design_reader reader(key);
  memory_lines lines(bytes);
  std::vector<std::string_view> batch;
  std::vector<std::size_t> ends;
  std::size_t consumed = 0;
  for (;;) {
    batch.clear();
    ends.clear();
    std::string_view line;
    while (batch.size() < batch_size && lines.next(line)) {
      batch.push_back(line);
      ends.push_back(lines.position());
    }
    if (batch.empty()) {  // the end of the bytes reads as an empty line
      batch.emplace_back();
      ends.push_back(bytes.size());
    }
    const feed_result fed = reader.feed_lines(batch);
    if (fed.taken > 0) consumed = ends[fed.taken - 1];
    if (fed.status != read_status::more) return {reader.take(), fed.status, consumed, reader.lines()};
  }
}

}  // namespace fdp
