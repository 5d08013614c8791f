#include "explain/messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace fdp::explain {

namespace {

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory of the running program, from /proc; empty when unknown.
std::string program_directory() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string catalog_directory() {
  const std::string directory = program_directory();
  if (!directory.empty()) {
    // The build tree puts the compiled catalogs beside the program.
    if (is_directory(directory + "/locale")) return directory + "/locale";
    // An installed program finds them relative to its bin directory, so a
    // tree installed under any prefix (or unpacked from the tarball) works.
    std::string relative = directory + "/" FDPRESERVE_RELATIVE_LOCALEDIR;
    if (is_directory(relative)) return relative;
  }
  return FDPRESERVE_LOCALEDIR;
}

}  // namespace

void init_messages() {
  static_cast<void>(std::setlocale(LC_ALL, ""));
  const std::string directory = catalog_directory();
  static_cast<void>(::bindtextdomain(text_domain, directory.c_str()));
  static_cast<void>(::textdomain(text_domain));
}

namespace {

const char* translated(const char* message_id) { return tr(message_id); }

}  // namespace

catalog gettext_catalog() { return {translated, plural}; }

}  // namespace fdp::explain
