// SPDX-License-Identifier: MIT
// fdpreserve_line_copy INPUT OUTPUT: copies INPUT to OUTPUT line by line,
// each line found with memchr in 64 KiB reads and appended with its line
// feed to a 1 MiB buffer that is written when full. It is what any tool that
// reads its input as lines and echoes it must at least spend, the reference
// column of bench/run.sh.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    static_cast<void>(std::fputs("usage: fdpreserve_line_copy INPUT OUTPUT\n", stderr));
    return 1;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    std::perror("fdpreserve_line_copy");
    return 2;
  }
  constexpr std::size_t block = std::size_t{1} << 20;
  std::string output;
  output.reserve(block);
  std::vector<char> input(std::size_t{64} * 1024);
  std::size_t begin = 0;
  std::size_t end = 0;
  // Appends one line and its line feed, writing the buffer out when full.
  const auto emit = [&](std::string_view line) {
    if (output.size() + line.size() + 1 > block) {
      if (!write_all(out, output)) return false;
      output.clear();
    }
    output.append(line);
    output += '\n';
    return true;
  };
  for (;;) {
    if (end == input.size()) {
      if (begin == 0) {
        input.resize(input.size() * 2);  // a line longer than the buffer
      } else {
        std::memmove(input.data(), input.data() + begin, end - begin);
        end -= begin;
        begin = 0;
      }
    }
    const ssize_t got = ::read(in, input.data() + end, input.size() - end);
    if (got < 0) {
      std::perror("fdpreserve_line_copy");
      return 2;
    }
    if (got == 0) break;
    std::size_t scanned = end;
    end += static_cast<std::size_t>(got);
    while (const void* feed = std::memchr(input.data() + scanned, '\n', end - scanned)) {
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(feed) - input.data());
      if (!emit(std::string_view(input.data() + begin, stop - begin))) return 2;
      begin = scanned = stop + 1;
    }
  }
  if ((begin < end && !emit(std::string_view(input.data() + begin, end - begin))) || !write_all(out, output) ||
      ::close(out) != 0) {
    std::perror("fdpreserve_line_copy");
    return 2;
  }
  return 0;
}
