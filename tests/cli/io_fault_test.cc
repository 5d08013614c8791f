// SPDX-License-Identifier: MIT
// The built tool against files that fail: an input that opens but cannot
// be read or fails midway, outputs that cannot be written or fail partway
// (a file and a pipe failing alike), one file reached as input and output
// through links, and a pipe echoed line by line as it is typed. Every failing run exits with
// 2 and one line on standard error, and leaves the input byte for byte as
// it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/run_tool.h"

namespace fdp::testing {
namespace {

// CRs, a NUL and Latin-2 bytes: any rewrite of the input would show.
using namespace std::string_literals;
const std::string input_bytes = "A,B\r\nB,\xF5\0C\n\nA->B\r\nB->\xF5\n\n"s;

std::string reason(int error) { return std::strerror(error); }

// The names in a directory, sorted: a file a run left behind shows here.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

using names = std::vector<std::string>;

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

// A mount on a path, in a mount namespace of this test's own, so that
// nothing outside it sees the mount; undone at the end. The tests run as
// root; where mounting is not allowed, error() says why and the test is
// skipped.
class private_mount {
 public:
  private_mount(const private_mount&) = delete;
  private_mount& operator=(const private_mount&) = delete;
  ~private_mount() {
    if (mounted_) ::umount(path_.c_str());
  }
  // Empty when the mount is in place.
  [[nodiscard]] const std::string& error() const { return error_; }

 protected:
  explicit private_mount(std::string path) : path_(std::move(path)) {}

