// SPDX-License-Identifier: MIT
// Line splitting on real descriptors: temporary files for whole inputs,
// pipes for inputs that arrive in pieces.
#include "io/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fdp {
namespace {

using namespace std::string_literals;
using lines = std::vector<std::string>;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote <= 0) throw std::runtime_error("write failed");
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// Every line up to the end, by `next` when `most` is 0, else by
// `next_lines` up to `most` lines a call; fails the test on a read error.
lines read_lines(line_reader& reader, std::size_t most = 0) {
  lines result;
  std::vector<std::string_view> got;
  for (;;) {
    line_reader::status status = line_reader::status::line;
    if (most == 0) {
      std::string_view line;
      status = reader.next(line);
      got.assign(1, line);
    } else {
      status = reader.next_lines(got, most);
      if (status == line_reader::status::line) {
        EXPECT_FALSE(got.empty());
        EXPECT_LE(got.size(), most);
      }
    }
    if (status == line_reader::status::end) {
      EXPECT_TRUE(most == 0 ? got.front().empty() : got.empty());
      return result;
    }
    EXPECT_EQ(status, line_reader::status::line);
    if (status != line_reader::status::line) return result;
    result.insert(result.end(), got.begin(), got.end());
  }
}

// The ways of reading lines that must agree: one at a time, and a few or
// many a call.
constexpr std::size_t batch_sizes[] = {0, 1, 3, 4096};

// An unlinked temporary file holding `bytes`, open at its start.
class temporary_file {
 public:
  explicit temporary_file(std::string_view bytes) : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
    write_all(fd(), bytes);
    if (::lseek(fd(), 0, SEEK_SET) != 0) throw std::runtime_error("lseek failed");
  }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  ~temporary_file() { static_cast<void>(std::fclose(file_)); }
  [[nodiscard]] int fd() const { return ::fileno(file_); }

 private:
  std::FILE* file_;
};

// The lines of a file holding `bytes`, the same read in every way (else
// the test fails).
lines read_file_lines(const std::string& bytes, bool prime) {
  lines first;
  for (const std::size_t most : batch_sizes) {
    const temporary_file file(bytes);
    line_reader reader(file.fd());
    if (prime) {
      EXPECT_TRUE(reader.prime());
    }
    const lines read = read_lines(reader, most);
    if (most == 0) first = read;
    EXPECT_EQ(read, first) << "read " << most << " lines at a time";
  }
  return first;
}

struct reader_case {
  const char* what;
  std::string bytes;
  lines expected;
};

TEST(line_reader, splits_at_line_feeds) {
  const std::vector<reader_case> cases = {
      {"empty input", "", {}},
      {"LF", "A,B\nB,C\n\nA->B\n", {"A,B", "B,C", "", "A->B"}},
      {"no final LF", "A\nB", {"A", "B"}},
      {"only a LF", "\n", {""}},
      {"CRLF", "A,B\r\nB,C\r\n\r\nA->B\r\n", {"A,B", "B,C", "", "A->B"}},
      {"CRLF, no final LF", "A\r\nB\r\n", {"A", "B"}},
      {"CR as the last byte", "A\nB\r", {"A", "B"}},
      {"a lone CR as the whole input", "\r", {""}},
      {"a lone CR in the middle is kept", "A\rB\n\rC\r\n", {"A\rB", "\rC"}},
      {"two CRs before the LF: one is kept", "A\r\r\n", {"A\r"}},
      {"a CR before the last byte is kept", "A\rB", {"A\rB"}},
      {"NUL bytes are ordinary", "A\0B\n\0\n\0"s, {"A\0B"s, "\0"s, "\0"s}},
      {"empty lines", "\n\n\nA\n\n", {"", "", "", "A", ""}},
  };
  for (const reader_case& c : cases) {
    for (const bool prime : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (prime ? ", primed" : ""));
      EXPECT_EQ(read_file_lines(c.bytes, prime), c.expected);
    }
  }
}

// What a batch of lines was read from is each line with a line feed after
// it, or nothing; it is something for every batch of lines ended by lone
// line feeds, and for none that holds a line ended otherwise.
TEST(line_reader, the_bytes_of_lines_ended_by_line_feeds) {
  struct echo_case {
    const char* what;
    std::string bytes;
    bool whole;  // every batch's bytes are at hand
  };
  const std::vector<echo_case> cases = {
      {"LF", "A,B\nB,C\n\nA->B\n", true},
      {"empty lines", "\n\n\nA\n\n", true},
      {"NUL bytes", "A\0B\n\0\n"s, true},
      {"lines longer than the buffer", std::string(70000, 'x') + "\n" + std::string(200000, 'y') + "\nA\n", true},
      {"no final LF", "A\nB", false},
      {"CRLF", "A,B\r\nB,C\r\n", false},
      {"CR as the last byte", "A\nB\r", false},
  };
  for (const echo_case& c : cases) {
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(most) + " lines at a time");
      const temporary_file file(c.bytes);
      line_reader reader(file.fd());
      std::vector<std::string_view> got;
      std::string echoed;
      bool all = true;
      while (reader.next_lines(got, most) == line_reader::status::line) {
        std::string expected;
        for (const std::string_view line : got) expected += std::string(line) + "\n";
        const std::string_view echo = reader.echo_of(got);
        if (!echo.empty()) {
          EXPECT_EQ(echo, expected);
        }
        // The first lines alone are what they were read from as well.
        const std::string_view first = reader.echo_of({got.data(), 1});
        if (!first.empty()) {
          EXPECT_EQ(first, std::string(got.front()) + "\n");
        }
        all = all && !echo.empty();
        echoed += echo.empty() ? expected : std::string(echo);
      }
      EXPECT_EQ(all, c.whole);
      if (c.whole) {
        EXPECT_EQ(echoed, c.bytes);
      }
    }
  }
  // Lines of another buffer, or of none, were not read by this reader.
  const temporary_file file("A\n");
  line_reader reader(file.fd());
  std::vector<std::string_view> got;
  ASSERT_EQ(reader.next_lines(got, 1), line_reader::status::line);
  const std::string elsewhere = "A\n";
  const std::vector<std::string_view> other = {std::string_view(elsewhere).substr(0, 1)};
  EXPECT_TRUE(reader.echo_of(other).empty());
  const std::vector<std::string_view> none = {std::string_view()};
  EXPECT_TRUE(reader.echo_of(none).empty());
  EXPECT_FALSE(reader.echo_of(got).empty());
}

