// SPDX-License-Identifier: MIT
// fdpreserve-explain on a large input, which it reads in blocks and whose
// answers it writes in pieces on several threads: the same bytes, warnings
// and exit status as on one thread, which reads and writes in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "explain/command_run.h"

namespace fdp::testing {
namespace {

// A design of every status and many warnings, past the size read in
// blocks: schemas of two names, a chain whose links derive the records
// two and three links on (and one of thousands of steps, a line longer
// than a writer's buffer), records embedded, trivial and lost, names with
// blanks, separators and joined letters, and `accent` in some names.
std::string large_design(const std::string& accent) {
  std::string schemas;
  std::string dependencies;
  for (int i = 0; i < 12000; ++i) {
    const std::string n = std::to_string(i);
    schemas += "a" + n + ",b" + std::to_string(i % 700) + accent + "\n";
    schemas += "c" + n + ",c" + std::to_string(i + 1) + "\n";
    if (i % 97 == 0) schemas += " s" + std::to_string(i % 5) + ",a" + n + "\n";
    if (i % 89 == 0) schemas += "x y,AB\n";
    dependencies += "a" + n + "->b" + std::to_string(i % 700) + accent + "\n";
    dependencies += "c" + n + "->c" + std::to_string(i + 1) + "\n";
    if (i % 3 == 0) dependencies += "c" + n + "->c" + std::to_string(i + 3) + "\n";
    if (i % 5 == 0) dependencies += "a" + n + ",b1->a" + n + "\n";
    if (i % 211 == 0) dependencies += "a" + n + "->never" + std::to_string(i % 3) + "\n";
    if (i % 307 == 0) dependencies += "AB->c" + n + "\n";
  }
  dependencies += "c0->c9000\n";
  return schemas + "\n" + dependencies + "\n";
}

TEST(explain_on_threads, a_large_input_explains_the_same_on_threads_and_on_one) {
  const scratch_dir_explain scratch;
  struct input_case {
    const char* what;
    std::string accent;
  };
  const input_case inputs[] = {{"UTF-8", "\xC3\xA9"}, {"ISO 8859-2", "\xE9"}};
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"--format=json"}, {"--lost"}, {"--color=always"}, {"--lost", "--format=json"}};
  for (const input_case& input : inputs) {
    const std::string path = scratch.path + "/large.txt";
    const std::string bytes = large_design(input.accent);
    ASSERT_GT(bytes.size(), 512U * 1024);
    write_bytes(path, bytes);
    for (const std::vector<std::string>& options : option_sets) {
      for (const char* language : {"C", "hu_HU.UTF-8"}) {
        if (std::string(language) != "C" && !locale_available(language)) continue;
        std::vector<std::string> args = options;
        args.push_back(path);
        std::string shown = input.what;
        for (const std::string& option : options) shown += " " + option;
        SCOPED_TRACE(shown + " " + language);
        command_result runs[2];
        for (int on_threads = 0; on_threads < 2; ++on_threads) {
          runs[on_threads] =
              run_explain({args,
                           {},
                           {{"LC_ALL", language}, {"LANGUAGE", "hu"}, {"FDPRESERVE_THREADS", on_threads ? "4" : "1"}},
                           {}});
        }
        EXPECT_EQ(runs[0].exit_code, 1);
        EXPECT_EQ(runs[1].exit_code, runs[0].exit_code);
        EXPECT_NE(runs[0].err, "");
        EXPECT_EQ(runs[1].err, runs[0].err);
        EXPECT_NE(runs[0].out, "");
        EXPECT_TRUE(runs[1].out == runs[0].out)
            << "the outputs part at byte "
            << std::mismatch(runs[0].out.begin(), runs[0].out.end(), runs[1].out.begin(), runs[1].out.end()).first -
                   runs[0].out.begin();
      }
    }
  }
}

}  // namespace
}  // namespace fdp::testing