  // Enters a mount namespace of its own, with / private in it.
  bool enter_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) return fail("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("making / private");
    return true;
  }
  // mount(2) on the path; `what` names the step in the error.
  bool mount_on_path(const char* source, const char* type, unsigned long flags, const std::string& data,
                     const char* what) {
    if (::mount(source, path_.c_str(), type, flags, data.empty() ? nullptr : data.c_str()) != 0) return fail(what);
    mounted_ = true;
    return true;
  }
  bool fail(const char* what) {
    error_ = std::string(what) + ": " + reason(errno);
    return false;
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// A directory bind-mounted read-only onto itself.
class read_only_dir : public private_mount {
 public:
  explicit read_only_dir(const std::string& path) : private_mount(path) {
    if (enter_namespace() && mount_on_path(path.c_str(), nullptr, MS_BIND, {}, "bind mount")) {
      mount_on_path(nullptr, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, {}, "read-only remount");
    }
  }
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
// some lines went out: the failure is reported, and the output file is as
// it was before the run (or still absent), with nothing left beside it.
TEST(io_faults, a_write_that_fails_partway_leaves_the_old_output) {
  const std::string line(99, 'N');
  const std::string input = line + "\n" + line + "\n" + line + "\n\n";
  constexpr rlim_t limit = 150;  // the first line and half the second

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < limit) GTEST_SKIP() << "file size limit below 150";
  for (const bool existing_output : {true, false}) {
    SCOPED_TRACE(existing_output ? "an old output" : "no output yet");
    const scratch_dir scratch;
    write_file(scratch.file("in"), input);
    if (existing_output) write_file(scratch.file("out"), "precious\n");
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
    if (existing_output) {
      EXPECT_EQ(read_file(scratch.file("out")), "precious\n");
      EXPECT_EQ(entries(scratch.path()), (names{"in", "out"}));
    } else {
      EXPECT_EQ(entries(scratch.path()), (names{"in"}));
    }
    EXPECT_EQ(read_file(scratch.file("in")), input);
  }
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

// ---- Buffered and line-by-line outputs fail alike ----
//
// A regular output file gets its lines in large blocks, a pipe one line at
// a time. The rows below make the same fault strike both midway and compare
// what each output holds afterwards, byte for byte.

// Closes the descriptors it holds when it goes out of scope.
class fd_pair {
 public:
  fd_pair() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  fd_pair(const fd_pair&) = delete;
  fd_pair& operator=(const fd_pair&) = delete;
  ~fd_pair() {
    close_read();
    close_write();
  }
  [[nodiscard]] bool ok() const { return fds_[0] >= 0; }
  [[nodiscard]] int read_end() const { return fds_[0]; }
  [[nodiscard]] int write_end() const { return fds_[1]; }
  void close_read() { close_one(fds_[0]); }
  void close_write() { close_one(fds_[1]); }

 private:
  static void close_one(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// The tool started as a child with the descriptors `moves` (source, target)
// in place, SIGPIPE ignored (so that a closed pipe is a write error and not
// the end of the process) and standard error into `err`.
pid_t start_tool(const std::vector<std::string>& args, const std::vector<std::pair<int, int>>& moves, int err) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Out of the way first, so that no target overwrites a later source.
  std::vector<std::pair<int, int>> lifted;
  for (const auto& [source, target] : moves) lifted.emplace_back(::fcntl(source, F_DUPFD, 100), target);
  lifted.emplace_back(::fcntl(err, F_DUPFD, 100), 2);
  for (const auto& [source, target] : lifted) ::dup2(source, target);  // dup2 clears FD_CLOEXEC
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<char*> argv{const_cast<char*>("fdpreserve")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(tool_path().c_str(), argv.data());
  ::_exit(127);
}

// Reads `fd` until its end or `limit` bytes, waiting at most `seconds` for
// each read; false on a timeout.
bool read_until_end(int fd, std::string& into, std::size_t limit = std::string::npos, int seconds = 20) {
  char buffer[65536];
  while (into.size() < limit) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, seconds * 1000) <= 0) return false;
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - into.size()));
    if (got <= 0) return true;
    into.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// The exit code of a child, -1 when it did not exit by itself; kills it
// when it has not ended within 20 seconds, so that no test can hang.
int wait_for(pid_t child) {
  for (int tick = 0; tick < 2000; ++tick) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return -1;
}

// A tmpfs of `bytes` (a multiple of the page size) mounted on `path` (made
// here): a disk that fills up after exactly that many bytes of file data.
class small_disk : public private_mount {
 public:
  small_disk(const std::string& path, std::size_t bytes) : private_mount(path) {
    if (::mkdir(path.c_str(), 0777) != 0) {
      fail("mkdir");
    } else if (enter_namespace()) {
      mount_on_path("tmpfs", "tmpfs", 0, "size=" + std::to_string(bytes), "tmpfs");
    }
  }
};

// Lines of many lengths, about `bytes` long in all, then the two sections'
// ends: schemas only, so that the disk fills in the first section.
std::string many_lines(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "N" + std::to_string(i) + "," + std::string(i % 97, 'x') + "\n";
  }
  return text + "\n\n";
}

struct full_disk_case {
  const char* what;
  std::size_t capacity;  // bytes the disk takes
};

// The regular file is written beside the old one, which the full disk
// leaves as it was; the pipe's reader stores what it reads on an equal disk
// and closes the pipe when that disk is full, so the tool's next write
// fails there, and the pipe has had the start of the echo. Either way the
// tool reports a write error.
TEST(io_faults, a_full_disk_midway_keeps_the_old_file_and_ends_the_pipe) {
  const std::vector<full_disk_case> cases = {
      {"full within the first 1 MiB block", std::size_t{64} * 1024},
      {"full after two whole blocks", std::size_t{2} * 1024 * 1024 + 8 * 4096},
  };
  const std::string input = many_lines(std::size_t{3} * 1024 * 1024);
  for (const full_disk_case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch_dir scratch;
    write_file(scratch.file("in"), input);
    const small_disk file_disk(scratch.file("file_disk"), c.capacity);
    if (!file_disk.error().empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << file_disk.error();
    const small_disk pipe_disk(scratch.file("pipe_disk"), c.capacity);
    ASSERT_EQ(pipe_disk.error(), "");

    // Read as a stream, as an input below 8 MiB is, and in blocks, as a
    // larger one is (the echo then written on a thread of its own).
    const std::string direct = scratch.file("file_disk/out");
    for (const char* blocks_from : {static_cast<const char*>(nullptr), "262144"}) {
      SCOPED_TRACE(blocks_from == nullptr ? "as a stream" : "in blocks");
      if (blocks_from != nullptr) {
        ASSERT_EQ(::setenv("FDPRESERVE_BLOCKS_FROM", blocks_from, 1), 0);
      }
      write_file(direct, "precious\n");
      const tool_run to_file = run_tool({scratch.file("in"), direct});
      ::unsetenv("FDPRESERVE_BLOCKS_FROM");
      EXPECT_EQ(to_file.exit_code, 2);
      EXPECT_EQ(to_file.err, unwritable(direct, ENOSPC));
      EXPECT_EQ(read_file(direct), "precious\n");
      EXPECT_EQ(entries(scratch.file("file_disk")), (names{"out"}));
    }

    fd_pair out;
    fd_pair err;
    ASSERT_TRUE(out.ok() && err.ok());
    const pid_t tool = start_tool({scratch.file("in"), "/dev/fd/3"}, {{out.write_end(), 3}}, err.write_end());
    out.close_write();
    err.close_write();
    const int stored = ::open(scratch.file("pipe_disk/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(stored, 0);
    char buffer[4096];
    for (;;) {
      pollfd ready{out.read_end(), POLLIN, 0};
      ASSERT_GT(::poll(&ready, 1, 20000), 0) << "the tool stopped writing";
      const ssize_t got = ::read(out.read_end(), buffer, sizeof buffer);
      ASSERT_GT(got, 0) << "the echo ended before the disk was full";
      const ssize_t wrote = ::write(stored, buffer, static_cast<std::size_t>(got));
      if (wrote < got) break;  // the disk is full
    }
    ::close(stored);
    out.close_read();
    std::string message;
    EXPECT_TRUE(read_until_end(err.read_end(), message));
    EXPECT_EQ(wait_for(tool), 2);
    EXPECT_EQ(message, unwritable("/dev/fd/3", EPIPE));
    const std::string piped = read_file(scratch.file("pipe_disk/out"));
    EXPECT_EQ(piped.size(), c.capacity);
    EXPECT_TRUE(piped == input.substr(0, c.capacity)) << "the pipe did not get the start of the echo";
  }
}

// A disk full from the start, against /dev/full (a device, so written line
// by line): nothing is written either way, and both report the full disk.
TEST(io_faults, a_disk_full_from_the_start_fails_as_dev_full_does) {
  const scratch_dir scratch;
  write_file(scratch.file("in"), input_bytes);
  const small_disk disk(scratch.file("disk"), 4096);
  if (!disk.error().empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.error();
  write_file(scratch.file("disk/filler"), std::string(4096, 'F'));

  for (const std::string& output : {scratch.file("disk/out"), std::string("/dev/full")}) {
    SCOPED_TRACE(output);
    const tool_run run = run_tool({scratch.file("in"), output});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, unwritable(output, ENOSPC));
  }
  EXPECT_EQ(entries(scratch.file("disk")), (names{"filler"}));
  EXPECT_EQ(read_file(scratch.file("in")), input_bytes);
}

// A terminal whose reads fail midway. The tool reads the slave side of a
// pseudo-terminal as its controlling terminal; once it has taken the bytes
// typed so far, its process group is sent to the background. A process of
// an orphaned group (its session leader's parent, this test, is in another
// session) that reads its controlling terminal from the background gets EIO
// from the kernel, and the tool ignores SIGTTIN besides, which has the same
// effect. Stopping the tool around the switch makes its next read, whether
// it was waiting in one or not, start after it.
struct terminal_run {
  int exit_code = -1;
  std::string err;
  std::string piped;  // what a pipe output received
};

// The number of bytes waiting to be read from the terminal `fd`, polled
// until it is `wanted` (within 20 seconds); false on a timeout.
bool wait_for_queue(int fd, int wanted) {
  for (int tick = 0; tick < 2000; ++tick) {
    int pending = -1;
    if (::ioctl(fd, FIONREAD, &pending) != 0) return false;
    if (pending == wanted) return true;
    ::usleep(10000);
  }
  return false;
}

terminal_run run_on_failing_terminal(const std::string& typed, const std::string& output) {
  terminal_run result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
  const std::string slave = ::ptsname(master);
  // The bytes are typed, and have all arrived, before the tool starts: its
  // reads then find them all at once, and no byte is still on its way when
  // the reads are made to fail.
  const int queue = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  ::tcgetattr(queue, &raw);
  ::cfmakeraw(&raw);  // bytes pass unchanged, no echo
  ::tcsetattr(queue, TCSANOW, &raw);
  if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()) ||
      !wait_for_queue(queue, static_cast<int>(typed.size()))) {
    ::close(queue);
    ::close(master);
    return result;
  }
  fd_pair out;
  fd_pair err;
  fd_pair go;
  const pid_t leader = ::fork();
  if (leader == 0) {
    // The session leader: owns the terminal, starts the tool and, told to,
    // moves the foreground to a group of its own making.
    ::setsid();
    const int terminal = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    const pid_t other = ::fork();
    if (other == 0) {
      ::setpgid(0, 0);
      ::pause();
      ::_exit(0);
    }
    ::setpgid(other, other);
    std::vector<std::pair<int, int>> moves;
    if (output.empty()) moves.emplace_back(out.write_end(), 3);
    ::signal(SIGTTIN, SIG_IGN);
    const pid_t tool = start_tool({slave, output.empty() ? "/dev/fd/3" : output}, moves, err.write_end());
    ::signal(SIGTTIN, SIG_DFL);
    char byte = 0;
    if (::read(go.read_end(), &byte, 1) == 1) {
      ::kill(tool, SIGSTOP);
      int status = 0;
      ::waitpid(tool, &status, WUNTRACED);
      ::tcsetpgrp(terminal, other);
      ::kill(tool, SIGCONT);
    }
    const int code = wait_for(tool);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::_exit(code < 0 ? 255 : code);
  }
  out.close_write();
  err.close_write();
  go.close_read();
  // Once the tool has read every byte typed, its reads fail from then on.
  const bool taken = wait_for_queue(queue, 0) && ::write(go.write_end(), "g", 1) == 1;
  if (taken) {
    read_until_end(out.read_end(), result.piped);
    read_until_end(err.read_end(), result.err);
  }
  go.close_write();
  // Its end hangs up the terminal, which ends the tool too.
  if (!taken) ::kill(leader, SIGKILL);
  const int code = wait_for(leader);
  result.exit_code = code == 255 ? -1 : code;
  ::close(queue);
  ::close(master);
  return result;
}

struct read_error_case {
  const char* what;
  std::string typed;  // the bytes that can be read
  std::string echo;   // the complete lines among them, echoed
};

// The pipe has had every whole line; the file is never put in place.
TEST(io_faults, a_read_error_midway_cuts_the_pipe_and_leaves_no_file) {
  const std::vector<read_error_case> cases = {
      {"in the first section, a line half typed", "A,B\r\nB,\xF5\0C\nC,D"s, "A,B\nB,\xF5\0C\n"s},
      {"in the second section, after whole lines", "A,B\nB,C\n\nA->B\r\nB->C\n", "A,B\nB,C\n\nA->B\nB->C\n"},
      {"before the first line feed", "A,B,C", ""},
  };
  for (const read_error_case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch_dir scratch;
    const std::string file = scratch.file("out");
    const terminal_run to_file = run_on_failing_terminal(c.typed, file);
    const terminal_run to_pipe = run_on_failing_terminal(c.typed, "");
    for (const terminal_run* run : {&to_file, &to_pipe}) {
      EXPECT_EQ(run->exit_code, 2);
      EXPECT_EQ(run->err.substr(0, run->err.find(": /dev/pts/")), "fdpreserve: a bemeneti fajl nem olvashato");
      EXPECT_TRUE(run->err.ends_with(": " + reason(EIO) + "\n")) << run->err;
    }
    EXPECT_EQ(entries(scratch.path()), (names{}));
    EXPECT_TRUE(to_pipe.piped == c.echo) << "not the echo of the whole lines";
  }
}

// Input and output are pipes; each line is typed only after the echo of the
// one before has arrived, within a timeout, and nothing more has.
TEST(io_faults, a_pipe_receives_each_line_before_the_next_is_typed) {
  struct typed_line {
    std::string typed;
    std::string echoed;
  };
  const std::vector<typed_line> lines = {
      {"A,B\n", "A,B\n"},   {"B,C\r\n", "B,C\n"}, {"\n", "\n"},
      {"A->B\n", "A->B\n"}, {"B->C\n", "B->C\n"}, {"\n", "\n" + std::string("f\xFCgg\xF5s\xE9g\xF5rz\xF5\n")},
  };
  fd_pair in;
  fd_pair out;
  fd_pair err;
  ASSERT_TRUE(in.ok() && out.ok() && err.ok());
  const pid_t tool =
      start_tool({"/dev/fd/3", "/dev/fd/4"}, {{in.read_end(), 3}, {out.write_end(), 4}}, err.write_end());
  in.close_read();
  out.close_write();
  err.close_write();
  for (const typed_line& line : lines) {
    SCOPED_TRACE(line.typed);
    ASSERT_EQ(::write(in.write_end(), line.typed.data(), line.typed.size()), static_cast<ssize_t>(line.typed.size()));
    std::string echoed;
    ASSERT_TRUE(read_until_end(out.read_end(), echoed, line.echoed.size(), 10)) << "no echo within 10 s";
    EXPECT_TRUE(echoed == line.echoed) << echoed;
    // After the verdict the output ends instead, checked below.
    pollfd more{out.read_end(), POLLIN, 0};
    if (&line != &lines.back()) {
      EXPECT_EQ(::poll(&more, 1, 50), 0) << "more output than the line";
    }
  }
  in.close_write();
  std::string rest;
  std::string message;
  EXPECT_TRUE(read_until_end(out.read_end(), rest));
  EXPECT_TRUE(read_until_end(err.read_end(), message));
  EXPECT_EQ(rest, "");
  EXPECT_EQ(message, "");
  EXPECT_EQ(wait_for(tool), 0);
}

// ---- A run that stops part way leaves the old output whole ----
//
// Each row stops a run into a regular file that holds "precious" in a way
// of its own; the file must still hold it afterwards, and nothing of the
// run may be left beside it.

// Waits (within 20 seconds) until the directory holds more names than
// `before`: the run's new file has been made.
bool wait_for_new_entry(const std::string& directory, std::size_t before) {
  for (int tick = 0; tick < 2000; ++tick) {
    if (entries(directory).size() > before) return true;
    ::usleep(10000);
  }
  return false;
}

// The tool reading a pipe, fed part of its input; the rest is up to the test.
struct fed_run {
  fd_pair in;
  fd_pair err;
  pid_t tool = -1;
};

void start_fed(fed_run& run, const std::string& output, const std::string& first_part) {
  ASSERT_TRUE(run.in.ok() && run.err.ok());
  run.tool = start_tool({"/dev/fd/3", output}, {{run.in.read_end(), 3}}, run.err.write_end());
  run.in.close_read();
  run.err.close_write();
  ASSERT_EQ(::write(run.in.write_end(), first_part.data(), first_part.size()), static_cast<ssize_t>(first_part.size()));
}

TEST(io_faults, a_signal_mid_run_leaves_the_old_output_and_nothing_else) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    const scratch_dir scratch;
    write_file(scratch.file("out"), "precious\n");
    fed_run run;
    start_fed(run, scratch.file("out"), "A,B\nB,C\n");
    ASSERT_TRUE(wait_for_new_entry(scratch.path(), 1)) << "the run made no file";
    ASSERT_EQ(::kill(run.tool, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run.tool, &status, 0), run.tool);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "not ended by the signal";
    EXPECT_EQ(read_file(scratch.file("out")), "precious\n");
    EXPECT_EQ(entries(scratch.path()), (names{"out"}));
  }
}

// Started with its address space bounded: an endless line of NUL bytes
// outgrows any bound, and so do millions of names.
TEST(io_faults, running_out_of_memory_is_a_failure_like_any_other) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the bound";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the bound";
#endif
#endif
  const scratch_dir scratch;
  // Millions of new names outgrow the bound in the tables that hold them,
  // which grow in place (not through `new`).
  std::string many_names;
  for (int i = 0; i < 3'000'000; ++i) many_names += "n" + std::to_string(i) + "\n";
  write_file(scratch.file("names"), many_names);
  for (const std::string& input : {std::string("/dev/zero"), scratch.file("names")}) {
    SCOPED_TRACE(input);
    write_file(scratch.file("out"), "precious\n");
    process_setup bounded{tool_path(), "fdpreserve", {input, scratch.file("out")}, {}, {}, {}, {}};
    bounded.address_space = std::size_t{96} << 20U;
    const process_result run = run_process(bounded);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fdpreserve: nincs eleg memoria: " + input + ": " + reason(ENOMEM) + "\n");
    EXPECT_EQ(read_file(scratch.file("out")), "precious\n");
    EXPECT_EQ(entries(scratch.path()), (names{"names", "out"}));
  }
}

