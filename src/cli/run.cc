// SPDX-License-Identifier: MIT
#include "cli/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/preservation.h"
#include "cli/random_key.h"
#include "cli/verdict_text.h"
#include "input/design_reader.h"

namespace fdp {

namespace {

std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

run_result input_failure(std::string_view program, std::string_view input, int error) {
  return {run_status::io_failure,
          join({program, ": a bemeneti fajl nem olvashato: ", input, ": ", std::strerror(error), "\n"})};
}

run_result output_failure(std::string_view program, std::string_view output, int error) {
  return {run_status::io_failure,
          join({program, ": a kimeneti fajl nem irhato: ", output, ": ", std::strerror(error), "\n"})};
}

// Closes a descriptor when it goes out of scope.
class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Hands the descriptor over to a new owner.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

run_result run_on(line_reader& reader, int output_fd, output_file::mode how, hash_key key, const run_names& names) {
  output_file output(output_fd, how);
  // Everything read is in the output before a failure is reported, so a
  // buffered output ends up as a line-by-line one would; a write that
  // failed first is the failure to report, as it would have been there.
  const auto fail_input = [&](int error) {
    if (!output.flush()) return output_failure(names.program, names.output, output.error());
    return input_failure(names.program, names.input, error);
  };
  std::optional<design_reader> design(std::in_place, key, /*keep_lines=*/false);
  // A watched output gets each line before the next is read; otherwise the
  // lines already read are parsed together, and echoed as far as the
  // reader took them, so the output holds the same lines either way.
  const std::size_t batch = how == output_file::mode::buffered ? 4096 : 1;
  std::vector<std::string_view> lines;
  for (;;) {
    const line_reader::status got = reader.next_lines(lines, batch);
    if (got == line_reader::status::error) return fail_input(reader.error());
    if (got == line_reader::status::end) lines.emplace_back();  // the end of the input reads as an empty line
    const feed_result fed = design->feed_lines(lines);
    for (std::size_t i = 0; i < fed.taken; ++i) {
      if (!output.write_line(lines[i])) return output_failure(names.program, names.output, output.error());
    }
    if (fed.status == read_status::too_large) return fail_input(EFBIG);
    if (fed.status == read_status::complete) break;
  }
  // The design is handed over and the reader's scratch goes before the
  // analysis takes its own memory.
  fdp::design read = design->take();
  design.reset();
  const bool preserving = preserves_dependencies(std::move(read));
  if (!output.write_line(verdict_text(preserving)) || !output.flush()) {
    return output_failure(names.program, names.output, output.error());
  }
  return {run_status::verdict_written, {}};
}

run_result run(std::span<const std::string_view> args) {
  const std::string_view program = args.empty() ? std::string_view{} : args[0];
  if (args.size() < 3) {
    return {run_status::usage, join({"Helyes hasznalat : ", program, " input_file output_file \n"})};
  }
  const std::string input_name(args[1]);
  const std::string output_name(args[2]);

  // The input is opened and its first bytes read before the output is
  // touched: a missing or unreadable input leaves the output file as it was.
  const descriptor input(::open(input_name.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.get() < 0) return input_failure(program, input_name, errno);
  struct stat input_status {};
  if (::fstat(input.get(), &input_status) != 0) return input_failure(program, input_name, errno);
  if (S_ISDIR(input_status.st_mode)) return input_failure(program, input_name, EISDIR);
  line_reader reader(input.get());
  if (!reader.prime()) return input_failure(program, input_name, reader.error());

  // Opened without truncation, so that an output that is the input itself
  // (by name, link or hard link) is found before it is emptied.
  descriptor output(::open(output_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (output.get() < 0) return output_failure(program, output_name, errno);
  struct stat output_status {};
  if (::fstat(output.get(), &output_status) != 0) return output_failure(program, output_name, errno);
  const bool regular = S_ISREG(input_status.st_mode) && S_ISREG(output_status.st_mode);
  if (regular && input_status.st_dev == output_status.st_dev && input_status.st_ino == output_status.st_ino) {
    return {run_status::io_failure, join({program, ": a bemeneti es a kimeneti fajl ugyanaz: ", output_name, "\n"})};
  }
  if (S_ISREG(output_status.st_mode) && ::ftruncate(output.get(), 0) != 0) {
    return output_failure(program, output_name, errno);
  }

  // Nobody watches a regular file fill while the tool runs: its lines may
  // go out in large writes. Anything else is written line by line.
  const output_file::mode how =
      S_ISREG(output_status.st_mode) ? output_file::mode::buffered : output_file::mode::line_by_line;
  run_result result = run_on(reader, output.get(), how, random_hash_key(), {program, input_name, output_name});
  if (::close(output.release()) != 0 && result.status == run_status::verdict_written) {
    return output_failure(program, output_name, errno);
  }
  return result;
}

}  // namespace fdp
