// The built tool against files that fail: an input that opens but cannot
// be read, outputs that cannot be written or fail partway, and one file
// reached as input and output through links. Every failing run exits with
// 2 and one line on standard error, and leaves the input byte for byte as
// it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace fdp::testing {
namespace {

// CRs, a NUL and Latin-2 bytes: any rewrite of the input would show.
using namespace std::string_literals;
const std::string input_bytes = "A,B\r\nB,\xF5\0C\n\nA->B\r\nB->\xF5\n\n"s;

std::string reason(int error) { return std::strerror(error); }

std::string unreadable(const std::string& input, int error) {
  return "fdpreserve: a bemeneti fajl nem olvashato: " + input + ": " + reason(error) + "\n";
}

std::string unwritable(const std::string& output, int error) {
  return "fdpreserve: a kimeneti fajl nem irhato: " + output + ": " + reason(error) + "\n";
}

// /proc/self/mem opens, and its first read fails (offset 0 is never
// mapped), so the failure comes after a successful open. The output must
// then be neither created nor emptied.
TEST(io_faults, an_input_that_fails_while_read_touches_no_output) {
  for (const bool existing_output : {false, true}) {
    SCOPED_TRACE(existing_output ? "existing output" : "no output yet");
    const scratch_dir scratch;
    const std::string output = scratch.file("out");
    if (existing_output) write_file(output, input_bytes);
    const tool_run run = run_tool({"/proc/self/mem", output});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, unreadable("/proc/self/mem", EIO));
    if (existing_output) {
      EXPECT_EQ(read_file(output), input_bytes);
    } else {
      EXPECT_FALSE(file_exists(output));
    }
  }
}

// sysfs lets nobody, root included, create a file in it.
TEST(io_faults, an_output_under_sys_cannot_be_created) {
  struct statfs status {};
  constexpr long sysfs_magic = 0x62656572;
  if (::statfs("/sys", &status) != 0 || status.f_type != sysfs_magic) GTEST_SKIP() << "/sys is not a sysfs here";
  const std::string output = "/sys/fdpreserve-io-fault-test";
  const scratch_dir scratch;
  write_file(scratch.file("in"), input_bytes);
  const tool_run run = run_tool({scratch.file("in"), output});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, unwritable(output, EACCES));
  EXPECT_EQ(read_file(scratch.file("in")), input_bytes);
  EXPECT_FALSE(file_exists(output));
}

// A directory bind-mounted read-only onto itself, in a mount namespace of
// this test's own, so that nothing outside it sees the mount. The tests run
// as root; where mounting is not allowed the test says so and is skipped.
class read_only_dir {
 public:
  explicit read_only_dir(const std::string& path) : path_(path) {
    if (::unshare(CLONE_NEWNS) != 0) {
      error_ = "unshare(CLONE_NEWNS): " + reason(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error_ = "making / private: " + reason(errno);
      return;
    }
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = "bind mount: " + reason(errno);
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      error_ = "read-only remount: " + reason(errno);
    }
  }
  read_only_dir(const read_only_dir&) = delete;
  read_only_dir& operator=(const read_only_dir&) = delete;
  ~read_only_dir() {
    if (mounted_) ::umount(path_.c_str());
  }
  // Empty when the directory is read-only now.
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

TEST(io_faults, an_output_on_a_read_only_file_system_is_left_alone) {
  const scratch_dir scratch;
  write_file(scratch.file("in"), input_bytes);
  const std::string locked = scratch.file("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
  write_file(locked + "/out", "earlier output\n");
  const read_only_dir read_only(locked);
  if (!read_only.error().empty()) GTEST_SKIP() << "cannot mount a read-only directory: " << read_only.error();

  for (const std::string& output : {locked + "/out", locked + "/new"}) {
    SCOPED_TRACE(output);
    const tool_run run = run_tool({scratch.file("in"), output});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, unwritable(output, EROFS));
    EXPECT_EQ(read_file(scratch.file("in")), input_bytes);
  }
  EXPECT_EQ(read_file(locked + "/out"), "earlier output\n");
  EXPECT_FALSE(file_exists(locked + "/new"));
}

// A file size limit makes a write fail partway through the echo, after
// some lines went out: the failure is still reported, and the file holds
// exactly the bytes that fitted.
TEST(io_faults, a_write_that_fails_partway_is_reported) {
  const std::string line(99, 'N');
  const std::string input = line + "\n" + line + "\n" + line + "\n\n";
  const scratch_dir scratch;
  write_file(scratch.file("in"), input);
  constexpr rlim_t limit = 150;  // the first line and half the second

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < limit) GTEST_SKIP() << "file size limit below 150";
  // The child inherits both: with the signal ignored, the write fails with
  // EFBIG instead of killing the process.
  const rlimit small_limit{limit, old_limit.rlim_max};
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_NE(old_handler, SIG_ERR);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  const tool_run run = run_tool({scratch.file("in"), scratch.file("out")});
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ASSERT_NE(std::signal(SIGXFSZ, old_handler), SIG_ERR);

  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, unwritable(scratch.file("out"), EFBIG));
  EXPECT_EQ(read_file(scratch.file("out")), input.substr(0, limit));
  EXPECT_EQ(read_file(scratch.file("in")), input);
}

// Input and output are one file, reached by two different names: the run
// must find it before it empties the output, or the input would be lost.
struct same_file_case {
  const char* what;
  const char* input;  // names in the scratch directory, which holds the file "file"
  const char* output;
};

TEST(io_faults, one_file_through_links_is_refused_and_kept) {
  const std::vector<same_file_case> cases = {
      {"the input a symbolic link to the output", "link", "file"},
      {"the output a symbolic link to the input", "file", "link"},
      {"the output a link to a link to the input", "file", "link_to_link"},
      {"the output a hard link to the input", "file", "hard"},
      {"the input a hard link to the output", "hard", "file"},
      {"both through a symbolic link to the directory", "dir_link/file", "file"},
  };
  for (const same_file_case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch_dir scratch;
    const std::string file = scratch.file("file");
    write_file(file, input_bytes);
    ASSERT_EQ(::symlink(file.c_str(), scratch.file("link").c_str()), 0);
    ASSERT_EQ(::symlink("link", scratch.file("link_to_link").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), scratch.file("hard").c_str()), 0);
    ASSERT_EQ(::symlink(scratch.path().c_str(), scratch.file("dir_link").c_str()), 0);

    const std::string output = scratch.file(c.output);
    const tool_run run = run_tool({scratch.file(c.input), output});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fdpreserve: a bemeneti es a kimeneti fajl ugyanaz: " + output + "\n");
    EXPECT_EQ(read_file(file), input_bytes);
  }
}

}  // namespace
}  // namespace fdp::testing
