// SPDX-License-Identifier: MIT
// Reading a whole file into memory, in one thread and in ranges on
// threads: the bytes are the file's whatever its size against the size
// expected (a file that has grown or shrunk since it was opened), and a
// descriptor that cannot be read is an error.
#include "io/whole_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/task_threads.h"

namespace fdp {
namespace {

constexpr long long mib = 1LL << 20U;

// A temporary file of `bytes`, removed with the object.
class temporary_file {
 public:
  explicit temporary_file(std::string_view bytes)
      : path_(std::filesystem::temp_directory_path() / ("fdpreserve-whole-input-" + std::to_string(::getpid()))) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path_.string());
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
      if (wrote <= 0) throw std::runtime_error("write failed");
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(fd);
  }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  ~temporary_file() { std::filesystem::remove(path_); }
  [[nodiscard]] int open(int flags) const { return ::open(path_.c_str(), flags); }

 private:
  std::filesystem::path path_;
};

struct whole_case {
  long long size;        // the file's bytes
  long long difference;  // the size expected less the file's
};

class whole_input_test : public ::testing::TestWithParam<whole_case> {};

TEST_P(whole_input_test, reads_the_files_bytes_on_any_thread_count) {
  const whole_case c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.size));
  std::string bytes(static_cast<std::size_t>(c.size), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  const temporary_file file(bytes);
  const auto expected = static_cast<std::size_t>(c.size + c.difference);
  for (const std::size_t threads :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{15}}) {
    std::optional<task_threads> workers;
    if (threads > 0) workers.emplace(threads);
    const int fd = file.open(O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor's offset is not where the reading starts.
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(c.size / 2), SEEK_SET), static_cast<off_t>(c.size / 2));
    whole_input input;
    ASSERT_TRUE(input.read(fd, expected, workers ? &*workers : nullptr)) << threads << " threads";
    EXPECT_TRUE(input.bytes() == bytes) << threads << " threads: " << input.bytes().size() << " bytes read";
    ::close(fd);

    const int unreadable = file.open(O_WRONLY);
    ASSERT_GE(unreadable, 0);
    whole_input failed;
    EXPECT_FALSE(failed.read(unreadable, expected, workers ? &*workers : nullptr)) << threads << " threads";
    EXPECT_EQ(failed.error(), EBADF) << threads << " threads";
    ::close(unreadable);
  }
}

INSTANTIATE_TEST_SUITE_P(cases, whole_input_test,
                         ::testing::Values(whole_case{0, 0},                   // empty
                                           whole_case{1000, 0},                // below a range
                                           whole_case{4 * mib, 0},             // whole ranges
                                           whole_case{9 * mib + 7, 0},         // a short last range
                                           whole_case{9 * mib + 7, -5000},     // grown since opened
                                           whole_case{9 * mib + 7, -3 * mib},  // grown by ranges
                                           whole_case{6 * mib, 3 * mib + 1},   // shrunk by ranges
                                           whole_case{6 * mib, 100}));         // shrunk within the last range

}  // namespace
}  // namespace fdp