// Lines much longer than the first buffer, one of them starting in the
// middle of the buffer, each followed by more lines.
TEST(line_reader, reads_lines_of_any_length) {
  std::string long_line(5000000, 'x');
  for (std::size_t i = 0; i < long_line.size(); i += 1000) long_line[i] = static_cast<char>('a' + i / 1000 % 26);
  const std::string other(70000, 'y');
  const std::string input = "A\n" + long_line + "\r\nB\n" + other + "\n" + long_line + "\nC";
  EXPECT_EQ(read_file_lines(input, true), (lines{"A", long_line, "B", other, long_line, "C"}));
}

// A CR as the last byte of the first 64 KiB read, its LF or another byte
// in the next read.
TEST(line_reader, a_cr_at_the_end_of_a_full_buffer) {
  const std::string first(65535, 'x');
  EXPECT_EQ(read_file_lines(first + "\r\nB", false), (lines{first, "B"}));
  EXPECT_EQ(read_file_lines(first + "\rB\nC", false), (lines{first + "\rB", "C"}));
  EXPECT_EQ(read_file_lines("A\n" + first + "\r\nB", false), (lines{"A", first, "B"}));
}

// A pipe hands over only what has been written so far: the reader is
// primed with the first piece alone, so the boundary between the pieces is
// a boundary between two reads.
lines read_two_pieces(const std::string& first, const std::string& second) {
  lines result;
  for (const std::size_t most : batch_sizes) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    line_reader reader(fds[0]);
    write_all(fds[1], first);
    EXPECT_TRUE(reader.prime());
    write_all(fds[1], second);
    ::close(fds[1]);
    const lines read = read_lines(reader, most);
    ::close(fds[0]);
    if (most == 0) result = read;
    EXPECT_EQ(read, result) << "read " << most << " lines at a time";
  }
  return result;
}

struct pieces_case {
  std::string first;
  std::string second;
  lines expected;
};

TEST(line_reader, lines_split_across_reads) {
  const std::vector<pieces_case> cases = {
      // The CR ends one read and its LF starts the next: the pair is a line end.
      {"A\r", "\nB\n", {"A", "B"}},
      // A CR at the end of a read is not the end of the input.
      {"A\r", "B\n", {"A\rB"}},
      {"A", "\r", {"A"}},
      {"A,", "B\nC", {"A,B", "C"}},
      {"A\nB", ",C\n", {"A", "B,C"}},
  };
  for (const pieces_case& c : cases) {
    SCOPED_TRACE(c.first + "|" + c.second);
    EXPECT_EQ(read_two_pieces(c.first, c.second), c.expected);
  }
}

// A complete line is handed out without waiting for more input, so a pipe
// or a terminal is echoed line by line. The pipe does not block, so a
// reader that wanted more would fail here instead of hanging.
TEST(line_reader, a_complete_line_needs_no_further_read) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  write_all(fds[1], "A\nB");
  line_reader reader(fds[0]);
  ASSERT_TRUE(reader.prime());
  std::string_view line;
  EXPECT_EQ(reader.next(line), line_reader::status::line);
  EXPECT_EQ(line, "A");
  // Several lines a call take those at hand and wait for none.
  write_all(fds[1], "\nC\nD");
  std::vector<std::string_view> got;
  EXPECT_EQ(reader.next_lines(got, 10), line_reader::status::line);
  EXPECT_EQ(got, (std::vector<std::string_view>{"B", "C"}));
  ::close(fds[1]);
  ::close(fds[0]);
}

TEST(line_reader, a_read_error_is_reported_with_its_cause) {
  const std::string directory = std::filesystem::temp_directory_path().string();
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  {
    line_reader reader(fd);
    errno = 0;
    EXPECT_FALSE(reader.prime());
    EXPECT_EQ(reader.error(), EISDIR);
    std::string_view line = "stale";
    errno = 0;
    EXPECT_EQ(reader.next(line), line_reader::status::error);
    EXPECT_EQ(reader.error(), EISDIR);
    EXPECT_TRUE(line.empty());
  }
  {
    line_reader reader(fd);  // unprimed: the error comes with the first line
    std::string_view line;
    errno = 0;
    EXPECT_EQ(reader.next(line), line_reader::status::error);
    EXPECT_EQ(reader.error(), EISDIR);
  }
  ::close(fd);
}

TEST(line_reader, the_end_repeats) {
  const temporary_file file("A");
  line_reader reader(file.fd());
  std::string_view line;
  EXPECT_EQ(reader.next(line), line_reader::status::line);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(reader.next(line), line_reader::status::end);
  EXPECT_EQ(reader.next(line), line_reader::status::end);
  EXPECT_TRUE(line.empty());
}

}  // namespace
}  // namespace fdp
