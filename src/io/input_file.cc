// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fdp {

namespace {

void read_to_end(int fd, whole_file& read) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      read.bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return;
    } else if (errno != EINTR) {
      read.error = errno;
      return;
    }
  }
}

// Typed at a terminal, the input ends at its second empty line, as the
// sections do and as fdpreserve's does: nothing after it is read, so no
// Ctrl-D is needed. A terminal hands over a line per read, so a line is
// whole when its line feed is in; a CR before it still leaves it empty.
void read_typed(int fd, whole_file& read) {
  char buffer[1 << 12];
  std::size_t line_start = 0;
  int empty_lines = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      read.error = errno;
      return;
    }
    const std::size_t old_size = read.bytes.size();
    read.bytes.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t at = old_size; at < read.bytes.size(); ++at) {
      if (read.bytes[at] != '\n') continue;
      const std::size_t length = at - line_start;
      const bool empty = length == 0 || (length == 1 && read.bytes[line_start] == '\r');
      line_start = at + 1;
      if (empty && ++empty_lines == 2) {
        read.bytes.resize(line_start);
        return;
      }
    }
  }
}

}  // namespace

opened_input open_input(const std::string& name) {
  opened_input opened;
  opened.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened.fd < 0) {
    opened.error = errno;
    return opened;
  }
  if (::fstat(opened.fd, &opened.status) != 0) {
    opened.error = errno;
  } else if (S_ISDIR(opened.status.st_mode)) {
    opened.error = EISDIR;
  }
  if (opened.error != 0) {
    ::close(opened.fd);
    opened.fd = -1;
  }
  return opened;
}

whole_file read_whole_file(const std::string& name) {
  whole_file read;
  if (name == "-") {
    if (::isatty(STDIN_FILENO) == 1) {
      read_typed(STDIN_FILENO, read);
    } else {
      read_to_end(STDIN_FILENO, read);
    }
    return read;
  }
  const opened_input input = open_input(name);
  if (input.fd < 0) {
    read.error = input.error;
    return read;
  }
  // Read once into room of the file's size, where it has one.
  if (S_ISREG(input.status.st_mode) && input.status.st_size > 0) {
    read.bytes.reserve(static_cast<std::size_t>(input.status.st_size));
  }
  read_to_end(input.fd, read);
  ::close(input.fd);
  return read;
}

}  // namespace fdp
