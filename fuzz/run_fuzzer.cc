// SPDX-License-Identifier: MIT
// The whole run on arbitrary bytes, from memory to memory: the bytes go to
// an anonymous in-memory file, the run reads it through the tool's line
// reader and writes to another one.
//
// Checked: the run ends with its verdict written; the output is exactly the
// echo of the input's lines by the reading rules followed by one of the two
// verdict lines; and when the design is small enough for the textbook
// definition to be computed (every schema has few names, which every input
// of at most 8 distinct names satisfies), the verdict is the definition's.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/preservation.h"
#include "cli/run.h"
#include "input/design_reader.h"
#include "io/line_reader.h"
#include "model/relational_model.h"
#include "reading_model.h"
#include "report/verdict_text.h"
#include "support/reference.h"

namespace {

[[noreturn]] void fail(const char* what) {
  static_cast<void>(std::fprintf(stderr, "run_fuzzer: %s\n", what));
  std::abort();
}

// An anonymous in-memory file, closed when it goes out of scope.
class memory_file {
 public:
  memory_file() : fd_(::memfd_create("fdpreserve-fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) fail("memfd_create failed");
  }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;
  ~memory_file() { ::close(fd_); }
  [[nodiscard]] int fd() const { return fd_; }

  void write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
      if (wrote <= 0) fail("writing the input failed");
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) fail("rewinding the input failed");
  }

  [[nodiscard]] std::string read_all() const {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
      if (got < 0) fail("reading the output failed");
      if (got == 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
  }

 private:
  int fd_;
};

// The definition enumerates every subset of every schema.
constexpr std::size_t reference_subset_budget = std::size_t{1} << 14;

bool reference_affordable(const fdp::name_table& names, const fdp::schema_list& schemas) {
  if (names.size() > 64) return false;
  std::size_t subsets = 0;
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    if (schemas[s].size() > 13) return false;
    subsets += std::size_t{1} << schemas[s].size();
    if (subsets > reference_subset_budget) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const memory_file in;
  const memory_file out;
  in.write_all(input);

  fdp::line_reader reader(in.fd());
  if (!reader.prime()) fail("priming the reader failed");
  // Buffered or line by line, the output is the same: the input picks.
  const fdp::output_file::mode how =
      (size % 2 == 0) ? fdp::output_file::mode::buffered : fdp::output_file::mode::line_by_line;
  const fdp::run_result result = fdp::run_on(reader, out.fd(), how, fdp::hash_key{}, {"fdpreserve", "in", "out"});
  if (result.status != fdp::run_status::verdict_written || !result.message.empty()) fail("the run failed");

  const fdp::fuzz::model_sections sections = fdp::fuzz::split_sections(fdp::fuzz::model_lines(input));
  const std::string output = out.read_all();
  if (output.compare(0, sections.echo.size(), sections.echo) != 0) fail("the echo differs from the input's lines");
  const std::string_view verdict = std::string_view(output).substr(std::min(output.size(), sections.echo.size()));
  const bool preserving = verdict == std::string(fdp::verdict_text(true)) + '\n';
  if (!preserving && verdict != std::string(fdp::verdict_text(false)) + '\n') {
    fail("the output does not end in exactly one verdict line");
  }

  // The design as the reader reads it from memory, for the definition.
  const fdp::read_result read = fdp::read_design(input);
  const fdp::design& design = read.result;
  if (read.lines != static_cast<std::size_t>(std::count(sections.echo.begin(), sections.echo.end(), '\n'))) {
    fail("reading from memory took another number of lines than the run echoed");
  }
  if (fdp::preserves_dependencies(design.schemas, design.dependencies) != preserving) {
    fail("reading from memory gives another verdict than the run");
  }
  if (reference_affordable(design.names, design.schemas) &&
      fdp::reference::preserves(design.schemas, design.dependencies) != preserving) {
    fail("the verdict differs from the definition");
  }
  return 0;
}