// Two runs into one output at once: whichever ends last leaves its whole
// output, never a mixture.
TEST(io_faults, two_runs_into_one_output_leave_one_whole_output) {
  const scratch_dir scratch;
  const std::string shared = scratch.file("shared");
  write_file(shared, "precious\n");
  write_file(scratch.file("quick"), "Q,R\n\nQ->R\n\n");
  fed_run slow;
  start_fed(slow, shared, "A,B\nB,C\n");
  ASSERT_TRUE(wait_for_new_entry(scratch.path(), 2)) << "the slow run made no file";

  const tool_run quick = run_tool({scratch.file("quick"), shared});
  EXPECT_EQ(quick.exit_code, 0);
  EXPECT_EQ(read_file(shared), "Q,R\n\nQ->R\n\nf\xFCgg\xF5s\xE9g\xF5rz\xF5\n");

  const std::string rest = "\nA->B\n\n";
  ASSERT_EQ(::write(slow.in.write_end(), rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  slow.in.close_write();
  EXPECT_EQ(wait_for(slow.tool), 0);
  EXPECT_EQ(read_file(shared), "A,B\nB,C\n\nA->B\n\nf\xFCgg\xF5s\xE9g\xF5rz\xF5\n");
  EXPECT_EQ(entries(scratch.path()), (names{"quick", "shared"}));
}

// /dev/stdout on a file the shell opened for appending is written through
// the descriptor it is: the file keeps what it held.
TEST(io_faults, an_output_named_by_a_held_descriptor_is_written_through_it) {
  const scratch_dir scratch;
  write_file(scratch.file("in"), input_bytes);
  write_file(scratch.file("log"), "earlier\n");
  const int log = ::open(scratch.file("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(log, 0);
  fd_pair err;
  ASSERT_TRUE(err.ok());
  for (const std::string& output : {std::string("/dev/stdout"), std::string("/proc/self/fd/1")}) {
    SCOPED_TRACE(output);
    const pid_t tool = start_tool({scratch.file("in"), output}, {{log, 1}}, err.write_end());
    EXPECT_EQ(wait_for(tool), 0);
  }
  ::close(log);
  err.close_write();
  std::string message;
  EXPECT_TRUE(read_until_end(err.read_end(), message));
  EXPECT_EQ(message, "");
  const std::string one_run = "A,B\nB,\xF5\0C\n\nA->B\nB->\xF5\n\nnem f\xFCgg\xF5s\xE9g\xF5rz\xF5\n"s;
  EXPECT_TRUE(read_file(scratch.file("log")) == "earlier\n" + one_run + one_run) << read_file(scratch.file("log"));
}

// One file as input and output is refused whatever kind of file it is, a
// device or a pipe as much as a regular file; a terminal alone may be both.
TEST(io_faults, one_device_or_pipe_as_input_and_output_is_refused) {
  fd_pair pipe;
  ASSERT_TRUE(pipe.ok());
  pipe.close_write();  // the input ends at once, and the output is opened
  std::vector<std::string> shared = {"/dev/fd/3"};
  struct stat loop {};
  if (::stat("/dev/loop0", &loop) == 0 && S_ISBLK(loop.st_mode)) shared.emplace_back("/dev/loop0");
  for (const std::string& file : shared) {
    SCOPED_TRACE(file);
    fd_pair err;
    ASSERT_TRUE(err.ok());
    const pid_t tool = start_tool({file, file}, {{pipe.read_end(), 3}}, err.write_end());
    err.close_write();
    std::string message;
    EXPECT_TRUE(read_until_end(err.read_end(), message));
    EXPECT_EQ(wait_for(tool), 2);
    EXPECT_EQ(message, "fdpreserve: a bemeneti es a kimeneti fajl ugyanaz: " + file + "\n");
  }
}

// A file's name in a message is shown as names in a design are: a name
// made of terminal controls cannot erase the screen or forge a line.
TEST(io_faults, a_file_name_with_controls_is_shown_escaped) {
  const scratch_dir scratch;
  const std::string forged =
      "d\x1b[2K\rforged\n\xc2\x9b"
      "2K\xe2\x80\xaetxt";
  const std::string shown = "d\\x1b[2K\\rforged\\x0a<U+009B>2K<U+202E>txt";
  const tool_run run = run_tool({scratch.file(forged), scratch.file("out")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, unreadable(scratch.file(shown), ENOENT));
}

}  // namespace
}  // namespace fdp::testing
