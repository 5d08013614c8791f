// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_REMOVAL_ON_SIGNAL_H
#define FDPRESERVE_IO_REMOVAL_ON_SIGNAL_H

namespace fdp {

// While one of these is armed with a path, a signal that ends the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGABRT) first removes that file, then
// ends the process as the signal would have: a run that is stopped leaves
// no half-written file behind. A signal the process was started with set to
// be ignored stays ignored.
//
// A signal handler can reach nothing but static storage, so the armed path
// lives there: at most one of these exists at a time, which the single run
// of a command is.
class removal_on_signal {
 public:
  removal_on_signal();
  removal_on_signal(const removal_on_signal&) = delete;
  removal_on_signal& operator=(const removal_on_signal&) = delete;
  removal_on_signal(removal_on_signal&&) = delete;
  removal_on_signal& operator=(removal_on_signal&&) = delete;
  // Disarms and gives the signals their former handlers back.
  ~removal_on_signal();

  // `path` must stay valid while armed. Signals are held off while the
  // path changes, so a handler never sees half of one. Static, as the
  // path is; only meaningful while an object of this class lives.
  static void arm(const char* path);
  static void disarm();
};

// Holds off the signals above while it lives, so that a step and its
// bookkeeping (creating a file and arming its removal, renaming it and
// disarming) happen as one.
class signals_held {
 public:
  signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  signals_held(signals_held&&) = delete;
  signals_held& operator=(signals_held&&) = delete;
  ~signals_held();

 private:
  unsigned long long saved_[16] = {};  // the former signal mask (a sigset_t, kept out of the header)
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_REMOVAL_ON_SIGNAL_H
