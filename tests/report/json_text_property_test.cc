// SPDX-License-Identifier: MIT
// The report's JSON escaper and buffer against a JSON string written the
// slow way (support/json_reference.h), on random bytes; and the streamed
// report against the dump of its json value on random designs whose names
// are such bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/explanation.h"
#include "report/design_report.h"
#include "report/join_answers.h"
#include "report/join_report.h"
#include "report/json_text.h"
#include "support/json_reference.h"

namespace fdp {
namespace {

// Bytes that are most often mishandled, in pieces: whole and cut UTF-8
// sequences at the edges of their ranges, the bytes JSON escapes, and
// plain letters.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> all = {
      "a", "Z", "0", " ", "/", "\"", "\\", std::string(1, '\0'), "\x01", "\b", "\t", "\n", "\x0B", "\f", "\r", "\x1F",
      "\x7F", "\xC2\x80", "\xC3\xA1", "\xDF\xBF", "\xE0\xA0\x80", "\xE2\x82\xAC", "\xED\x9F\xBF", "\xEE\x80\x80",
      "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF", "\xE2\x80\xA8",
      // cut short, overlong, surrogates, past U+10FFFF, never a lead
      "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x80\x80\x80",
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xBF", "\xFE", "\xFF",
      // ISO 8859-2 letters, which are no UTF-8
      "\xE1", "\xF5", "\xFB", "\xA1"};
  return all;
}

