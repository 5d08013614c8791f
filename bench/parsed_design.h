#ifndef FDPRESERVE_BENCH_PARSED_DESIGN_H
#define FDPRESERVE_BENCH_PARSED_DESIGN_H

#include <string_view>

#include "model/relational_model.h"

namespace fdp::bench {

// An input file's two sections, parsed as the tool parses them.
struct parsed_design {
  name_table names;
  schema_list schemas;
  dependency_list dependencies;
};

[[nodiscard]] parsed_design parse_design(std::string_view text);

}  // namespace fdp::bench

#endif  // FDPRESERVE_BENCH_PARSED_DESIGN_H
