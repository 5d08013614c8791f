// SPDX-License-Identifier: MIT
#include "cli/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "cli/run_in_blocks.h"
#include "cli/verdict_on_threads.h"
#include "input/block_reading.h"
#include "input/design_reader.h"
#include "io/block_bounds.h"
#include "io/input_file.h"
#include "io/io_messages.h"
#include "io/output_target.h"
#include "io/random_key.h"
#include "io/task_threads.h"
#include "io/whole_input.h"
#include "report/verdict_text.h"

namespace fdp {

namespace {

run_result input_failure(std::string_view program, std::string_view input, int error) {
  return {run_status::io_failure, unreadable_input_message(program, input, error)};
}

run_result output_failure(std::string_view program, std::string_view output, int error) {
  return {run_status::io_failure, unwritable_output_message(program, output, error)};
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

 private:
  int fd_;
};

}  // namespace

run_result run_on(line_reader& reader, int output_fd, output_file::mode how, hash_key key, const run_names& names,
                  std::size_t input_bytes, std::size_t threads) {
  output_file output(output_fd, how);
  // Everything read is in the output before a failure is reported, so a
  // buffered output ends up as a line-by-line one would; a write that
  // failed first is the failure to report, as it would have been there.
  const auto fail_input = [&](int error) {
    if (!output.flush()) return output_failure(names.program, names.output, output.error());
    return input_failure(names.program, names.input, error);
  };
  std::optional<design_reader> design(std::in_place, key, /*keep_lines=*/false);
  if (input_bytes != 0) design->expect_bytes(input_bytes);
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
    // Lines that each end in a lone line feed go out as the bytes they
    // were read from, in one copy.
    const std::string_view echo = reader.echo_of({lines.data(), fed.taken});
    if (!echo.empty()) {
      if (!output.write_bytes(echo)) return output_failure(names.program, names.output, output.error());
    } else {
      for (std::size_t i = 0; i < fed.taken; ++i) {
        if (!output.write_line(lines[i])) return output_failure(names.program, names.output, output.error());
      }
    }
    if (fed.status == read_status::too_large) return fail_input(EFBIG);
    if (fed.status == read_status::complete) break;
  }
  // The design is handed over and the reader's scratch goes before the
  // analysis takes its own memory.
  fdp::design read = design->take();
  design.reset();
  const std::size_t analysis = analysis_threads(input_bytes, threads);
  std::optional<task_threads> on_threads;
  if (analysis > 1) on_threads.emplace(analysis);
  const std::size_t workers = analysis_workers(read, input_bytes, analysis);
  const bool preserving = verdict_on_threads(std::move(read), workers, on_threads ? &*on_threads : nullptr);
  if (!output.write_line(verdict_text(preserving)) || !output.flush()) {
    return output_failure(names.program, names.output, output.error());
  }
  return {run_status::verdict_written, {}};
}

run_result run(std::span<const std::string_view> args) {
  const std::string_view program = args.empty() ? std::string_view{} : args[0];
  if (args.size() < 3) {
    return {run_status::usage, usage_message(program)};
  }
  const std::string input_name(args[1]);
  const std::string output_name(args[2]);

  // The input is opened and its first bytes read before the output is
  // touched: a missing or unreadable input leaves the output file as it was.
  const opened_input opened_in = open_input(input_name);
  if (opened_in.fd < 0) return input_failure(program, input_name, opened_in.error);
  const descriptor input(opened_in.fd);
  const struct stat& input_status = opened_in.status;
  line_reader reader(input.get());
  if (!reader.prime()) return input_failure(program, input_name, reader.error());

  output_target::opening opened = output_target::open(output_name, input_status);
  if (opened.result == output_target::status::same_as_input) {
    return {run_status::io_failure, same_file_message(program, output_name)};
  }
  if (opened.result == output_target::status::failed) return output_failure(program, output_name, opened.error);
  output_target& output = *opened.target;
  // Made before it is needed, since by then no memory may be left for it.
  run_result out_of_memory{run_status::io_failure, out_of_memory_message(program, input_name)};
  run_result result{run_status::io_failure, {}};
  const run_names names{program, input_name, output_name};
  try {
    // A large regular input for an output that nobody watches and that a
    // failure leaves untouched is read whole and in blocks, on all the
    // cores (see stream_below); anything else line by line, each line
    // echoed as it is read.
    const auto size = static_cast<std::size_t>(input_status.st_size);
    const std::size_t threads = thread_count();
    if (S_ISREG(input_status.st_mode) && output.written_whole() && threads > 1 && size >= blocks_from() &&
        size < block_reading_limit) {
      // A thread a half mebibyte: each costs its stack and its blocks'
      // tables, which a small input's memory bound has no room for. They
      // read the input too.
      std::optional<task_threads> workers;
      workers.emplace(std::min(threads, std::max<std::size_t>(2, size / bytes_a_thread)));
      whole_input bytes;
      if (!bytes.read(input.get(), size, &*workers)) return input_failure(program, input_name, bytes.error());
      std::optional<run_result> in_blocks;
      if (bytes.bytes().size() < block_reading_limit) {
        output_file written(output.fd(), output.mode());
        in_blocks = run_in_blocks(bytes, written, random_hash_key(), names, *workers);
      }
      workers.reset();  // the stream's reading takes threads of its own
      if (in_blocks) {
        result = std::move(*in_blocks);
      } else {
        // Grown past the limit since it was opened, or of long schema
        // lines: read as a stream from its start.
        bytes.release();
        if (::lseek(input.get(), 0, SEEK_SET) != 0) return input_failure(program, input_name, errno);
        line_reader again(input.get());
        result = run_on(again, output.fd(), output.mode(), random_hash_key(), names, size, threads);
      }
    } else {
      // Only a regular input's size is known before it is read.
      result = run_on(reader, output.fd(), output.mode(), random_hash_key(), names,
                      S_ISREG(input_status.st_mode) ? size : 0, threads);
    }
  } catch (const std::bad_alloc&) {
    // The new file goes with `output`; the old one stays as it was.
    return out_of_memory;
  }
  // Only a complete output takes the place of the old one; on any failure
  // the new file goes when `output` does.
  if (result.status != run_status::verdict_written) return result;
  if (const int error = output.finish(); error != 0) return output_failure(program, output_name, error);
  return result;
}

}  // namespace fdp
