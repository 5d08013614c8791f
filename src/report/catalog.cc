// SPDX-License-Identifier: MIT
#include "report/catalog.h"

namespace fdp {

namespace {

// Backs a catalog that translates nothing: message ids come back unchanged, and a count of 0 takes
// `many`.
const char* as_written(const char* message_id) { return message_id; }

const char* as_written_for_count(const char* one, const char* many, std::size_t count) {
  return count == 1 ? one : many;
}

}  // namespace

catalog english_catalog() { return {as_written, as_written_for_count}; }

}  // namespace fdp
