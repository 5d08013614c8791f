// SPDX-License-Identifier: MIT
// The words of a run over several files: the line that counts them, and
// what is said of a file that could not be read, in text and in JSON.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/catalog.h"
#include "report/run_summary.h"
#include "report/unreadable_report.h"

namespace fdp {
namespace {

TEST(RunSummary, CountsEveryOutcomeWithThePluralOfTheFiles) {
  const catalog english = english_catalog();
  EXPECT_EQ(run_summary_line(english, {.preserving = 27, .not_preserving = 2, .unreadable = 1}),
            "30 files: 27 dependency-preserving, 2 not dependency-preserving, 1 unreadable\n");
  EXPECT_EQ(run_summary_line(english, {.preserving = 0, .not_preserving = 0, .unreadable = 2}),
            "2 files: 0 dependency-preserving, 0 not dependency-preserving, 2 unreadable\n");
  EXPECT_EQ(run_summary_line(english, {.preserving = 0, .not_preserving = 1, .unreadable = 0}),
            "1 file: 0 dependency-preserving, 1 not dependency-preserving, 0 unreadable\n");
}

// A catalog of an ISO 8859-2 locale: gettext hands out its words in the
// locale's bytes, "a bemeneti fájl nem olvasható" with á = E1, ó = F3.
const char* latin2_words(const char* message_id) {
  return std::strcmp(message_id, "cannot read the input file: %s: %s") == 0
             ? "a bemeneti f\xE1jl nem olvashat\xF3: %s: %s"
             : message_id;
}
const char* latin2_plural(const char* one, const char* many, std::size_t count) { return count == 1 ? one : many; }

TEST(UnreadableReport, TheSameMessageOnStandardErrorAndInTheJson) {
  const unreadable_report english = report_unreadable(english_catalog(), "s28.txt", "Permission denied");
  EXPECT_EQ(english.message, "cannot read the input file: s28.txt: Permission denied");
  EXPECT_EQ(english.json, R"({"file":"s28.txt","error":"cannot read the input file: s28.txt: Permission denied"})");

  // The words and the reason in the locale's ISO 8859-2, the name in
  // UTF-8 (Zsófi): each part reaches the JSON as UTF-8, none converted twice.
  const catalog latin2(latin2_words, latin2_plural);
  const unreadable_report hungarian = report_unreadable(latin2,
                                                        "Zs\xC3\xB3"
                                                        "fi.txt",
                                                        "Nincs ilyen f\xE1jl vagy k\xF6nyvt\xE1r");
  EXPECT_EQ(hungarian.message,
            "a bemeneti f\xE1jl nem olvashat\xF3: Zs\xC3\xB3"
            "fi.txt: Nincs ilyen f\xE1jl vagy k\xF6nyvt\xE1r");
  EXPECT_EQ(hungarian.json,
            "{\"file\":\"Zs\xC3\xB3"
            "fi.txt\",\"error\":\"a bemeneti f\xC3\xA1jl nem olvashat\xC3\xB3: Zs\xC3\xB3"
            "fi.txt: Nincs ilyen f\xC3\xA1jl vagy k\xC3\xB6nyvt\xC3\xA1r\"}");

  // A name that would steer a terminal is shown escaped in the message,
  // and given as it is, JSON-escaped, in "file".
  const unreadable_report forged = report_unreadable(english_catalog(), "a\nb\"c", "No such file or directory");
  EXPECT_EQ(forged.message, "cannot read the input file: a\\x0ab\"c: No such file or directory");
  EXPECT_EQ(forged.json,
            R"({"file":"a\nb\"c","error":"cannot read the input file: a\\x0ab\"c: No such file or directory"})");
}

}  // namespace
}  // namespace fdp
