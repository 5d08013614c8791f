// SPDX-License-Identifier: MIT
// The JSON report of one file and the name conversion behind it.
#include <gtest/gtest.h>

#include <string>

#include "analysis/explanation.h"
#include "report/design_report.h"
#include "report/encoding.h"

namespace fdp {
namespace {

report_json report_of(const std::string& bytes, const std::string& file = "design.txt") {
  const read_result read = read_design(bytes);
  const auto answers = explain_dependencies(read.result.schemas, read.result.dependencies);
  return design_report(file, bytes, read, answers, find_warnings(bytes, read));
}

TEST(Encoding, ValidUtf8IsTakenAsItIs) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("f\xC3\xBCgg\xC5\x91s\xC3\xA9g"));  // függőség
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
  for (const char* invalid : {"\xFC", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(is_valid_utf8(invalid)) << invalid;
  }
}

TEST(Encoding, Latin2IsConvertedByIconv) {
  utf8_converter converter(text_encoding::latin2);
  // "függőségőrző" in ISO 8859-2, as the verdict of fdpreserve is written.
  EXPECT_EQ(converter.convert("f\xFCgg\xF5s\xE9g\xF5rz\xF5"), "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91");
  EXPECT_EQ(converter.convert("\xA1\xFB"), "\xC4\x84\xC5\xB1");  // Ą ű: not Latin-1
  EXPECT_EQ(converter.convert(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(as_utf8("\xC1rv\xEDz"), "\xC3\x81rv\xC3\xADz");
  utf8_converter as_utf8_text(text_encoding::utf8);
  EXPECT_EQ(as_utf8_text.convert("a\xFF"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(DesignReport, HoldsEveryFieldWithLinesOfTheFile) {
  // Line 2 repeats line 1 as a set: dropped, so B,C keeps line 3.
  const report_json report = report_of("A,B\nB,A\nB,C\n\nA->B\nC->D\nA->C\nA,B->A\nA->B\nB->C\n\n");
  EXPECT_EQ(report["file"], "design.txt");
  EXPECT_EQ(report["verdict"], "not-preserving");
  EXPECT_EQ(report["encoding"], "UTF-8");
  EXPECT_EQ(report["schemas"].dump(), R"([{"line":1,"names":["A","B"]},{"line":3,"names":["B","C"]}])");
  const auto& dependencies = report["dependencies"];
  ASSERT_EQ(dependencies.size(), 5U);  // the second A->B is dropped
  EXPECT_EQ(dependencies[0].dump(), R"({"line":5,"left":["A"],"right":["B"],"status":"embedded","schema":1})");
  EXPECT_EQ(dependencies[1].dump(),
            R"({"line":6,"left":["C"],"right":["D"],"status":"lost","reached":["C"],"missing":["D"],"unheld":[]})");
  EXPECT_EQ(dependencies[2]["status"], "derived");
  EXPECT_EQ(dependencies[2]["steps"].dump(), R"([{"schema":1,"adds":["B"]},{"schema":3,"adds":["C"]}])");
  EXPECT_EQ(dependencies[3].dump(), R"({"line":8,"left":["A","B"],"right":["A"],"status":"trivial"})");
  EXPECT_EQ(dependencies[4]["line"], 10);
  EXPECT_EQ(report["lost"], 1);
  EXPECT_EQ(
      report["warnings"].dump(),
      R"([{"line":6,"kind":"unheld-name","message":"no schema holds the name \"D\", so no schema's closing can add it: a dependency with it on its right side is lost unless it is on its left side too"}])");
}

TEST(DesignReport, NamesOfALatin2FileAndItsWarningsAreUtf8) {
  // "Irányítószám,Város" with the name "Irányítószám " (a blank after it) in ISO 8859-2.
  const std::string bytes = "Ir\xE1ny\xEDt\xF3sz\xE1m,V\xE1ros\n\nIr\xE1ny\xEDt\xF3sz\xE1m ->V\xE1ros\n\n";
  const report_json report = report_of(bytes, "v\xE1ros.txt");
  EXPECT_EQ(report["encoding"], "ISO-8859-2");
  EXPECT_EQ(report["file"], "v\xC3\xA1ros.txt");
  EXPECT_EQ(report["schemas"][0]["names"][1], "V\xC3\xA1ros");
  EXPECT_EQ(report["dependencies"][0]["left"][0], "Ir\xC3\xA1ny\xC3\xADt\xC3\xB3sz\xC3\xA1m ");
  ASSERT_EQ(report["warnings"].size(), 1U);
  EXPECT_EQ(report["warnings"][0]["kind"], "space-variant");
  EXPECT_EQ(report["warnings"][0]["line"], 3);
  EXPECT_NE(report["warnings"][0]["message"].get<std::string>().find("\"Ir\xC3\xA1ny\xC3\xADt\xC3\xB3sz\xC3\xA1m \""),
            std::string::npos);
  // The line parses back to the same object: the dump is valid JSON.
  EXPECT_EQ(report_json::parse(dump_report(report)), report);
}

// The command writes the report in pieces; the pieces must make the very
// line that the whole object dumps to, for every shape of design.
TEST(DesignReport, WrittenInPiecesItIsTheDumpOfTheWholeObject) {
  const std::vector<std::string> designs = {
      "",
      "A,B\nB,C\n\nA->B\nC->D\nA->C\nA,B->A\nB->C\n\n",
      "Ir\xE1ny\xEDt\xF3sz\xE1m,V\xE1ros\n\nIr\xE1ny\xEDt\xF3sz\xE1m ->V\xE1ros\n\n",
      "\nA,B\nA->B\n\nB->A\n",
      "A\n\n\"q\\\x01\n\n",  // a name needing JSON escapes
  };
  for (const std::string& bytes : designs) {
    const read_result read = read_design(bytes);
    const auto warnings = find_warnings(bytes, read);
    const auto answers = explain_dependencies(read.result.schemas, read.result.dependencies);
    std::string pieces;
    const std::size_t lost =
        write_design_report("f.txt", bytes, read, warnings, [&pieces](std::string_view piece) { pieces += piece; });
    const report_json whole = design_report("f.txt", bytes, read, answers, warnings);
    EXPECT_EQ(pieces, dump_report(whole)) << bytes;
    EXPECT_EQ(lost, whole["lost"].get<std::size_t>()) << bytes;
  }
}

}  // namespace
}  // namespace fdp
