// SPDX-License-Identifier: MIT
#include "io/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "input/line_end.h"

namespace fdp {

// Serves `next` and `prime`: makes room behind the pending bytes, then returns after one
// successful read, however short. Pending bytes keep their order but may move to the front or to a
// new buffer, so callers must recompute positions from `begin_` afterwards. End and error are
// sticky: once either is seen, no further read is tried.
bool line_reader::fill() {
  if (at_eof_ || error_ != 0) return false;
  if (begin_ == end_) {
    begin_ = end_ = 0;
    if (size_ > initial_size) {
      buffer_.reset(new char[initial_size]);
      size_ = initial_size;
    }
  } else if (end_ == size_) {
    // Consumed space in front is reclaimed before the buffer is grown. The old and new ranges may
    // overlap, hence memmove.
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    } else {
      // A line longer than the buffer.
      std::unique_ptr<char[]> larger(new char[2 * size_]);
      // Here `begin_` is 0 and `end_` equals `size_`, so the whole buffer is pending: 65536 full
      // bytes move into 131072.
      std::memcpy(larger.get(), buffer_.get(), end_);
      buffer_ = std::move(larger);
      size_ *= 2;
    }
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get() + end_, size_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      at_eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    // `error_` being nonzero is what marks a failure, so it must never be set to 0.
    error_ = errno == 0 ? EIO : errno;
    return false;
  }
}

// An empty input still succeeds: `fill` returns false with `error_` at 0, and `next` then reports
// the end.
bool line_reader::prime() {
  if (begin_ != end_) return true;
  fill();
  return error_ == 0;
}

line_reader::status line_reader::next(std::string_view& line) {
  line = {};
  std::size_t scanned = begin_;
  for (;;) {
    const char* start = buffer_.get() + scanned;
    const void* feed = std::memchr(start, '\n', end_ - scanned);
    if (feed != nullptr) {
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.get());
      line = line_text(std::string_view(buffer_.get() + begin_, stop - begin_));
      begin_ = stop + 1;
      return status::line;
    }
    // Taken before `fill` changes the offsets, so that no byte is searched twice: 10 pending bytes
    // at 65526 move to 0, and the search resumes at 10.
    const std::size_t pending = end_ - begin_;
    if (!fill()) break;
    scanned = begin_ + pending;  // fill may have moved the pending bytes
  }
  // Checked before the leftover bytes, so a line cut short by a failed read is not passed off as
  // the last line.
  if (error_ != 0) return status::error;
  if (begin_ == end_) return status::end;
  line = line_text(std::string_view(buffer_.get() + begin_, end_ - begin_));  // the input's last bytes
  begin_ = end_;
  return status::line;
}

std::string_view line_reader::echo_of(std::span<const std::string_view> lines) const {
  if (lines.empty()) return {};
  // Offsets into the buffer, so that a line of another buffer (or of
  // none) is told apart without comparing unrelated pointers.
  const auto base = reinterpret_cast<std::uintptr_t>(buffer_.get());
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(lines[i].data());
    // The order matters: below `base` the unsigned subtraction would wrap around.
    if (at < base || at - base > end_) return {};
    const auto begin = static_cast<std::size_t>(at - base);
    if (i != 0 && begin != next) return {};
    const std::size_t feed = begin + lines[i].size();
    // After a CR LF line the byte here is the carriage return, and after an unterminated last line
    // `feed` equals `end_`; both give up the single copy. For "ab\ncd\n" at offset 0, `next`
    // becomes 3, then 6, and six bytes are returned.
    if (feed >= end_ || buffer_[feed] != '\n') return {};
    next = feed + 1;
  }
  const auto first = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(lines.front().data()) - base);
  return {buffer_.get() + first, next - first};
}

// The first line comes from `next`, which may block and move the buffer, so it is fetched before
// any other view is taken. A `most` of 0 still yields that line.
line_reader::status line_reader::next_lines(std::vector<std::string_view>& lines, std::size_t most) {
  lines.clear();
  std::string_view line;
  const status first = next(line);
  if (first != status::line) return first;
  lines.push_back(line);
  // Only whole lines in the buffer: a read could move the bytes of those
  // already handed out.
  while (lines.size() < most) {
    const void* feed = std::memchr(buffer_.get() + begin_, '\n', end_ - begin_);
    if (feed == nullptr) break;
    const auto stop = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.get());
    lines.push_back(line_text(std::string_view(buffer_.get() + begin_, stop - begin_)));
    begin_ = stop + 1;
  }
  return status::line;
}

}  // namespace fdp
