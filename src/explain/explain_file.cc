// SPDX-License-Identifier: MIT
#include "explain/explain_file.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/preservation.h"
#include "explain/answers_on_threads.h"
#include "explain/messages.h"
#include "explain/unreadable_file.h"
#include "input/block_reading.h"
#include "input/design_reader.h"
#include "input/warnings.h"
#include "io/block_bounds.h"
#include "io/input_file.h"
#include "io/memory_setup.h"
#include "io/random_key.h"
#include "io/task_threads.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/join_answers.h"
#include "report/join_report.h"
#include "report/join_text.h"
#include "report/piece_sink.h"
#include "report/terminal_text.h"
#include "report/text_report.h"

namespace fdp::explain {

namespace {

void put(std::FILE* stream, std::string_view text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

// The threads of a file's run: none (an empty optional) for a small
// file or a machine of one core, else one a half mebibyte, as fdpreserve's.
std::optional<task_threads> threads_for(std::size_t bytes) {
  const std::size_t threads = thread_count();
  if (threads < 2 || bytes < blocks_threshold || bytes >= block_reading_limit) return std::nullopt;
  return std::optional<task_threads>(std::in_place,
                                     std::min(threads, std::max<std::size_t>(2, bytes / bytes_a_thread)));
}

// read_design(bytes), in blocks on the threads where fdpreserve would read
// so: the same result, line numbers kept for the warnings and the answers.
read_result read_on(std::string_view bytes, hash_key key, task_threads* threads) {
  if (threads == nullptr) return read_design(bytes, key);
  const task_runner run = [threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads->run(count, task);
  };
  const block_plan plan = plan_blocks(bytes, block_starts(bytes, threads->threads(), run), run);
  if (!reads_in_blocks(plan, bytes.size(), threads->threads())) return read_design(bytes, key);
  blocks_read read;
  {
    const threads_map_their_blocks mapped;
    read = read_planned(bytes, plan, key, /*keep_lines=*/true, run);
  }
  return_free_memory();
  return std::move(read.read);
}

// The writers of the answers' text on threads: as many as the threads,
// but where an ISO 8859-2 file's names are converted, each writer keeps
// its own converted names, so no more than the input's bytes allow.
std::size_t writers_for(const design& read, text_encoding encoding, std::size_t input_bytes, std::size_t threads) {
  if (encoding != text_encoding::latin2) return threads;
  const std::size_t per_writer = 48 * std::max<std::size_t>(read.names.size(), 1);
  return std::clamp<std::size_t>(input_bytes / per_writer, 1, threads);
}

// write_text_explanations without the trace, the lines written on threads.
std::size_t write_text_on_threads(std::string_view label, const design& read, dependency_explainer& explainer,
                                  text_encoding encoding, const catalog& words, const options& chosen,
                                  const streams& io, const text_sink& out, std::size_t writers, task_threads& threads) {
  const bool lost_only = chosen.detail == detail_level::lost_only;
  struct writer {
    writer(std::string_view label, const design& read, text_encoding encoding, const catalog& words, const streams& io)
        : shown(encoding, io.names_to_utf8), lines(label, read, shown, words, io.out_colors, overflow) {}
    piece_sink sink;
    // A line longer than a buffer's worth goes to the piece's text in parts,
    // or out at once where it may.
    text_sink overflow = [this](std::string_view part) { sink(part); };
    display_text shown;
    explanation_lines lines;
    std::string line;
  };
  std::vector<std::unique_ptr<writer>> by_writer;
  for (std::size_t w = 0; w <= writers; ++w) {
    by_writer.push_back(std::make_unique<writer>(label, read, encoding, words, io));
  }
  const answer_formatter format = [&](std::size_t w, std::size_t record, const dependency_answer& answer,
                                      std::string& text, const text_sink* spill) {
    if (lost_only && answer.status != dependency_status::lost) return;
    writer& each = *by_writer[w];
    each.sink.target = &text;
    each.sink.spill = spill;
    each.line.clear();
    each.lines.write(each.line, record, answer, nullptr);
    text += each.line;
  };
  const std::size_t lost = write_answers_on_threads(explainer, read.dependencies.size(), writers, format, out, threads);
  out(summary_sentence(label, lost, read.dependencies.size(), words, io.out_colors) + "\n");
  return lost;
}

}  // namespace

exit_status explain_file(const std::string& program, const std::string& file, const options& chosen, streams& io) {
  whole_file input = read_whole_file(file);
  if (input.error != 0) {
    report_unreadable_file(program, file, input.error, chosen, io);
    return exit_status::trouble;
  }
  const std::string_view bytes = input.bytes;
  std::optional<task_threads> threads = threads_for(bytes.size());
  read_result read = read_on(bytes, random_hash_key(), threads ? &*threads : nullptr);
  if (read.status == read_status::too_large) {
    report_unreadable_file(program, file, EFBIG, chosen, io);
    return exit_status::trouble;
  }
  const design& design = read.result;

  if (chosen.detail == detail_level::quiet) {
    // The status alone: the verdict without explanations or warnings, nor
    // the file's bytes.
    std::string().swap(input.bytes);
    return preserves_dependencies(std::move(read.result)) ? exit_status::preserving : exit_status::not_preserving;
  }

  const text_encoding encoding = encoding_of(bytes);
  // The answers' text is made on the threads, but for the trace's, which
  // is written one dependency at a time.
  const std::size_t writers =
      threads && !chosen.trace ? writers_for(design, encoding, bytes.size(), threads->threads()) : 0;
  // A file's name is shown as names are: a name made to move the cursor or
  // start a line cannot forge what the screen says.
  const std::string label = file == "-" ? std::string("<stdin>") : shown_file_name(file);
  display_text shown(encoding, io.names_to_utf8);
  const catalog words = gettext_catalog();
  const text_sink out = [&io](std::string_view piece) { put(io.out, piece); };
  std::vector<input_warning> warnings;
  const auto warn = [&] {
    warnings = find_warnings(bytes, read);
    write_text_warnings(label, warnings, shown, words, io.err_colors,
                        [&io](std::string_view piece) { put(io.err, piece); });
    // The raw bytes are not looked at again: they go before the analysis
    // takes its memory (the explainer, beside, never reads them).
    std::string().swap(input.bytes);
  };
  // Where the answers are written on threads, the explainer runs the
  // verdict's tests beside the warnings: both only read the design.
  std::unique_ptr<dependency_explainer> explainer;
  // The warnings look names up by their text, but no schema nor record:
  // those indexes go before the explainer takes its memory.
  read.result.schemas.release_index();
  read.result.dependencies.release_index();
  warn();
  // Nothing is looked up by its text from here on: the index that found
  // repeated names goes before the answers take their memory.
  read.result.names.release_index();
  if (writers > 0) explainer = std::make_unique<dependency_explainer>(design.schemas, design.dependencies);

  std::size_t lost = 0;
  join_answers joins = answer_join_questions(design, {chosen.lossless, chosen.repair});
  if (chosen.format == output_format::json) {
    const field_writer join_fields = [&](json_buffer& buffer) {
      write_join_report_fields(buffer, design, encoding, joins);
    };
    if (writers > 0) {
      std::vector<std::unique_ptr<dependency_entries>> entries;
      for (std::size_t w = 0; w <= writers; ++w) {
        entries.push_back(std::make_unique<dependency_entries>(design, encoding));
      }
      const answer_formatter format = [&entries](std::size_t w, std::size_t record, const dependency_answer& answer,
                                                 std::string& text, const text_sink* spill) {
        if (record != 0) text += ',';
        entries[w]->write(text, record, answer, spill);
      };
      const entries_writer on_threads = [&](dependency_explainer& made, const text_sink& write) {
        return write_answers_on_threads(made, design.dependencies.size(), writers, format, write, *threads);
      };
      lost = write_design_report(file, encoding, read, warnings, out, join_fields, *explainer, on_threads);
    } else {
      lost = write_design_report(file, encoding, read, warnings, out, join_fields, {}, chosen.trace);
    }
    out("\n");
  } else {
    lost = writers > 0
               ? write_text_on_threads(label, design, *explainer, encoding, words, chosen, io, out, writers, *threads)
               : write_text_explanations(label, design, shown, words, chosen.detail == detail_level::lost_only,
                                         io.out_colors, out, chosen.trace);
    write_text_join_answers(label, design, joins, shown, words, out);
  }
  return lost == 0 ? exit_status::preserving : exit_status::not_preserving;
}

}  // namespace fdp::explain
