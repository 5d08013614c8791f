// SPDX-License-Identifier: MIT
// fdpreserve-explain over a folder of submissions, as a teacher grades
// them: every file named has its JSON line in order, the broken ones
// included; the text ends with the count of each outcome; the message for
// a file that cannot be read is in the user's language, while fdpreserve
// keeps its fixed text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "explain/command_run.h"
#include "report/encoding.h"

namespace fdp::testing {
namespace {

enum class outcome { preserving, not_preserving, unreadable };

struct submission {
  std::string name;
  outcome expected;
  std::string reason;  // unreadable: strerror of the failure, in English
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start != text.size()) lines.push_back(text.substr(start) + "<no line feed>");
  return lines;
}

// Thirty files of every kind a class hands in, broken ones among them: a
// directory, a missing file, a loop of links (unreadable even for root), a
// file without read permission (readable when the tests run as root), an
// empty one (no dependency: preserving), and answers with warnings.
std::vector<submission> hand_in(const std::string& folder) {
  const std::string preserving = "A,B\nB,C\n\nA->B\nB->C\n\n";
  const std::string lost = "A,B\nC,D\n\nA->C\n\n";
  const std::string warned = "A,B\nB,C\n\nA->C\nX->A\n\n";  // X is in no schema: lost, with a warning
  std::vector<submission> all;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
    const std::string path = folder + "/" + name;
    switch (i) {
      case 5:
        std::filesystem::create_directory(path);
        all.push_back({name, outcome::unreadable, std::strerror(EISDIR)});
        break;
      case 12:
        all.push_back({name, outcome::unreadable, std::strerror(ENOENT)});
        break;
      case 19:
        std::filesystem::create_symlink(name, path);
        all.push_back({name, outcome::unreadable, std::strerror(ELOOP)});
        break;
      case 28:
        write_bytes(path, lost);
        ::chmod(path.c_str(), 0);
        if (::access(path.c_str(), R_OK) == 0) {
          all.push_back({name, outcome::not_preserving, {}});
        } else {
          all.push_back({name, outcome::unreadable, std::strerror(EACCES)});
        }
        break;
      case 23:
        write_bytes(path, "");
        all.push_back({name, outcome::preserving, {}});
        break;
      default:
        if (i % 3 == 0) {
          write_bytes(path, i % 2 == 0 ? warned : lost);
          all.push_back({name, outcome::not_preserving, {}});
        } else {
          write_bytes(path, preserving);
          all.push_back({name, outcome::preserving, {}});
        }
    }
  }
  return all;
}

std::vector<std::string> names_of(const std::vector<submission>& all) {
  std::vector<std::string> names;
  for (const submission& s : all) names.push_back(s.name);
  return names;
}

std::string unreadable_message(const submission& s) {
  return "cannot read the input file: " + s.name + ": " + s.reason;
}

TEST(GradingAFolder, EveryFileNamedHasOneJsonLineInOrder) {
  const scratch_dir_explain folder;
  const std::vector<submission> all = hand_in(folder.path);
  std::vector<std::string> args = {"--format=json"};
  for (const std::string& name : names_of(all)) args.push_back(name);
  const command_result run = run_explain({args, {}, {{"LANG", "C"}}, folder.path});
  EXPECT_EQ(run.exit_code, 2);

  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), all.size()) << run.out;
  std::vector<std::string> errors_expected;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const submission& s = all[i];
    const nlohmann::json object = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(object["file"], s.name) << "line " << i + 1;
    switch (s.expected) {
      case outcome::unreadable:
        EXPECT_EQ(object.size(), 2U) << lines[i];
        EXPECT_EQ(object["error"], unreadable_message(s)) << lines[i];
        errors_expected.push_back("fdpreserve-explain: " + unreadable_message(s));
        break;
      case outcome::preserving:
      case outcome::not_preserving:
        EXPECT_FALSE(object.contains("error")) << lines[i];
        EXPECT_EQ(object["verdict"], s.expected == outcome::preserving ? "preserving" : "not-preserving") << s.name;
        break;
    }
  }
  // The same message, in the same order, on standard error, among the warnings.
  std::vector<std::string> errors_written;
  for (const std::string& line : lines_of(run.err)) {
    if (line.find(": warning: ") == std::string::npos) errors_written.push_back(line);
  }
  EXPECT_EQ(errors_written, errors_expected);
}

