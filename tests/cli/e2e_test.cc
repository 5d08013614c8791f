// SPDX-License-Identifier: MIT
// The built tool as a user runs it: the whole output file, standard output,
// standard error and the exit code, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace fdp::testing {
namespace {

const std::string data_dir = FDPRESERVE_TEST_DATA;

std::string fixture(const std::string& name) { return data_dir + "/" + name; }

const std::string preserving = "f\xFCgg\xF5s\xE9g\xF5rz\xF5\n";
const std::string not_preserving = "nem " + preserving;

struct fixture_case {
  const char* input;     // in tests/data
  const char* expected;  // the whole output file, in tests/data
};

// Each input is run twice: once into a new file, once over an existing
// longer file, which must be emptied first.
TEST(e2e, fixture_files) {
  const std::vector<fixture_case> cases = {
      {"overview.in", "overview.out"},
      {"overview_crlf.in", "overview.out"},  // the echo of the CRLF twin has no CRs
      {"empty.in", "empty.out"},
      {"no_empty_line.in", "no_empty_line.out"},
      {"no_final_lf.in", "no_final_lf.out"},  // the end of the file ends the second section
      {"spaces_are_names.in", "spaces_are_names.out"},
      {"nul_byte.in", "nul_byte.out"},
      {"not_preserving.in", "not_preserving.out"},
      {"text_after_sections.in", "text_after_sections.out"},
      {"lone_cr.in", "lone_cr.out"},
  };
  for (const fixture_case& c : cases) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.input) + (existing ? " over an existing file" : ""));
      const scratch_dir scratch;
      const std::string output = scratch.file("out");
      if (existing) write_file(output, std::string(10000, '#') + "\n");
      const tool_run run = run_tool({fixture(c.input), output});
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(read_file(output), read_file(fixture(c.expected)));
    }
  }
}

// Guards the fixtures themselves: the twin differs from its original by
// the CRs alone.
TEST(e2e, the_crlf_fixture_is_the_lf_fixture_with_crs) {
  std::string crlf = read_file(fixture("overview_crlf.in"));
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  std::erase(crlf, '\r');
  EXPECT_EQ(crlf, read_file(fixture("overview.in")));
}

