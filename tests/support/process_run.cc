// SPDX-License-Identifier: MIT
#include "support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fdp::testing {

// Runs a child with its standard streams on pipes and serves them from a single poll loop, then
// waits for the child once both outputs have reached their end. Setup for the child happens
// between fork and execv, where a failure can only show as an exit code: 125 for the memory bound,
// 126 for the directory, 127 for the start itself. The helpers after it manage a temporary
// directory and read, write or look for files; reading and writing throw on the failures they
// detect.
process_result run_process(const process_setup& setup) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(setup.one_pipe ? out_pipe[1] : err_pipe[1], 2);
    // A copy of the input pipe's write end left open in the child would keep its own standard
    // input from ever reaching its end.
    for (const int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    for (const std::string& name : setup.unset) ::unsetenv(name.c_str());
    for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // The directory changes before execv, so a relative program path is looked up from the new
    // directory.
    if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) ::_exit(126);
    const rlimit bound{setup.address_space, setup.address_space};
    if (setup.address_space != 0 && ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(125);
    std::string name = setup.argv0;
    std::vector<std::string> args = setup.args;
    std::vector<char*> argv{name.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(setup.program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // A child that stops reading must not end the test with SIGPIPE.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (setup.input.empty()) {
    ::close(in_fd);
    // poll skips entries with a negative descriptor, so -1 marks a finished stream both there and
    // in the loops below.
    in_fd = -1;
  }
  process_result result;
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 3, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up included, so the remaining bytes are drained before a
      // read of 0 closes the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(fds[2].fd, setup.input.data() + written, setup.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // After an error such as EPIPE, when the child has closed its input, the rest counts as
      // written so that the pipe is closed and not polled again.
      if (put < 0 && errno != EAGAIN && errno != EINTR) written = setup.input.size();
      if (written == setup.input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  // The child may close both outputs before it has taken all its input.
  if (fds[2].fd >= 0) ::close(fds[2].fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

scratch_dir::scratch_dir() {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "fdpreserve-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  // lstat does not follow links, so a symbolic link counts as existing even if its target is gone.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace fdp::testing
