// SPDX-License-Identifier: MIT
#include "explain/explain_file.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/preservation.h"
#include "explain/messages.h"
#include "explain/unreadable_file.h"
#include "input/design_reader.h"
#include "input/warnings.h"
#include "io/input_file.h"
#include "io/random_key.h"
#include "report/design_report.h"
#include "report/display_text.h"
#include "report/join_answers.h"
#include "report/join_report.h"
#include "report/join_text.h"
#include "report/terminal_text.h"
#include "report/text_report.h"

namespace fdp::explain {

namespace {

void put(std::FILE* stream, std::string_view text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

}  // namespace

exit_status explain_file(const std::string& program, const std::string& file, const options& chosen, streams& io) {
  whole_file input = read_whole_file(file);
  if (input.error != 0) {
    report_unreadable_file(program, file, input.error, chosen, io);
    return exit_status::trouble;
  }
  const std::string_view bytes = input.bytes;
  read_result read = read_design(bytes, random_hash_key());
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

  const std::vector<input_warning> warnings = find_warnings(bytes, read);
  // Nothing is looked up by its text from here on: the indexes that found
  // repeated names, schemas and records go before the analysis takes its
  // memory.
  read.result.names.release_index();
  read.result.schemas.release_index();
  read.result.dependencies.release_index();
  // A file's name is shown as names are: a name made to move the cursor or
  // start a line cannot forge what the screen says.
  const std::string label = file == "-" ? std::string("<stdin>") : shown_file_name(file);
  display_text shown(bytes, io.names_to_utf8);
  const catalog words = gettext_catalog();
  const text_sink out = [&io](std::string_view piece) { put(io.out, piece); };
  write_text_warnings(label, warnings, shown, words, io.err_colors,
                      [&io](std::string_view piece) { put(io.err, piece); });
  const text_encoding encoding = encoding_of(bytes);
  // The raw bytes are not looked at again: they go before the analysis too.
  std::string().swap(input.bytes);

  std::size_t lost = 0;
  join_answers joins = answer_join_questions(design, {chosen.lossless, chosen.repair});
  if (chosen.format == output_format::json) {
    const field_writer join_fields = [&](json_buffer& buffer) {
      write_join_report_fields(buffer, design, encoding, joins);
    };
    lost = write_design_report(file, encoding, read, warnings, out, join_fields, {}, chosen.trace);
    out("\n");
  } else {
    lost = write_text_explanations(label, design, shown, words, chosen.detail == detail_level::lost_only, io.out_colors,
                                   out, chosen.trace);
    write_text_join_answers(label, design, joins, shown, words, out);
  }
  return lost == 0 ? exit_status::preserving : exit_status::not_preserving;
}

}  // namespace fdp::explain
