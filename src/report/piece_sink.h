// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_PIECE_SINK_H
#define FDPRESERVE_REPORT_PIECE_SINK_H

#include <functional>
#include <string>
#include <string_view>

namespace fdp {

// Where a writer on a thread sends its text: appended to the piece it is
// writing, or, where the piece may go out as it is made (`spill` set),
// what the piece holds so far and then the text, at once.
struct piece_sink {
  std::string* target = nullptr;
  const std::function<void(std::string_view)>* spill = nullptr;

  void operator()(std::string_view part) const {
    if (spill == nullptr) {
      target->append(part);
      return;
    }
    (*spill)(*target);
    target->clear();
    (*spill)(part);
  }
};

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_PIECE_SINK_H