TEST(GradingAFolder, TheTextEndsWithTheCountOfEachOutcome) {
  const scratch_dir_explain folder;
  const std::vector<submission> all = hand_in(folder.path);
  std::size_t counts[3] = {0, 0, 0};
  for (const submission& s : all) ++counts[static_cast<int>(s.expected)];
  const std::string summary = "30 files: " + std::to_string(counts[0]) + " dependency-preserving, " +
                              std::to_string(counts[1]) + " not dependency-preserving, " + std::to_string(counts[2]) +
                              " unreadable";
  // Each option of the text output: the line ends the full answers and
  // the lost ones alone, and --quiet prints nothing at all.
  const std::vector<std::vector<std::string>> option_sets = {{}, {"--lost"}, {"--color=always", "--lost"}};
  for (const std::vector<std::string>& options : option_sets) {
    std::vector<std::string> args = options;
    for (const std::string& name : names_of(all)) args.push_back(name);
    const command_result run = run_explain({args, {}, {{"LANG", "C"}}, folder.path});
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), summary) << (options.empty() ? "" : options[0]);
    EXPECT_EQ(run.exit_code, 2);
    std::size_t verdicts = 0;
    for (const std::string& line : lines) verdicts += line.ends_with(" lost") ? 1U : 0U;
    EXPECT_EQ(verdicts, counts[0] + counts[1]) << "one verdict line for each file read";
  }
  std::vector<std::string> quiet = {"-q"};
  for (const std::string& name : names_of(all)) quiet.push_back(name);
  const command_result silent = run_explain({quiet, {}, {{"LANG", "C"}}, folder.path});
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.exit_code, 2);
}

TEST(GradingAFolder, OneFileGetsNoLineAcrossFiles) {
  const scratch_dir_explain folder;
  write_bytes(folder.path + "/only.txt", "A,B\n\nA->B\n\n");
  const command_result run = run_explain({{"only.txt"}, {}, {{"LANG", "C"}}, folder.path});
  EXPECT_EQ(run.out,
            "only.txt:3: A->B: embedded in line 1 (A,B)\n"
            "only.txt: dependency-preserving: 0 of 1 dependency lost\n");
}

struct message_case {
  const char* locale;    // LC_ALL
  const char* language;  // LANGUAGE, or nullptr
  std::string start;     // standard error up to the system's reason, in the locale's bytes
};

// The message of a file that cannot be read follows the language of the
// other messages, accents included, and its JSON line holds the same text
// in UTF-8. fdpreserve says its fixed unaccented line in every locale.
TEST(GradingAFolder, TheUnreadableMessageSpeaksTheUsersLanguage) {
  const std::string english = "fdpreserve-explain: cannot read the input file: gone.txt: ";
  const std::vector<message_case> cases = {
      {"C", nullptr, english},
      {"C.UTF-8", nullptr, english},
      {"C.UTF-8", "hu", "fdpreserve-explain: a bemeneti f\xC3\xA1jl nem olvashat\xC3\xB3: gone.txt: "},
      {"hu_HU.UTF-8", nullptr, "fdpreserve-explain: a bemeneti f\xC3\xA1jl nem olvashat\xC3\xB3: gone.txt: "},
      {"hu_HU", nullptr, "fdpreserve-explain: a bemeneti f\xE1jl nem olvashat\xF3: gone.txt: "},
  };
  const scratch_dir_explain folder;
  for (const message_case& c : cases) {
    if (!locale_available(c.locale)) {
      std::cout << "skipped: the locale " << c.locale << " is not generated on this system (locale-gen)\n";
      continue;
    }
    std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", c.locale}};
    if (c.language != nullptr) environment.emplace_back("LANGUAGE", c.language);
    const command_result run = run_explain({{"--format=json", "gone.txt"}, {}, environment, folder.path});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.err.starts_with(c.start)) << c.locale << ": " << run.err;
    ASSERT_TRUE(run.err.ends_with("\n")) << run.err;
    const std::string message = run.err.substr(std::string("fdpreserve-explain: ").size(),
                                               run.err.size() - std::string("fdpreserve-explain: ").size() - 1);
    const nlohmann::json object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object["error"], as_utf8(message)) << c.locale;

    const command_result plain =
        run_explain({{"gone.txt", "out.txt"}, {}, environment, folder.path}, {.program = FDPRESERVE_PLAIN_BINARY});
    EXPECT_EQ(plain.exit_code, 2);
    EXPECT_TRUE(plain.err.starts_with("fdpreserve: a bemeneti fajl nem olvashato: gone.txt: ")) << plain.err;
  }
  if (!locale_available("hu_HU.UTF-8")) GTEST_SKIP() << "hu_HU.UTF-8 is not generated here: run .ci/steps/25-locale.sh";
}

// The file as given goes into "file" (as UTF-8), the name shown escaped
// into the message, as on standard error.
TEST(GradingAFolder, AForgedNameStaysEscapedInTheMessage) {
  const scratch_dir_explain folder;
  const std::string forged = "s\x1b[2K\"q\".txt";
  const command_result run = run_explain({{"--format=json", forged}, {}, {{"LANG", "C"}}, folder.path});
  EXPECT_EQ(run.err, "fdpreserve-explain: cannot read the input file: s\\x1b[2K\"q\".txt: No such file or directory\n");
  EXPECT_EQ(run.out,
            "{\"file\":\"s\\u001b[2K\\\"q\\\".txt\",\"error\":\"cannot read the input file: "
            "s\\\\x1b[2K\\\"q\\\".txt: No such file or directory\"}\n");
}

}  // namespace
}  // namespace fdp::testing
