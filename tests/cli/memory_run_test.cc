// SPDX-License-Identifier: MIT
// Reading from memory and the command's run on a file agree on every
// fixture and example: the same lines echoed, the same verdict.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/preservation.h"
#include "input/design_reader.h"
#include "input/memory_lines.h"
#include "report/verdict_text.h"
#include "support/run_tool.h"

namespace fdp::testing {
namespace {

// What the command writes for `bytes`, computed from memory: every line the
// reader is fed, each with a line feed, then the verdict line.
std::string output_from_memory(std::string_view bytes) {
  memory_lines lines(bytes);
  design_reader reader;
  std::string output;
  for (read_status status = read_status::more; status == read_status::more;) {
    std::string_view line;
    lines.next(line);
    output.append(line);
    output += '\n';
    status = reader.feed(line);
  }
  const design& read = reader.current();
  const read_result whole = read_design(bytes);
  EXPECT_EQ(preserves_dependencies(whole.result.schemas, whole.result.dependencies),
            preserves_dependencies(read.schemas, read.dependencies));
  output.append(verdict_text(preserves_dependencies(read.schemas, read.dependencies)));
  output += '\n';
  return output;
}

TEST(memory_run, agrees_with_the_command_on_every_shipped_file) {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {FDPRESERVE_TEST_DATA, FDPRESERVE_EXAMPLES}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::filesystem::path& path = entry.path();
      if (path.extension() == ".in" || path.extension() == ".txt") inputs.push_back(path);
    }
  }
  ASSERT_GE(inputs.size(), 10U);
  const scratch_dir scratch;
  for (const std::filesystem::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const std::string output = scratch.file("out");
    const tool_run run = run_tool({input.string(), output});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(output_from_memory(read_file(input.string())), read_file(output));
  }
}

}  // namespace
}  // namespace fdp::testing
