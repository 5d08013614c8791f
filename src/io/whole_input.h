// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_WHOLE_INPUT_H
#define FDPRESERVE_IO_WHOLE_INPUT_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/task_threads.h"

namespace fdp {

// A regular file's bytes in memory, read from its start whatever the
// descriptor's offset. The bytes are not zeroed first: only what is read
// is touched.
class whole_input {
 public:
  // Reads `fd` to its end into room for `expected` bytes (its size when
  // opened), more if it has grown. Returns false on a read error (see
  // `error`). With `threads`, a large input's expected bytes are read in
  // ranges at once, each thread taking the page faults and the copy of
  // its own range.
  bool read(int fd, std::size_t expected, task_threads* threads = nullptr);

  [[nodiscard]] std::string_view bytes() const { return {data_.get(), size_}; }
  [[nodiscard]] int error() const { return error_; }
  // Frees the bytes.
  void release() {
    data_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  int error_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_IO_WHOLE_INPUT_H
