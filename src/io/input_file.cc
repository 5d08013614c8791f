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
    read_to_end(STDIN_FILENO, read);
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
