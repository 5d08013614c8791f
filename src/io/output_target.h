// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_OUTPUT_TARGET_H
#define FDPRESERVE_IO_OUTPUT_TARGET_H

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/output_file.h"
#include "io/removal_on_signal.h"

namespace fdp {

// The descriptor number that a name such as /dev/stdout, /dev/fd/N or
// /proc/self/fd/N stands for, if it is one of those forms.
[[nodiscard]] std::optional<int> descriptor_named(std::string_view name);

// Where a run writes its output, and how the output reaches its place.
//
// - A regular file, or one that does not exist yet, is written whole or not
//   at all: the run writes a new file beside it, and `finish` renames that
//   over the named file (the target of a symbolic link) once everything is
//   in it. Until then the old file is untouched; a failure, or a signal
//   that ends the process, removes the new file. The old file's permission
//   bits (and, where allowed, its owner) carry over. Where no file can be
//   made beside it (a directory one may not write holding a file one may),
//   the file is emptied and written in place.
// - A name for a descriptor the process holds (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) is written through that descriptor as it is, never
//   reopened and emptied: `>> log` keeps what the log held.
// - Anything else (a pipe, a terminal, a device) is opened and written as
//   it is, line by line, so that whoever watches it sees each line at once.
class output_target {
 public:
  enum class status {
    opened,         // `target` is ready to be written
    same_as_input,  // the output is the input file itself: nothing was touched
    failed,         // `error` says why; nothing was touched
  };
  struct opening {
    status result = status::failed;
    int error = 0;
    std::unique_ptr<output_target> target;
  };

  // Opens the output `name` for a run that reads the file `input` is the
  // status of. The input and the output may be one terminal, never one
  // file of any other kind.
  [[nodiscard]] static opening open(const std::string& name, const struct stat& input);

  output_target(const output_target&) = delete;
  output_target& operator=(const output_target&) = delete;
  output_target(output_target&&) = delete;
  output_target& operator=(output_target&&) = delete;
  // Closes the descriptor; a new file not yet in its place is removed.
  ~output_target();

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] output_file::mode mode() const { return how_; }
  // Whether the output is a new file that takes its place only at `finish`:
  // a failed run then leaves nothing of what it wrote.
  [[nodiscard]] bool written_whole() const { return !temporary_.empty(); }

  // Once everything is written and flushed: closes the descriptor and puts
  // the new file in its place. Returns 0, or the errno value of the step
  // that failed (the new file is then removed, the old one kept).
  [[nodiscard]] int finish();

 private:
  output_target(int fd, output_file::mode how) : fd_(fd), how_(how) {}

  // Takes over the descriptor `fd` of an open() or dup (-1: it failed, as
  // errno says), refused when it is the input; a regular file is emptied
  // first when `empty_regular`.
  static opening adopt(int fd, const struct stat& input, bool empty_regular);

  // Makes the new file beside `target`, with the permission bits and owner
  // of `old` (the file it replaces; null for a new one, which gets the
  // bits a new file gets); false when none can be made there.
  bool make_replacement(const std::string& target, const struct stat* old);
  void remove_replacement();

  int fd_;
  output_file::mode how_;
  std::string target_;     // the file that the new one replaces
  std::string temporary_;  // the new file, while it is not in place; empty otherwise
  std::unique_ptr<removal_on_signal> removal_;
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_OUTPUT_TARGET_H
