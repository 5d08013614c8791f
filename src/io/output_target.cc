// SPDX-License-Identifier: MIT
#include "io/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fdp {

namespace {

// The kernel's own bound on links followed in one path.
constexpr int most_links = 40;

// Follows `name` through symbolic links to the file they lead to, which
// need not exist yet. Directories on the way are the kernel's business.
std::string final_target(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < most_links; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return path;
    const std::string to(link.data(), static_cast<std::size_t>(length));
    if (!to.empty() && to.front() == '/') {
      path = to;
    } else {
      const std::size_t slash = path.rfind('/');
      path = slash == std::string::npos ? to : path.substr(0, slash + 1).append(to);
    }
  }
  return path;  // a loop: opening it reports ELOOP
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One file for the input and the output: a terminal may be both (typed
// lines echoed to it), any other file may not.
bool same_file(const struct stat& input, const struct stat& output) {
  return input.st_dev == output.st_dev && input.st_ino == output.st_ino && !S_ISCHR(output.st_mode);
}

mode_t new_file_permissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666U & ~static_cast<unsigned>(mask));
}

// A regular file is never watched while it fills: its lines go out in
// large writes. Anything else gets each line as it is read.
output_file::mode mode_for(const struct stat& status) {
  return S_ISREG(status.st_mode) ? output_file::mode::buffered : output_file::mode::line_by_line;
}

}  // namespace

std::optional<int> descriptor_named(std::string_view name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = name.substr(prefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

output_target::opening output_target::adopt(int fd, const struct stat& input, bool empty_regular) {
  opening opened;
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  int error = ::fstat(fd, &status) == 0 ? 0 : errno;
  const bool same = error == 0 && same_file(input, status);
  if (error == 0 && !same && empty_regular && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) error = errno;
  if (error == 0 && !same) {
    opened.target.reset(new output_target(fd, mode_for(status)));
    opened.result = status::opened;
    return opened;
  }
  ::close(fd);
  if (same) {
    opened.result = status::same_as_input;
  } else {
    opened.error = error;
  }
  return opened;
}

output_target::opening output_target::open(const std::string& name, const struct stat& input) {
  // Written through as it is: the descriptor may be a file opened for
  // appending, or one whose reopening would empty what it holds.
  if (const std::optional<int> held = descriptor_named(name); held && ::fcntl(*held, F_GETFD) != -1) {
    return adopt(::fcntl(*held, F_DUPFD_CLOEXEC, 3), input, /*empty_regular=*/false);
  }

  const std::string target = final_target(name);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return {status::failed, EISDIR, nullptr};
  if (exists && S_ISREG(old.st_mode) && same_file(input, old)) return {status::same_as_input, 0, nullptr};
  if (!exists || S_ISREG(old.st_mode)) {
    // An existing file is opened first, without emptying it: an output one
    // may not write fails as it always did, and it serves when no new file
    // can be made beside it.
    const int in_place = exists ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (exists && in_place < 0) return {status::failed, errno, nullptr};
    std::unique_ptr<output_target> replacing(new output_target(-1, output_file::mode::buffered));
    if (replacing->make_replacement(target, exists ? &old : nullptr)) {
      if (in_place >= 0) ::close(in_place);
      return {status::opened, 0, std::move(replacing)};
    }
    if (in_place >= 0) return adopt(in_place, input, /*empty_regular=*/true);
  }

  // A device, a pipe, or a new file that cannot be made beside itself:
  // opened by its name and checked once more against the input, since the
  // name may lead elsewhere than stat saw; only a regular file is emptied.
  return adopt(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), input, /*empty_regular=*/true);
}

bool output_target::make_replacement(const std::string& target, const struct stat* old) {
  std::string name = directory_of(target) + "/.fdpreserve-XXXXXX";
  removal_ = std::make_unique<removal_on_signal>();
  {
    // Made and armed as one step: a signal in between would leave the file.
    const signals_held held;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      removal_.reset();
      return false;
    }
    temporary_ = std::move(name);
    removal_on_signal::arm(temporary_.c_str());
  }
  target_ = target;
  if (old != nullptr) {
    // As root the owner carries over too; otherwise it cannot, and the file
    // is the writer's own, as any file it makes.
    // (A cast to void does not quiet glibc's fortified declaration.)
    const bool owner_kept = ::fchown(fd_, old->st_uid, old->st_gid) == 0;
    static_cast<void>(owner_kept);
  }
  const mode_t permissions = old != nullptr ? static_cast<mode_t>(old->st_mode & 07777U) : new_file_permissions();
  if (::fchmod(fd_, permissions) != 0) {
    // A file system that keeps no modes: written in place instead, where
    // the old file keeps its own.
    remove_replacement();
    return false;
  }
  return true;
}

void output_target::remove_replacement() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  const signals_held held;
  static_cast<void>(::unlink(temporary_.c_str()));
  removal_on_signal::disarm();
  temporary_.clear();
}

int output_target::finish() {
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    remove_replacement();
    return error;
  }
  if (temporary_.empty()) return 0;
  const signals_held held;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    remove_replacement();
    return error;
  }
  removal_on_signal::disarm();
  temporary_.clear();
  return 0;
}

output_target::~output_target() { remove_replacement(); }

}  // namespace fdp
