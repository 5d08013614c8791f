// SPDX-License-Identifier: MIT
#include "input/design_reader.h"

#include <cstdint>
#include <utility>

#include "input/memory_lines.h"

namespace fdp {

feed_result design_reader::feed_lines(std::span<const std::string_view> lines) {
  std::size_t at = 0;
  while (at < lines.size()) {
    if (section_ == section::done) return {read_status::complete, at};
    if (lines[at].empty()) {
      ++lines_;
      ++at;
      section_ = section_ == section::schemas ? section::dependencies : section::done;
      if (section_ == section::done) return {read_status::complete, at};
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
    if (numbers_run_out) {
      ++lines_;
      return {read_status::too_large, at + 1};
    }
  }
  return {read_status::more, at};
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
