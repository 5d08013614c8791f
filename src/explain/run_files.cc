// SPDX-License-Identifier: MIT
#include "explain/run_files.h"

#include <cstdio>
#include <new>

#include "explain/messages.h"
#include "report/run_summary.h"
#include "report/terminal_text.h"

namespace fdp::explain {

namespace {

void count(run_tally& tally, exit_status status) {
  switch (status) {
    case exit_status::preserving:
      ++tally.preserving;
      break;
    case exit_status::not_preserving:
      ++tally.not_preserving;
      break;
    case exit_status::trouble:
      ++tally.unreadable;
      break;
  }
}

}  // namespace

exit_status explain_files(const std::string& program, const options& chosen, streams& io) {
  exit_status status = exit_status::preserving;
  run_tally tally;
  for (const std::string& file : chosen.files) {
    // Made before it is needed, since by then no memory may be left for it.
    const std::string out_of_memory =
        program + ": " + fdp::shown_file_name(file) + ": " + tr("memory exhausted") + "\n";
    // Standard error is unbuffered and standard output is not: the answers
    // so far go out before this file's warnings and errors, so that a log
    // of both streams shows each beside its file.
    static_cast<void>(std::fflush(io.out));
    try {
      const exit_status file_status = explain_file(program, file, chosen, io);
      count(tally, file_status);
      status = worse(status, file_status);
    } catch (const std::bad_alloc&) {
      // What the analysis held is not all given back on the way here:
      // the run ends rather than read the next file short of memory.
      static_cast<void>(std::fflush(io.out));
      static_cast<void>(std::fputs(out_of_memory.c_str(), io.err));
      return exit_status::trouble;
    }
  }
  if (chosen.files.size() > 1 && chosen.format == output_format::text && chosen.detail != detail_level::quiet) {
    const std::string summary = run_summary_line(gettext_catalog(), tally);
    static_cast<void>(std::fwrite(summary.data(), 1, summary.size(), io.out));
  }
  return status;
}

}  // namespace fdp::explain
