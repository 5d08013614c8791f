// SPDX-License-Identifier: MIT
#include "explain/command_run.h"

#include <clocale>
#include <filesystem>

namespace fdp::testing {

// Starts the command through run_process and copies back its exit code and both streams, beside
// small helpers that name the binary, write fixtures and probe locales.
std::string explain_path() { return FDPRESERVE_EXPLAIN_BINARY; }

scratch_dir_explain::scratch_dir_explain() : path(dir_.path()) {}

void write_bytes(const std::string& path, const std::string& bytes) { write_file(path, bytes); }

bool locale_available(const char* locale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because the next setlocale call may overwrite the string that previous points to.
  const std::string saved = previous == nullptr ? "C" : previous;
  const bool available = std::setlocale(LC_ALL, locale) != nullptr;
  // The probe switched the whole process's locale, so the saved one is put back.
  std::setlocale(LC_ALL, saved.c_str());
  return available;
}

command_result run_explain(const command_setup& setup, const run_mode& mode) {
  // An empty program selects the built binary; another is named by its last path component.
  const bool built = mode.program.empty();
  const process_result run =
      run_process({built ? explain_path() : mode.program,
                   built ? std::string("fdpreserve-explain") : std::filesystem::path(mode.program).filename().string(),
                   setup.args,
                   setup.input,
                   {"LANG", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "TERM"},
                   setup.environment,
                   setup.working_directory,
                   mode.one_pipe});
  return {run.exit_code, run.out, run.err};
}

}  // namespace fdp::testing
