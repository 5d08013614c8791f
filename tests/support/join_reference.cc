// SPDX-License-Identifier: MIT
#include "support/join_reference.h"

#include <algorithm>

#include "support/reference.h"

namespace fdp::reference {

namespace {

// Judges answers about lossless joins and repairs by recomputing them on a dense tableau of
// numbers. The starting tableau fixes the column order and the initial values; the chase and the
// replay of steps then merge values in it, while a counterexample's rows are put in its place and
// tested as they stand. The repair check combines the chase with preservation and closure from the
// other reference code. Checkers return the first fault found as text, so an empty optional means
// the answer holds.
std::size_t column_index(const tableau& t, name_id name) {
  return static_cast<std::size_t>(std::find(t.columns.begin(), t.columns.end(), name) - t.columns.begin());
}

// Names are looked up without a check for absence, so the tableau must have a column for each name
// on the left side. An empty left side makes any two rows agree.
bool agree(const tableau& t, const dependency_view record, std::size_t a, std::size_t b) {
  return std::all_of(record.left.begin(), record.left.end(), [&](name_id name) {
    const std::size_t c = column_index(t, name);
    return t.rows[a][c] == t.rows[b][c];
  });
}

// Makes the two rows' values in column c one: the larger becomes the
// smaller in the whole column. Returns whether they differed.
bool equate(tableau& t, std::size_t a, std::size_t b, std::size_t c) {
  const std::uint64_t x = t.rows[a][c];
  const std::uint64_t y = t.rows[b][c];
  if (x == y) return false;
  // Keeping the smaller value means that 0, the distinguished value, survives each merge it takes
  // part in.
  const std::uint64_t keep = std::min(x, y);
  const std::uint64_t gone = std::max(x, y);
  for (auto& row : t.rows) {
    if (row[c] == gone) row[c] = keep;
  }
  return true;
}

// Looks only at the first `union_columns` cells: a name that only dependencies hold does not count
// against a row.
bool some_row_distinguished(const tableau& t, std::uint32_t* which = nullptr) {
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    if (std::all_of(t.rows[r].begin(), t.rows[r].begin() + static_cast<std::ptrdiff_t>(t.union_columns),
                    [](std::uint64_t v) { return v == 0; })) {
      if (which != nullptr) *which = static_cast<std::uint32_t>(r);
      return true;
    }
  }
  return false;
}

// The replay of `steps`, all but number `skipped`: what fails, or nothing.
std::optional<std::string> replay(const schema_list& schemas, const dependency_list& dependencies, std::uint32_t row,
                                  const std::vector<step>& steps, std::size_t skipped) {
  tableau t = starting_tableau(schemas, dependencies);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i == skipped) continue;
    const step& s = steps[i];
    // Checked first because the numbers index directly into the dependencies and rows below.
    if (s.dependency >= dependencies.size() || s.first_row >= t.rows.size() || s.second_row >= t.rows.size()) {
      return "step " + std::to_string(i) + " names no dependency or row";
    }
    const dependency_view record = dependencies[s.dependency];
    // This also ensures that the column exists in the tableau, since right-side names are all
    // placed there.
    if (std::find(record.right.begin(), record.right.end(), s.column) == record.right.end()) {
      return "step " + std::to_string(i) + " equates a column outside its dependency's right side";
    }
    if (!agree(t, record, s.first_row, s.second_row)) {
      return "step " + std::to_string(i) + ": its rows do not agree on the left side";
    }
    // The result is ignored: a step that merges nothing passes here, but the leave-one-out replay
    // then finds it superfluous.
    equate(t, s.first_row, s.second_row, column_index(t, s.column));
  }
  if (row >= t.rows.size()) return std::string("no such row");
  for (std::size_t c = 0; c < t.union_columns; ++c) {
    if (t.rows[row][c] != 0) return "the row is not distinguished in column " + std::to_string(c);
  }
  return std::nullopt;
}

}  // namespace

tableau starting_tableau(const schema_list& schemas, const dependency_list& dependencies) {
  tableau t;
  const auto place = [&t](name_id name) {
    if (std::find(t.columns.begin(), t.columns.end(), name) == t.columns.end()) t.columns.push_back(name);
  };
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    for (const name_id name : schemas[s]) place(name);
  }
  // Taken between the two loops, so that the union's names come first and the names only
  // dependencies hold follow them.
  t.union_columns = t.columns.size();
  for (std::size_t r = 0; r < dependencies.size(); ++r) {
    for (const name_id name : dependencies[r].left) place(name);
    for (const name_id name : dependencies[r].right) place(name);
  }
  const std::size_t width = t.columns.size();
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    std::vector<std::uint64_t> row(width);
    for (std::size_t c = 0; c < width; ++c) {
      const bool own = std::find(schemas[s].begin(), schemas[s].end(), t.columns[c]) != schemas[s].end();
      // The number is unique because c is below width. With schemas A,B and B,C the width is 3:
      // row 0 is 0,0,3 and row 1 is 4,0,0. B->C then turns the 3 into 0, and row 0 is
      // distinguished everywhere.
      row[c] = own ? 0 : 1 + s * width + c;
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

bool chase_lossless(const schema_list& schemas, const dependency_list& dependencies) {
  tableau t = starting_tableau(schemas, dependencies);
  // A merge can make rows agree for a dependency already passed, so passes repeat until one
  // changes nothing. This ends, since each merge removes a value from a column.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t r = 0; r < dependencies.size(); ++r) {
      for (std::size_t a = 0; a < t.rows.size(); ++a) {
        for (std::size_t b = a + 1; b < t.rows.size(); ++b) {
          if (!agree(t, dependencies[r], a, b)) continue;
          // The call stands left of || so that it runs even when `changed` is already true.
          for (const name_id name : dependencies[r].right) changed = equate(t, a, b, column_index(t, name)) || changed;
        }
      }
    }
  }
  return some_row_distinguished(t);
}

