// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_INPUT_DESIGN_READER_H
#define FDPRESERVE_INPUT_DESIGN_READER_H

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "input/line_grammar.h"
#include "model/design.h"
#include "model/hash.h"

namespace fdp {

enum class read_status {
  more,       // give the next line
  complete,   // the line just fed ended the second section: read no more
  too_large,  // a size limit was passed; the design holds what came before
};

// What a call of `feed_lines` did: its status after the last line it took,
// and how many lines it took, the one that completed the design or passed
// a limit included (all of them while the status is `more`).
struct feed_result {
  read_status status = read_status::more;
  std::size_t taken = 0;
};

// The reading rules of the input's two sections, fed lines in order, with
// no I/O of its own: the command feeds it the lines of a file as it reads
// them, and read_design the lines of bytes in memory. Lines fed together
// are read as fed one at a time, only faster: their names are looked up
// together.
//
// The first section holds one schema a line and ends at its first empty
// line; the second holds one dependency a line and ends the same way.
// The end of the input reads as an empty line, so the caller feeds an
// empty line for it, as often as the reader asks.
class design_reader {
 public:
  design_reader() = default;
  // `keep_lines`: note the line of each kept entry in the design (the
  // explanation points at them). Without them the design serves the
  // verdict alone, and holds no more than the verdict needs: a dependency
  // lost on its face (a name of its right side that its left side lacks
  // and no schema holds: z never gains it) settles the verdict, so the
  // design becomes the smallest one of that verdict and the rest of the
  // dependencies are only counted, not read into it. Either way the index
  // that finds repeated schemas goes once the schemas end.
  explicit design_reader(hash_key key, bool keep_lines = true) : design_(key), key_(key), keep_lines_(keep_lines) {}

  // The size of the input in bytes, when it is known before it is read (a
  // regular file): the tables are made about that large at once instead of
  // growing, and hashing all they hold again, a dozen times on the way.
  void expect_bytes(std::size_t bytes);

  // `line` is the line's text, its line end removed (see line_end.h).
  read_status feed(std::string_view line) { return feed_lines({&line, 1}).status; }
  // The same for several lines; the reader takes them up to the one that
  // completes the design or passes a limit.
  feed_result feed_lines(std::span<const std::string_view> lines);

  [[nodiscard]] const design& current() const { return design_; }
  // Moves the design out; the reader is done.
  [[nodiscard]] design take() { return std::move(design_); }
  [[nodiscard]] std::size_t lines() const { return lines_; }

 private:
  enum class section { schemas, dependencies, done };

  void end_schemas();
  // A name of record `record`'s right side that its left side lacks and no
  // schema holds, if any.
  [[nodiscard]] std::optional<name_id> lost_on_its_face(std::size_t record);
  void settle(name_id lost);

  design design_;
  hash_key key_;
  name_id schema_names_ = 0;  // the names read in the schemas: those some schema holds
  bool settled_ = false;
  std::vector<name_id> unheld_left_;  // scratch of lost_on_its_face
  line_scratch scratch_;
  std::vector<line_effect> effects_;
  section section_ = section::schemas;
  std::size_t lines_ = 0;
  bool keep_lines_ = true;
  // Makes the table of the section being read for about as many entries
  // as the input has room for in lines like `first`, its first lines.
  void reserve_for(std::span<const std::string_view> first);

  std::size_t expected_bytes_ = 0;  // 0: not known
  std::size_t read_bytes_ = 0;      // of the schema lines and the line after them, their line ends included
  bool reserved_ = false;           // the table of the section being read is made
};

struct read_result {
  design result;
  read_status status = read_status::complete;  // complete or too_large
  std::size_t consumed = 0;                    // bytes taken by the lines fed, their line ends included
  std::size_t lines = 0;                       // lines fed, the empty ones the end of the bytes gave included
};

// Reads `bytes` exactly as the command reads a file of these bytes.
[[nodiscard]] read_result read_design(std::string_view bytes, hash_key key = {});

}  // namespace fdp

#endif  // FDPRESERVE_INPUT_DESIGN_READER_H
