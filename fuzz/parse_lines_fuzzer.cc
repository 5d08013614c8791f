// SPDX-License-Identifier: MIT
// The two line parsers on arbitrary bytes. The input is cut at line feeds
// into lines, and every non-empty line goes to both parsers, each with a
// collection of its own that grows over the lines, as in a real run.
//
// Checked for every line: each name the parser produces is a subsequence
// of the line's bytes (the parser only drops bytes) and holds no comma;
// each schema and each side holds each name once; the names and their
// order are those of the byte-at-a-time grammar; and the line is appended
// exactly when no earlier entry is the same set (or pair of sets).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "grammar_model.h"
#include "input/line_grammar.h"
#include "model/relational_model.h"

namespace {

using fdp::fuzz::name_texts;

[[noreturn]] void fail(const char* what, std::string_view line) {
  static_cast<void>(std::fprintf(stderr, "parse_lines_fuzzer: %s (line of %zu bytes)\n", what, line.size()));
  std::abort();
}

bool is_subsequence(std::string_view name, std::string_view line) {
  std::size_t at = 0;
  for (const char byte : line) {
    if (at < name.size() && name[at] == byte) ++at;
  }
  return at == name.size();
}

name_texts texts_of(fdp::attribute_span list, const fdp::name_table& names, std::string_view line) {
  name_texts texts;
  std::set<fdp::name_id> seen;
  for (const fdp::name_id id : list) {
    if (!seen.insert(id).second) fail("a name occurs twice in one list", line);
    const std::string_view text = names.text(id);
    if (text.find(',') != std::string_view::npos) fail("a name holds a comma", line);
    if (!is_subsequence(text, line)) fail("a name is not a subsequence of its line", line);
    if (names.find(text) != id) fail("a name's text does not lead back to its id", line);
    texts.emplace_back(text);
  }
  return texts;
}

using text_set = std::set<std::string>;

text_set as_set(const name_texts& texts) { return {texts.begin(), texts.end()}; }

void check_schema_line(std::string_view line, fdp::name_table& names, fdp::schema_list& schemas,
                       fdp::line_scratch& scratch, std::set<text_set>& seen) {
  const std::size_t before = schemas.size();
  fdp::parse_schema_line(line, names, schemas, scratch);
  const name_texts expected = fdp::fuzz::model_schema(line);
  const bool is_new = seen.insert(as_set(expected)).second;
  if (schemas.size() != before + (is_new ? 1 : 0)) fail("a schema was kept or dropped wrongly", line);
  if (is_new && texts_of(schemas[before], names, line) != expected) fail("a schema differs from the grammar", line);
}

void check_dependency_line(std::string_view line, fdp::name_table& names, fdp::dependency_list& dependencies,
                           fdp::line_scratch& scratch, std::set<std::pair<text_set, text_set>>& seen) {
  const std::size_t before = dependencies.size();
  fdp::parse_dependency_line(line, names, dependencies, scratch);
  const fdp::fuzz::model_dependency expected = fdp::fuzz::model_dependency_line(line);
  const bool is_new = seen.insert({as_set(expected.left), as_set(expected.right)}).second;
  if (dependencies.size() != before + (is_new ? 1 : 0)) fail("a dependency was kept or dropped wrongly", line);
  if (!is_new) return;
  const fdp::dependency_view record = dependencies[before];
  if (texts_of(record.left, names, line) != expected.left) fail("a left side differs from the grammar", line);
  if (texts_of(record.right, names, line) != expected.right) fail("a right side differs from the grammar", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // One name table for both parsers, as in a run: a name is the same name in
  // either section.
  fdp::name_table names;
  fdp::schema_list schemas;
  fdp::dependency_list dependencies;
  fdp::line_scratch scratch;  // shared over the lines, as in a run
  std::set<text_set> seen_schemas;
  std::set<std::pair<text_set, text_set>> seen_dependencies;
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(begin, end - begin);
    if (!line.empty()) {
      check_schema_line(line, names, schemas, scratch, seen_schemas);
      check_dependency_line(line, names, dependencies, scratch, seen_dependencies);
    }
    begin = end + 1;
  }
  return 0;
}
