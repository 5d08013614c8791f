// SPDX-License-Identifier: MIT
#include "io/whole_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace fdp {

bool whole_input::read(int fd, std::size_t expected) {
  // One byte more than expected, so that a file that has grown shows at once.
  std::size_t room = expected + 1;
  data_.reset(new char[room]);
  size_ = 0;
  for (;;) {
    if (size_ == room) {
      std::unique_ptr<char[]> larger(new char[2 * room]);
      std::memcpy(larger.get(), data_.get(), size_);
      data_ = std::move(larger);
      room *= 2;
    }
    const ssize_t got = ::pread(fd, data_.get() + size_, room - size_, static_cast<off_t>(size_));
    if (got > 0) {
      size_ += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return true;
    } else if (errno != EINTR) {
      error_ = errno == 0 ? EIO : errno;
      return false;
    }
  }
}

}  // namespace fdp