// A 5,000-byte schema line whose last names the dependencies need, with
// more lines after it: the verdict holds only if the whole line was parsed
// and the rest of the file read.
TEST(e2e, a_long_line_is_echoed_whole) {
  std::string long_line;
  for (int i = 0; long_line.size() < 5000; ++i) long_line += "X" + std::to_string(i) + ",";
  long_line += "A,B";
  ASSERT_GT(long_line.size(), 5000U);
  const std::string input = long_line + "\nC,D\n\nA->B\nC->D\n\n";
  const scratch_dir scratch;
  write_file(scratch.file("in"), input);
  const tool_run run = run_tool({scratch.file("in"), scratch.file("out")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(scratch.file("out")), input + preserving);
}

// A large input, read whole and in blocks on several threads or as a
// stream on several, gives the bytes that the reading line by line gives
// on one thread: the echo by
// the reading rules (CRs before line feeds and at the very end dropped, a
// line feed after a last line without one, nothing after the sections),
// the verdict, and nothing else.
TEST(e2e, a_large_input_reads_the_same_on_threads_and_on_one) {
  using namespace std::string_literals;
  std::string schemas;
  std::string dependencies;
  for (int i = 0; i < 30000; ++i) {
    const std::string a = "a" + std::to_string(i % 9000);
    const std::string b = i % 7 == 0 ? "a name longer than eight " + std::to_string(i % 500) : "b" + std::to_string(i);
    schemas += a + "," + b + (i % 5 == 0 ? "\r\n" : "\n");
    if (i % 11 == 0) schemas += "N\0"s + std::to_string(i % 13) + ",a1\n";
    dependencies += a + "->" + b + (i % 3 == 0 ? "\r\n" : "\n");
  }
  const std::string lost = "A,B->never in a schema\n";
  const std::string inputs[] = {
      schemas + "\n" + dependencies + "\n",
      schemas + "\r\n" + dependencies + "\n" + schemas,  // text after the sections
      schemas + "\n" + dependencies + "a1->b1\r",        // a CR as the last byte, no second empty line
      schemas + "\n" + dependencies + "a1->b1",          // no line feed at the end
      schemas + dependencies,                            // no empty line at all
      schemas + "\n" + dependencies + lost + dependencies + "\n",
      schemas + "\n" + lost + dependencies,
  };
  const scratch_dir scratch;
  for (std::size_t k = 0; k < std::size(inputs); ++k) {
    SCOPED_TRACE(k);
    ASSERT_GT(inputs[k].size(), 512U * 1024);
    write_file(scratch.file("in"), inputs[k]);
    // One thread; four reading as a stream, as an input below 8 MiB is
    // read; four reading in blocks, as a larger one is.
    const struct {
      const char* threads;
      const char* blocks_from;
    } ways[] = {{"1", nullptr}, {"4", nullptr}, {"4", "262144"}};
    std::string outputs[std::size(ways)];
    for (std::size_t way = 0; way < std::size(ways); ++way) {
      SCOPED_TRACE(way);
      ASSERT_EQ(::setenv("FDPRESERVE_THREADS", ways[way].threads, 1), 0);
      if (ways[way].blocks_from != nullptr) {
        ASSERT_EQ(::setenv("FDPRESERVE_BLOCKS_FROM", ways[way].blocks_from, 1), 0);
      }
      const tool_run run = run_tool({scratch.file("in"), scratch.file("out")});
      ::unsetenv("FDPRESERVE_BLOCKS_FROM");
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      outputs[way] = read_file(scratch.file("out"));
      EXPECT_TRUE(outputs[0] == outputs[way])
          << "the outputs part at byte "
          << std::mismatch(outputs[0].begin(), outputs[0].end(), outputs[way].begin(), outputs[way].end()).first -
                 outputs[0].begin();
    }
    ::unsetenv("FDPRESERVE_THREADS");
    EXPECT_EQ(outputs[0].substr(outputs[0].size() - not_preserving.size()) == not_preserving, k >= 5);
  }
}

// A large input whose tests are not embedded (x_i -> x_i+2 along a chain
// of two-name schemas), so that their verdict is found by shares of tests
// on threads: the same bytes as on one thread, and a lost test anywhere
// among them, or one lost before any closure, settles it.
void expect_the_verdict_of_one_on_threads(int length) {
  std::string schemas = "z,w\n";
  std::string links = "w->z\n";
  std::string tests;
  for (int i = 0; i < length; ++i) {
    const std::string x = "x" + std::to_string(i);
    const std::string next = "x" + std::to_string(i + 1);
    schemas += x + "," + next + "\n";
    links += x + "->" + next + "\n";
    if (i + 2 <= length) tests += x + "->x" + std::to_string(i + 2) + "\n";
  }
  const std::string middle = tests.substr(0, tests.size() / 2);
  const std::string rest = tests.substr(tests.size() / 2);
  struct input_case {
    std::string text;
    bool preserving;
  };
  const input_case inputs[] = {
      {schemas + "\n" + links + tests + "\n", true},
      {schemas + "\n" + links + middle + "x5->z\n" + rest + "\n", false},
      {schemas + "\n" + links + tests + "x" + std::to_string(length / 2 + 1000) + "->z\n", false},
      {schemas + "\n" + links + middle + "x5->nowhere\n" + rest + "\n", false},
  };
  const scratch_dir scratch;
  for (std::size_t k = 0; k < std::size(inputs); ++k) {
    SCOPED_TRACE(k);
    ASSERT_GT(inputs[k].text.size(), 256U * 1024);
    write_file(scratch.file("in"), inputs[k].text);
    std::string outputs[2];
    for (int threads = 0; threads < 2; ++threads) {
      ASSERT_EQ(::setenv("FDPRESERVE_THREADS", threads == 0 ? "1" : "4", 1), 0);
      const tool_run run = run_tool({scratch.file("in"), scratch.file("out")});
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.err, "");
      outputs[threads] = read_file(scratch.file("out"));
    }
    ::unsetenv("FDPRESERVE_THREADS");
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_EQ(outputs[1].substr(outputs[1].size() - not_preserving.size()) == not_preserving, !inputs[k].preserving);
  }
}

// The longer chain holds enough schemas and records for the lead's index
// of schemas and the count of the records' names to be made in pieces on
// the threads.
TEST(e2e, tests_on_threads_give_the_verdict_of_one) {
  for (const int length : {12000, 20000}) {
    SCOPED_TRACE(length);
    expect_the_verdict_of_one_on_threads(length);
  }
}

