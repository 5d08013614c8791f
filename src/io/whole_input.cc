// SPDX-License-Identifier: MIT
#include "io/whole_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace fdp {

namespace {

// Ranges of at least this size are read on threads of their own, in
// multiples of it: whole huge pages (see large_blocks.cc), so that no two
// threads fault in one page.
constexpr std::size_t range_unit = std::size_t{2} << 20U;

// Reads bytes [begin, end) of `fd` into `data` + begin until they are all
// read or the file ends. Returns the bytes read, and sets `error` on a read
// error.
std::size_t read_range(int fd, char* data, std::size_t begin, std::size_t end, int& error) {
  std::size_t at = begin;
  while (at < end) {
    const ssize_t got = ::pread(fd, data + at, end - at, static_cast<off_t>(at));
    if (got > 0) {
      at += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno == 0 ? EIO : errno;
      break;
    }
  }
  return at - begin;
}

}  // namespace

bool whole_input::read(int fd, std::size_t expected, task_threads* threads) {
  // One byte more than expected, so that a file that has grown shows at once.
  std::size_t room = expected + 1;
  data_.reset(new char[room]);
  size_ = 0;
  const std::size_t count = threads == nullptr ? 1 : std::min(threads->threads(), expected / range_unit);
  if (count > 1) {
    const std::size_t range = (expected / count + range_unit - 1) / range_unit * range_unit;
    std::vector<std::size_t> got(count, 0);
    std::vector<int> errors(count, 0);
    threads->run(count, [&](std::size_t i) {
      const std::size_t begin = std::min(expected, i * range);
      got[i] = read_range(fd, data_.get(), begin, std::min(expected, begin + range), errors[i]);
    });
    // The bytes read without a gap from the start; a file that has shrunk
    // meanwhile is read on from there below, as it is now.
    for (std::size_t i = 0; i < count; ++i) {
      if (errors[i] != 0) {
        error_ = errors[i];
        return false;
      }
      const std::size_t begin = std::min(expected, i * range);
      size_ += got[i];
      if (got[i] < std::min(expected, begin + range) - begin) break;
    }
  }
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
