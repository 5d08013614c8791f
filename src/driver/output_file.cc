/*
 * Sends each line to the descriptor, repeating the write until the text and its line feed are out.
 * Failures in writing and closing share `error_`, and `fail` sets errno again from it on each
 * failing return.
 */
#include "driver/output_file.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace fdp {

bool output_file::fail(int error) {
  error_ = error;
  errno = error;
  return false;
}

bool output_file::write_line(std::string_view text) {
  if (error_ != 0) return fail(error_);
  char feed = '\n';
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&feed, 1}};
  iovec* part = text.empty() ? parts + 1 : parts;  // no empty parts: 0 bytes written means stuck
  int count = text.empty() ? 1 : 2;
  while (count > 0) {
    const ssize_t wrote = ::writev(fd_, part, count);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (wrote == 0) return fail(EIO);
    // Skip what was written; a short write resumes inside a part.
    auto left = static_cast<std::size_t>(wrote);
    // For "abc", a write of 2 bytes leaves "c" and the feed; a write of 3 drops the first part and
    // leaves the feed alone.
    while (count > 0 && left >= part->iov_len) {
      left -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + left;
      part->iov_len -= left;
    }
  }
  return true;
}

bool output_file::close() {
  if (fd_ < 0) return error_ == 0 ? true : fail(error_);
  const int fd = fd_;
  // Cleared before closing, so a second call repeats the outcome without closing a reused
  // descriptor number.
  fd_ = -1;
  if (::close(fd) != 0 && error_ == 0) error_ = errno;
  return error_ == 0 ? true : fail(error_);
}

}  // namespace fdp