TEST(e2e, a_character_device_reads_as_its_bytes) {
  const scratch_dir scratch;
  const tool_run run = run_tool({"/dev/null", scratch.file("out")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(scratch.file("out")), read_file(fixture("empty.out")));
}

TEST(e2e, arguments_beyond_the_second_are_ignored) {
  const scratch_dir scratch;
  const tool_run run = run_tool({fixture("overview.in"), scratch.file("out"), scratch.file("third"), "-x"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(scratch.file("out")), read_file(fixture("overview.out")));
  EXPECT_FALSE(file_exists(scratch.file("third")));
}

// The usage line names the program exactly as it was called.
TEST(e2e, fewer_than_two_files_print_the_usage_line) {
  const std::vector<std::string> programs = {"fdpreserve", "./bin/fdp tool", ""};
  for (const std::string& program : programs) {
    for (const bool one_argument : {false, true}) {
      SCOPED_TRACE("argv[0] \"" + program + "\"" + (one_argument ? ", one argument" : ", no argument"));
      const scratch_dir scratch;
      std::vector<std::string> args;
      if (one_argument) args.push_back(scratch.file("file"));
      const tool_run run = run_tool(args, program);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out, "Helyes hasznalat : " + program + " input_file output_file \n");
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
  }
}

// A run that fails says why on standard error, exits with 2 and destroys
// no file: the output is neither created nor changed.
struct failure_case {
  const char* what;
  std::string input;            // "@" stands for the scratch directory
  std::string output;           // likewise
  const char* existing_output;  // the output's bytes before the run, or null for none
  bool output_absent;           // whether no file of the output's name may exist after the run
  std::string expected_err;     // with "@" for the scratch directory
};

std::string in_scratch(std::string text, const scratch_dir& scratch) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + scratch.path().size())) {
    text.replace(at, 1, scratch.path());
  }
  return text;
}

TEST(e2e, failures_destroy_no_file) {
  const std::string no_such_file = std::strerror(ENOENT);
  const std::string is_a_directory = std::strerror(EISDIR);
  const std::vector<failure_case> cases = {
      {"missing input", "@/missing", "@/out", nullptr, true,
       "fdpreserve: a bemeneti fajl nem olvashato: @/missing: " + no_such_file + "\n"},
      {"missing input, existing output", "@/missing", "@/out", "precious\n", false,
       "fdpreserve: a bemeneti fajl nem olvashato: @/missing: " + no_such_file + "\n"},
      {"a directory as input", "@", "@/out", nullptr, true,
       "fdpreserve: a bemeneti fajl nem olvashato: @: " + is_a_directory + "\n"},
      {"a directory as input, existing output", "@/", "@/out", "A,B\n", false,
       "fdpreserve: a bemeneti fajl nem olvashato: @/: " + is_a_directory + "\n"},
      {"an output in a missing directory", "@/in", "@/missing/out", nullptr, true,
       "fdpreserve: a kimeneti fajl nem irhato: @/missing/out: " + no_such_file + "\n"},
      {"a directory as output", "@/in", "@", nullptr, false,
       "fdpreserve: a kimeneti fajl nem irhato: @: " + is_a_directory + "\n"},
      {"the same file twice", "@/in", "@/in", nullptr, false,
       "fdpreserve: a bemeneti es a kimeneti fajl ugyanaz: @/in\n"},
      {"the same file under another name", "@/in", "@/./in", nullptr, false,
       "fdpreserve: a bemeneti es a kimeneti fajl ugyanaz: @/./in\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch_dir scratch;
    const std::string input_bytes = read_file(fixture("overview.in"));
    write_file(scratch.file("in"), input_bytes);
    const std::string output = in_scratch(c.output, scratch);
    if (c.existing_output != nullptr) write_file(output, c.existing_output);

    const tool_run run = run_tool({in_scratch(c.input, scratch), output});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, in_scratch(c.expected_err, scratch));
    EXPECT_EQ(read_file(scratch.file("in")), input_bytes);
    if (c.existing_output != nullptr) {
      EXPECT_EQ(read_file(output), c.existing_output);
    }
    if (c.output_absent) {
      EXPECT_FALSE(file_exists(output));
    }
  }
}

// A full device takes the open but fails the first write.
TEST(e2e, a_full_output_device_is_a_write_failure) {
  if (!file_exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const tool_run run = run_tool({fixture("overview.in"), "/dev/full"}, "./fdp");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "./fdp: a kimeneti fajl nem irhato: /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
}

}  // namespace
}  // namespace fdp::testing
