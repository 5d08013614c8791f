// SPDX-License-Identifier: MIT
#include "explain/messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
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

// The first locale the environment names that is not installed, in the
// order setlocale reads them; empty when each is.
std::string missing_locale() {
  for (const char* variable :
       {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') continue;
    const locale_t found = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (found == static_cast<locale_t>(nullptr)) return name;
    ::freelocale(found);
  }
  return {};
}

}  // namespace

void init_messages() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    // The locale asked for is not installed (LANG=hu_HU.UTF-8 where it was
    // never generated): everything stays in C, English and plain bytes, so
    // say it once, in place of a silent English.
    const std::string name = missing_locale();
    const std::string line = std::string(program_invocation_name) + ": " + tr("warning") + ": " +
                             fill(tr("the locale '%s' is not installed (see 'locale -a'); messages stay in English"),
                                  {name.empty() ? std::string_view("?") : std::string_view(name)}) +
                             "\n";
    static_cast<void>(std::fputs(line.c_str(), stderr));
  }
  const std::string directory = catalog_directory();
  static_cast<void>(::bindtextdomain(text_domain, directory.c_str()));
  static_cast<void>(::textdomain(text_domain));
}

namespace {

const char* translated(const char* message_id) { return tr(message_id); }

}  // namespace

catalog gettext_catalog() { return {translated, plural}; }

}  // namespace fdp::explain
