// SPDX-License-Identifier: MIT
// examples/README.md gives the whole output of fdpreserve-explain on each
// example; the command must print exactly that. So the examples that show
// a slip warn as documented, and every other example stays silent; a block
// whose command gives options must be printed with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "explain/command_run.h"

namespace fdp::testing {
namespace {

const std::string examples = FDPRESERVE_EXAMPLES;

// The blocks "```text\n$ fdpreserve-explain NAME\n...```", by NAME.
std::map<std::string, std::string> documented_outputs() {
  std::ifstream file(examples + "/README.md", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const std::string opening = "```text\n$ fdpreserve-explain ";
  std::map<std::string, std::string> blocks;
  for (std::size_t at = readme.find(opening); at != std::string::npos; at = readme.find(opening, at + 1)) {
    const std::size_t name_start = at + opening.size();
    const std::size_t name_end = readme.find('\n', name_start);
    const std::size_t close = readme.find("```\n", name_end);
    if (name_end == std::string::npos || close == std::string::npos) break;
    blocks[readme.substr(name_start, name_end - name_start)] = readme.substr(name_end + 1, close - name_end - 1);
  }
  return blocks;
}

TEST(ExamplesReadme, EveryExampleExplainedAsDocumented) {
  const std::map<std::string, std::string> blocks = documented_outputs();
  ASSERT_FALSE(blocks.empty()) << "examples/README.md shows no output of fdpreserve-explain";
  std::size_t warned = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".txt") continue;
    const auto block = blocks.find(name);
    if (block == blocks.end()) {
      ADD_FAILURE() << name << ": no fdpreserve-explain block in examples/README.md";
      continue;
    }
    const command_result run = run_explain({{name}, {}, {{"LANG", "C"}}, examples});
    const bool preserving = run.out.find(": dependency-preserving: ") != std::string::npos;
    EXPECT_EQ(run.exit_code, preserving ? 0 : 1) << name;
    // Standard error first, as a terminal shows the two with 2>&1.
    EXPECT_EQ(run.err + run.out, block->second) << name;
    if (!run.err.empty()) ++warned;
  }
  for (const auto& [command, output] : blocks) {
    // A block may give options before the file: the command must print
    // that block too.
    const std::size_t last_space = command.rfind(' ');
    const std::string name = last_space == std::string::npos ? command : command.substr(last_space + 1);
    EXPECT_TRUE(std::filesystem::exists(examples + "/" + name)) << name << ": in the README, but no such file";
    if (last_space == std::string::npos) continue;
    std::vector<std::string> args;
    std::stringstream words(command);
    for (std::string word; words >> word;) args.push_back(word);
    const command_result run = run_explain({args, {}, {{"LANG", "C"}}, examples});
    EXPECT_EQ(run.err + run.out, output) << command;
  }
  EXPECT_GT(warned, 0U) << "some example shows a warning";
}

}  // namespace
}  // namespace fdp::testing
