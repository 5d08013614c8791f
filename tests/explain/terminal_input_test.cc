// SPDX-License-Identifier: MIT
// `fdpreserve-explain -` typed at a terminal: the input ends at its second
// empty line, as fdpreserve's does, with no Ctrl-D. The command runs on
// the far side of a pseudo-terminal that is never closed while it runs, so
// it can end only by the empty lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "explain/command_run.h"

namespace fdp::testing {
namespace {

struct typed_run {
  bool exited = false;
  int exit_code = -1;
  std::string out;
};

// Types `lines` into a terminal that is the command's standard input and
// waits up to `patience` for it to end on its own.
typed_run type_at_terminal(const std::string& lines, std::chrono::milliseconds patience) {
  typed_run run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const std::string terminal = ::ptsname(master);
  int output[2];
  int ready[2];
  if (::pipe(output) != 0 || ::pipe(ready) != 0) return run;
  const std::string program = explain_path();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(terminal.c_str(), O_RDWR);
    if (slave < 0) ::_exit(120);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::close(output[0]);
    ::close(ready[0]);
    static_cast<void>(::write(ready[1], "r", 1));
    ::close(ready[1]);
    ::setenv("LANG", "C", 1);
    ::execl(program.c_str(), program.c_str(), "-", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(output[1]);
  ::close(ready[1]);
  char byte = 0;
  static_cast<void>(::read(ready[0], &byte, 1));
  ::close(ready[0]);
  static_cast<void>(::write(master, lines.data(), lines.size()));
  int status = 0;
  for (auto waited = std::chrono::milliseconds(0); waited < patience; waited += std::chrono::milliseconds(10)) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      run.exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!run.exited) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  } else if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  char buffer[4096];
  for (ssize_t got = 0; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  ::close(master);
  return run;
}

TEST(TerminalInput, EndsAtTheSecondEmptyLine) {
  // What follows the second empty line is never read: C->D is not explained.
  const typed_run run = type_at_terminal("A,B\n\nA->B\n\nC->D\n", std::chrono::seconds(10));
  ASSERT_TRUE(run.exited) << "still waiting after the second empty line:\n" << run.out;
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out,
            "<stdin>:3: A->B: embedded in line 1 (A,B)\n"
            "<stdin>: dependency-preserving: 0 of 1 dependency lost\n");
}

TEST(TerminalInput, OneEmptyLineIsNotTheEnd) {
  // After the schemas' empty line the command still waits for dependencies.
  const typed_run run = type_at_terminal("A,B\n\nA->B\n", std::chrono::milliseconds(500));
  EXPECT_FALSE(run.exited) << run.out;
}

}  // namespace
}  // namespace fdp::testing
