// SPDX-License-Identifier: MIT
#include "io/removal_on_signal.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace fdp {

namespace {

// SIGABRT too: whatever aborts the run (a failed check) leaves no file.
constexpr std::array<int, 6> ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGABRT};

// The file to remove, for the handler: static, as a handler's state must be.
std::atomic<const char*> armed_path{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::array<struct sigaction, ending_signals.size()>
    former{};                                        // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::array<bool, ending_signals.size()> replaced{};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the path without a lock");

void remove_and_end(int signal_number) {
  const char* path = armed_path.exchange(nullptr);
  if (path != nullptr) static_cast<void>(::unlink(path));
  // The default action, so that the parent sees the signal as the cause.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  static_cast<void>(::raise(signal_number));
}

sigset_t ending_set() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal_number : ending_signals) ::sigaddset(&set, signal_number);
  return set;
}

}  // namespace

removal_on_signal::removal_on_signal() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = ending_set();  // one handler at a time
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(ending_signals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    replaced[i] = ::sigaction(ending_signals[i], &action, &former[i]) == 0;
  }
}

removal_on_signal::~removal_on_signal() {
  disarm();
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    if (replaced[i]) ::sigaction(ending_signals[i], &former[i], nullptr);
    replaced[i] = false;
  }
}

void removal_on_signal::arm(const char* path) {
  const signals_held held;
  armed_path.store(path);
}

void removal_on_signal::disarm() {
  const signals_held held;
  armed_path.store(nullptr);
}

signals_held::signals_held() {
  static_assert(sizeof saved_ >= sizeof(sigset_t), "room for a signal mask");
  sigset_t set = ending_set();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  std::memcpy(saved_, &old, sizeof old);
}

signals_held::~signals_held() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace fdp
