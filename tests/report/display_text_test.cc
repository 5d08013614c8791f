// SPDX-License-Identifier: MIT
// Names shown by id are shown exactly as each name alone is shown, at their
// first appearance and at every one after it: the text kept for a name
// converted once must be the text of converting it again.
#include "report/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/relational_model.h"

namespace fdp {
namespace {

struct display_case {
  const char* what;
  std::string file;  // bytes that decide the encoding
  bool to_utf8;
};

TEST(display_text, names_by_id_are_each_name_shown_alone_at_every_appearance) {
  // ISO 8859-2 names (o with double acute, a with acute), one with a blank
  // at its end (quoted), one with a control, one empty, and plain ones.
  const std::vector<std::string> raw = {"\xf5rz\xe9", "City", "\xe1r ", "a\033b", "", "Zip", "\xe9v"};
  const std::string latin2_file = "\xf5rz\xe9,City\n";
  const std::vector<display_case> cases = {
      {"ISO 8859-2 shown as UTF-8", latin2_file, true},
      {"ISO 8859-2 shown as it is", latin2_file, false},
      {"UTF-8 text", "City,Zip\n", true},
  };
  for (const display_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_table table;
    std::vector<name_id> ids;
    ids.reserve(raw.size());
    for (const std::string& name : raw) ids.push_back(table.intern(name));
    display_text alone(c.file, c.to_utf8);
    std::string names_expected;
    std::string side_expected;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (i != 0) names_expected += ',';
      if (i != 0) side_expected += ',';
      alone.name(names_expected, raw[i]);
      alone.text(side_expected, raw[i]);
    }
    display_text shown(c.file, c.to_utf8);
    const attribute_span list(ids);
    for (int appearance = 0; appearance < 3; ++appearance) {
      std::string names;
      shown.names(names, list, table);
      EXPECT_EQ(names, names_expected) << "appearance " << appearance;
      std::string record;
      shown.record(record, dependency_view{list, list.first(1)}, table);
      EXPECT_EQ(record, side_expected + "->" + side_expected.substr(0, side_expected.find(',')))
          << "appearance " << appearance;
    }
  }
}

}  // namespace
}  // namespace fdp