std::string random_bytes(std::mt19937& random, std::size_t most) {
  std::uniform_int_distribution<std::size_t> length(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> piece(0, pieces().size() - 1);
  std::bernoulli_distribution any_byte(0.3);
  std::string text;
  for (std::size_t n = length(random); text.size() < n;) {
    if (any_byte(random)) {
      text += static_cast<char>(byte(random));
    } else {
      text += pieces()[piece(random)];
    }
  }
  return text;
}

std::string between_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

TEST(JsonText, EachKindOfByteAsTheJsonLibraryDumpsIt) {
  struct row {
    std::string bytes;
    std::string json;
  };
  const std::vector<row> rows = {
      {"", R"("")"},
      {"plain name", R"("plain name")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {std::string("\0\x01\x1F", 3), R"("\u0000\u0001\u001f")"},
      {"\b\t\n\f\r\x0B", R"("\b\t\n\f\r\u000b")"},
      {"\x7F", "\"\x7F\""},
      {"\xC3\xA1\xF0\x9F\x98\x80", "\"\xC3\xA1\xF0\x9F\x98\x80\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},  // cut at the end
      {"\xE2\x82"
       "A",
       "\"\xEF\xBF\xBD"
       "A\""},                                                       // one U+FFFD for the cut sequence
      {"\xC3\xC3\xA1", "\"\xEF\xBF\xBD\xC3\xA1\""},                  // the next lead starts afresh
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate: no start of one
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE1rv\xED"
       "z",
       "\"\xEF\xBF\xBDrv\xEF\xBF\xBDz\""},  // ISO 8859-2 given as UTF-8
  };
  for (const row& r : rows) {
    std::string out = "[";
    append_json_string(out, r.bytes);
    EXPECT_EQ(out, "[" + r.json) << r.bytes;
    EXPECT_EQ(reference::json_string(r.bytes), r.json) << r.bytes;
    EXPECT_EQ(dump_report(report_json(r.bytes)), r.json) << r.bytes;
    EXPECT_EQ(is_plain_json_string(r.bytes), r.json == between_quotes(r.bytes)) << r.bytes;
  }
}

TEST(JsonText, RandomBytesEscapedAsTheReferenceAndTheJsonLibrary) {
  std::mt19937 random(20261220);
  for (int i = 0; i < 100000; ++i) {
    const std::string bytes = random_bytes(random, i % 100 == 0 ? 400 : 12);
    const std::string expected = reference::json_string(bytes);
    std::string written;
    append_json_string(written, bytes);
    ASSERT_EQ(written, expected) << testing::PrintToString(bytes);
    // The library agrees: the report's strings are the bytes it wrote when
    // every name went through a json value.
    ASSERT_EQ(dump_report(report_json(bytes)), expected) << testing::PrintToString(bytes);
    ASSERT_EQ(is_plain_json_string(bytes), expected == between_quotes(bytes)) << testing::PrintToString(bytes);
  }
}

// Text written through the buffer reaches the sink in order and whole, in
// pieces of at least the piece size but for the last, whatever the sizes
// of what is written (strings longer than the buffer included).
TEST(JsonBuffer, HandsOverEveryByteInOrder) {
  std::mt19937 random(7);
  for (const std::size_t piece_size : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
    std::vector<std::string> handed;
    const json_buffer::sink sink = [&handed](std::string_view piece) { handed.emplace_back(piece); };
    json_buffer out(sink, piece_size);
    std::string expected;
    std::uniform_int_distribution<int> operation(0, 4);
    for (int i = 0; i < 3000; ++i) {
      const std::string bytes = random_bytes(random, i % 500 == 0 ? 20000 : 30);
      switch (operation(random)) {
        case 0:
          out.text(bytes);
          expected += bytes;
          break;
        case 1:
          out.text(bytes.empty() ? ',' : bytes[0]);
          expected += bytes.empty() ? ',' : bytes[0];
          break;
        case 2: {
          const std::size_t number = random() * (std::size_t{1} << 32U) + random();
          out.number(number);
          expected += std::to_string(number);
          break;
        }
        case 3:
          if (is_plain_json_string(bytes)) {
            out.plain_string(bytes);
            expected += between_quotes(bytes);
          }
          break;
        default:
          out.string(bytes);
          expected += reference::json_string(bytes);
          break;
      }
      out.flush_if_full();
    }
    out.number(0);
    out.flush();
    expected += '0';
    std::string joined;
    for (std::size_t k = 0; k < handed.size(); ++k) {
      if (k + 1 < handed.size()) {
        EXPECT_GE(handed[k].size(), piece_size);
      }
      EXPECT_FALSE(handed[k].empty());
      joined += handed[k];
    }
    EXPECT_EQ(joined, expected) << piece_size;
  }
}

// A design whose names are random bytes: the lines are joined by the
// grammar's separators, so a name is whatever lies between them.
std::string random_design(std::mt19937& random, bool utf8_only) {
  std::uniform_int_distribution<std::size_t> count(1, 6);
  std::vector<std::string> names;
  for (std::size_t n = count(random) + 1; names.size() < n;) {
    std::string name = random_bytes(random, 6);
    if (utf8_only) name = reference::json_string(name).substr(1);  // escapes and U+FFFD: valid UTF-8
    std::string kept;
    for (const char byte : name) {
      if (byte != ',' && byte != '\n' && byte != '\r' && byte != '-') kept += byte;
    }
    names.push_back(kept);
  }
  std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
  const auto side = [&](std::size_t most) {
    std::string text;
    for (std::size_t k = 0, n = std::uniform_int_distribution<std::size_t>(0, most)(random); k < n; ++k) {
      if (k != 0) text += ',';
      text += names[pick(random)];
    }
    return text;
  };
  std::string bytes;
  for (std::size_t s = count(random); s > 0; --s) bytes += side(4) + "\n";
  bytes += "\n";
  for (std::size_t d = count(random); d > 0; --d) bytes += side(3) + "->" + side(2) + "\n";
  return bytes + "\n";
}

TEST(JsonText, StreamedReportIsTheDumpOfItsValueOnRandomNames) {
  std::mt19937 random(11);
  std::size_t latin2 = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string bytes = random_design(random, i % 2 == 0);
    const read_result read = read_design(bytes);
    const auto warnings = find_warnings(bytes, read);
    const auto answers = explain_dependencies(read.result.schemas, read.result.dependencies);
    std::string pieces;
    write_design_report(
        "f\"\\\x01.txt", bytes, read, warnings, [&pieces](std::string_view piece) { pieces += piece; },
        report_json::object(), {}, true);
    report_json whole = design_report("f\"\\\x01.txt", bytes, read, answers, warnings);
    const report_json parsed = report_json::parse(pieces, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << testing::PrintToString(bytes);
    // The trace is the streamed report's alone: the rest must be the dump.
    report_json streamed = parsed;
    for (auto& entry : streamed["dependencies"]) entry.erase("trace");
    ASSERT_EQ(dump_report(streamed), dump_report(whole)) << testing::PrintToString(bytes);
    std::string untraced;
    write_design_report("f\"\\\x01.txt", bytes, read, warnings,
                        [&untraced](std::string_view piece) { untraced += piece; });
    ASSERT_EQ(untraced, dump_report(whole)) << testing::PrintToString(bytes);
    if (whole["encoding"] == "ISO-8859-2") ++latin2;
  }
  // Both encodings came up often.
  EXPECT_GT(latin2, 500U);
  EXPECT_LT(latin2, 2500U);
}

// The answers to --lossless and --repair, written as text, against the
// dump of their value: lossless and lossy answers, two schemas and more,
// repairs that leave the join lossy, in both encodings.
TEST(JsonText, StreamedJoinFieldsAreTheDumpOfTheirValueOnRandomNames) {
  std::mt19937 random(13);
  std::size_t lossless = 0;
  std::size_t lossy = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string bytes = random_design(random, i % 2 == 0);
    const read_result read = read_design(bytes);
    const text_encoding encoding = encoding_of(bytes);
    join_answers for_value = answer_join_questions(read.result, {true, true});
    const report_json fields = join_report_fields(read.result, encoding, for_value);
    std::string expected;
    for (const auto& [key, value] : fields.items()) expected += "," + dump_report(key) + ":" + dump_report(value);
    join_answers for_text = answer_join_questions(read.result, {true, true});
    std::string written;
    const json_buffer::sink sink = [&written](std::string_view piece) { written += piece; };
    json_buffer out(sink, 16);
    write_join_report_fields(out, read.result, encoding, for_text);
    out.flush();
    ASSERT_EQ(written, expected) << testing::PrintToString(bytes);
    if (fields.contains("lossless")) (fields["lossless"]["answer"] == "lossless" ? lossless : lossy) += 1;
  }
  EXPECT_GT(lossless, 100U);
  EXPECT_GT(lossy, 100U);
}

}  // namespace
}  // namespace fdp