std::optional<std::string> check_lossless_steps(const schema_list& schemas, const dependency_list& dependencies,
                                                std::uint32_t row, const std::vector<step>& steps) {
  // No step has the number steps.size(), so this replay skips none.
  if (auto wrong = replay(schemas, dependencies, row, steps, steps.size())) return wrong;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Nothing wrong without step i means it was not needed. A later step whose rows no longer
    // agree counts as a failure, and so as proof of need.
    if (!replay(schemas, dependencies, row, steps, i)) return "step " + std::to_string(i) + " can be left out";
  }
  return std::nullopt;
}

std::optional<std::string> check_counterexample(const schema_list& schemas, const dependency_list& dependencies,
                                                const attribute_list& columns,
                                                const std::vector<std::vector<std::uint64_t>>& rows) {
  tableau t = starting_tableau(schemas, dependencies);
  // Compared in order, not as sets, because the cells below are matched by position.
  if (columns != t.columns) return std::string("the columns are not the union's names, then the others");
  if (rows.size() != schemas.size()) return std::string("not a row per schema");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != columns.size()) return "row " + std::to_string(r) + " is not as wide as the columns";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (t.rows[r][c] == 0 && rows[r][c] != 0)
        return "row " + std::to_string(r) + " is not distinguished in its schema";
    }
  }
  // The starting rows have served their purpose; the candidate's rows take their place so that the
  // helpers can read them through the same columns.
  t.rows = rows;
  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    for (std::size_t a = 0; a < rows.size(); ++a) {
      for (std::size_t b = a + 1; b < rows.size(); ++b) {
        if (!agree(t, dependencies[d], a, b)) continue;
        for (const name_id name : dependencies[d].right) {
          const std::size_t c = column_index(t, name);
          if (rows[a][c] != rows[b][c]) return "dependency " + std::to_string(d) + " is violated";
        }
      }
    }
  }
  if (some_row_distinguished(t)) return std::string("a row is distinguished everywhere");
  return std::nullopt;
}

std::optional<std::string> check_repair(const schema_list& schemas, const dependency_list& dependencies,
                                        const std::vector<attribute_list>& added, bool lossless,
                                        const attribute_list& key) {
  const auto with = [&schemas](const std::vector<attribute_list>& more) {
    schema_list all = schemas;
    for (const attribute_list& schema : more) {
      // Taking the only name from an added schema leaves it empty; skipping it then equals leaving
      // the schema out.
      if (!schema.empty()) all.add(schema);
    }
    return all;
  };
  if (preserves(schemas, dependencies) && !added.empty()) return std::string("adds to a preserving design");
  if (!preserves(with(added), dependencies)) return std::string("the repaired design loses a dependency");
  for (std::size_t i = 0; i < added.size(); ++i) {
    std::vector<attribute_list> fewer = added;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (preserves(with(fewer), dependencies)) return "added schema " + std::to_string(i) + " can be left out";
    for (std::size_t n = 0; n < added[i].size(); ++n) {
      std::vector<attribute_list> narrower = added;
      narrower[i].erase(narrower[i].begin() + static_cast<std::ptrdiff_t>(n));
      if (preserves(with(narrower), dependencies)) {
        return "name " + std::to_string(n) + " of added schema " + std::to_string(i) + " can be left out";
      }
    }
  }
  const schema_list repaired = with(added);
  // Computed on the repaired design, since added schemas can change the join's answer.
  if (lossless != chase_lossless(repaired, dependencies)) return std::string("the repaired join's answer is wrong");
  if (lossless) return key.empty() ? std::nullopt : std::optional<std::string>("a key for a lossless join");
  // The union includes names that only the added schemas bring in.
  name_mask all = 0;
  for (std::size_t s = 0; s < repaired.size(); ++s) all |= mask_of(repaired[s]);
  if (all == 0) return key.empty() ? std::nullopt : std::optional<std::string>("a key of an empty union");
  const name_mask k = mask_of(key);
  if (key.empty() || (k & ~all) != 0) return std::string("the key is not a set of the union's names");
  if ((all & ~closure(dependencies, k)) != 0) return std::string("the key does not determine the union");
  for (const name_id name : key) {
    // Trying one name at a time is enough: closure only grows with its set, so if a smaller subset
    // determined the union, some set with a single name removed would too.
    if ((all & ~closure(dependencies, k & ~mask_of(attribute_list{name}))) == 0) {
      return std::string("a name of the key can be left out");
    }
  }
  std::vector<attribute_list> with_key = added;
  with_key.push_back(key);
  if (!chase_lossless(with(with_key), dependencies)) return std::string("the key's schema leaves the join lossy");
  return std::nullopt;
}

}  // namespace fdp::reference
