// SPDX-License-Identifier: MIT
#include "io/output_file.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace fdp {

// Gathers the parts into as few system calls as the kernel allows, in order. With all parts empty
// it succeeds without a call, which makes flushing an empty buffer harmless.
bool output_file::write_all(std::string_view first, std::string_view second, std::string_view third) {
  iovec parts[3];
  int count = 0;
  // No empty parts: a write of 0 bytes would mean stuck.
  for (const std::string_view part : {first, second, third}) {
    if (!part.empty()) parts[count++] = {const_cast<char*>(part.data()), part.size()};
  }
  iovec* part = parts;
  while (count > 0) {
    const ssize_t wrote = ::writev(fd_, part, count);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (wrote == 0) {
      // Counted as a failure, since retrying without progress could loop forever.
      error_ = EIO;
      return false;
    }
    // Skip what was written; a short write resumes inside a part.
    auto left = static_cast<std::size_t>(wrote);
    // With parts of 5 and 1 bytes and 3 written, the first keeps its last 2 bytes; with 5 written,
    // it is skipped whole.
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

bool output_file::write_line(std::string_view text) {
  if (error_ != 0) return false;
  if (!buffered_) return write_all(text, "\n", {});
  // The 1 is the line feed; a line that fills the buffer exactly is still buffered.
  if (buffer_.size() + text.size() + 1 <= buffer_size) {
    if (buffer_.capacity() < buffer_size) buffer_.reserve(buffer_size);
    buffer_.append(text);
    buffer_ += '\n';
    return true;
  }
  // A line that does not fit goes out with the buffer, never copied.
  const bool written = write_all(buffer_, text, "\n");
  // Cleared only now, because `write_all` reads from it, and cleared after a failure too: `error_`
  // then stops every later write.
  buffer_.clear();
  return written;
}

bool output_file::write_bytes(std::string_view bytes) {
  if (error_ != 0) return false;
  if (buffered_ && buffer_.size() + bytes.size() <= buffer_size) {
    if (buffer_.capacity() < buffer_size) buffer_.reserve(buffer_size);
    buffer_.append(bytes);
    return true;
  }
  // Earlier buffered bytes go first to keep the order; in line-by-line mode the buffer is always
  // empty.
  const bool written = write_all(buffer_, bytes, {});
  buffer_.clear();
  return written;
}

bool output_file::flush() {
  if (error_ != 0) return false;
  const bool written = write_all(buffer_, {}, {});
  buffer_.clear();
  return written;
}

}  // namespace fdp
