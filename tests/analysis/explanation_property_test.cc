// SPDX-License-Identifier: MIT
// Every answer of the explanation replayed on its own against the textbook
// definitions, on thousands of seeded random designs: derived steps are
// replayed from the left side and checked irredundant (no step and no name
// of a step can be left out), lost sets are checked closed, and every
// status is checked against the definition of preservation per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "analysis/preservation_engine.h"
#include "analysis/textbook_trace.h"
#include "input/task_runner.h"
#include "io/task_threads.h"
#include "model/relational_model.h"
#include "support/citation_cycle.h"
#include "support/reference.h"
#include "support/wide_designs.h"

namespace fdp {
namespace {

using reference::citation_cycle;
using reference::mask_of;
using reference::name_mask;

struct mask_design {
  schema_list schemas;
  dependency_list dependencies;
};

// The design of `schemas` and `records`, each list shuffled first, so
// that the order of the lists is no part of what a generator builds.
mask_design shuffled_design(std::mt19937& random, std::vector<attribute_list>& schemas,
                            std::vector<std::pair<attribute_list, attribute_list>>& records) {
  std::shuffle(schemas.begin(), schemas.end(), random);
  std::shuffle(records.begin(), records.end(), random);
  mask_design design;
  for (const attribute_list& schema : schemas) design.schemas.add(schema);
  for (const auto& [left, right] : records) design.dependencies.add(left, right);
  return design;
}

std::string list_text(attribute_span list) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "" : ",") + std::to_string(list[i]);
  return text;
}

std::string design_text(const mask_design& design) {
  std::string text;
  for (std::size_t s = 0; s < design.schemas.size(); ++s) text += list_text(design.schemas[s]) + "\n";
  text += "\n";
  for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
    text += list_text(design.dependencies[r].left) + "->" + list_text(design.dependencies[r].right) + "\n";
  }
  return text;
}

attribute_list random_list(std::mt19937& random, std::size_t names, std::size_t shortest, std::size_t longest) {
  attribute_list list(std::uniform_int_distribution<std::size_t>(shortest, longest)(random));
  for (name_id& name : list) {
    name = static_cast<name_id>(std::uniform_int_distribution<std::size_t>(0, names - 1)(random));
  }
  return list;
}

// Up to 10 names and 5 schemas of up to 5 names, drawn from the first few
// names so that some occur in dependencies alone; sides may be empty (a
// left side empty puts its right side in the closure of the empty set).
mask_design make_small_design(std::mt19937& random) {
  mask_design design;
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t names = pick(2, 10);
  const std::size_t schema_names = pick(1, names);
  for (std::size_t s = pick(0, 5); s > 0; --s) design.schemas.add(random_list(random, schema_names, 1, 5));
  for (std::size_t d = pick(0, 8); d > 0; --d) {
    design.dependencies.add(random_list(random, names, 0, 3), random_list(random, names, 0, 3));
  }
  return design;
}

// Wide schemas (see support/wide_designs.h), more than 32 names for the
// engine's wide path, within the 64 names the masks allow.
mask_design make_wide_design(std::mt19937& random) {
  mask_design design;
  testing::add_wide_design(
      random, {40, 64, 30, 4, 40}, design.schemas, design.dependencies,
      [&](std::size_t names) { design.schemas.add(random_list(random, names, 1, 4)); },
      [&](std::size_t names) {
        design.dependencies.add(random_list(random, names, 0, 3), random_list(random, names, 0, 2));
      });
  return design;
}

// Small designs shaped like the benchmark families that defeat a plain
// iterative test, so that the cuts against them are exercised: names that
// determine each other in pairs, triangles and hubs by embedded records
// (the unit shortcuts and their closures), chains blocked by names nothing
// determines, chains skipping every other name, records embedded nowhere
// (some derived, some lost) and tests over all of them, in random order.
// The records drawn at random have at most `most_left` names on the left.
mask_design shaped_design(std::mt19937& random, std::size_t most_left) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t names = pick(4, 12);
  const auto any = [&] { return static_cast<name_id>(pick(0, names - 1)); };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t k = pick(0, 3); k > 0; --k) {
    // a->b->..->a within one schema.
    attribute_list cycle = unique_copy(attribute_list{any(), any(), any()});
    cycle.resize(pick(std::min<std::size_t>(2, cycle.size()), cycle.size()));
    schemas.push_back(cycle);
    for (std::size_t i = 0; cycle.size() > 1 && i < cycle.size(); ++i) {
      records.push_back({{cycle[i]}, {cycle[(i + 1) % cycle.size()]}});
    }
  }
  if (pick(0, 2) == 0) {
    const name_id hub = any();
    for (std::size_t k = pick(1, 4); k > 0; --k) {
      const name_id spoke = any();
      schemas.push_back({hub, spoke});
      records.push_back({{spoke}, {hub}});
      records.push_back({{hub}, {spoke}});
    }
  }
  if (pick(0, 2) == 0) {
    // s_i->s_(i+1) in (s_i, s_(i+1), b) or, skipping, s_i->s_(i+2) in (s_i, s_(i+1), s_(i+2)).
    const bool skipping = pick(0, 1) == 0;
    const std::size_t length = pick(3, 6);
    attribute_list chain;
    for (std::size_t i = 0; i < length; ++i) chain.push_back(any());
    for (std::size_t i = 0; i + (skipping ? 2 : 1) < length; ++i) {
      const name_id next = chain[i + (skipping ? 2 : 1)];
      schemas.push_back({chain[i], chain[i + 1], skipping ? next : any()});
      if (pick(0, 5) != 0) records.push_back({{chain[i]}, {next}});
    }
    records.push_back({{chain[0]}, {chain[length - 1]}});
  }
  for (std::size_t k = pick(0, 2); k > 0; --k) schemas.push_back(random_list(random, names, 1, 3));
  for (std::size_t k = pick(1, 6); k > 0; --k) {
    records.push_back({random_list(random, names, 0, most_left), random_list(random, names, 1, 2)});
  }
  return shuffled_design(random, schemas, records);
}

mask_design make_shaped_design(std::mt19937& random) { return shaped_design(random, 2); }

// Chains of two- and three-name schemas with their links embedded, and
// tests from a link to a later one, some with a second left-side name, in
// random order among a few random records: a test established after a
// shorter one from the same start, or from a later link to the same end,
// cites it, so citations are common, chains of citations too.
mask_design make_cited_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t names = pick(5, 14);
  attribute_list chain(names);
  std::iota(chain.begin(), chain.end(), name_id{0});
  std::shuffle(chain.begin(), chain.end(), random);
  const std::size_t length = pick(3, names);
  const auto any = [&] { return static_cast<name_id>(pick(0, names - 1)); };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    attribute_list schema{chain[i], chain[i + 1]};
    if (pick(0, 3) == 0) schema.push_back(any());
    schemas.push_back(unique_copy(schema));
    if (pick(0, 7) != 0) records.push_back({{chain[i]}, {chain[i + 1]}});
    if (pick(0, 3) == 0) records.push_back({{chain[i + 1]}, {chain[i]}});
  }
  for (std::size_t k = pick(2, 10); k > 0; --k) {
    const std::size_t from = pick(0, length - 2);
    const std::size_t to = pick(from + 1, length - 1);
    attribute_list left{chain[from]};
    if (pick(0, 4) == 0) left.push_back(any());
    attribute_list right{chain[to]};
    if (pick(0, 4) == 0) right.push_back(chain[pick(from, to)]);
    records.push_back({unique_copy(left), unique_copy(right)});
  }
  for (std::size_t k = pick(0, 2); k > 0; --k) schemas.push_back(random_list(random, names, 1, 3));
  for (std::size_t k = pick(0, 3); k > 0; --k) {
    records.push_back({random_list(random, names, 1, 2), random_list(random, names, 1, 2)});
  }
  return shuffled_design(random, schemas, records);
}

// Rings: names c_0..c_(k-1) on a cycle of two-name schemas with records
// both ways (a few left out), blocked schemas (c_i, c_(i+1), d_i) whose
// d_i only e_i determines, targets t_p in (c_p, c_(p+1), t_p) with a
// record c_p,c_(p+2)->t_p, and tests from a run of ring names across the
// ring to a target, several to each, before or after the targets' records:
// a test cites another of its target's, established before it, that ends
// where it needs, and only the first of each target walks the ring.
mask_design make_ring_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t k = pick(4, 14);
  const auto c = [k](std::size_t i) { return static_cast<name_id>(i % k); };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t i = 0; i < k; ++i) {
    schemas.push_back({c(i), c(i + 1)});
    if (pick(0, 9) != 0) records.push_back({{c(i)}, {c(i + 1)}});
    if (pick(0, 9) != 0) records.push_back({{c(i + 1)}, {c(i)}});
  }
  name_id next = static_cast<name_id>(k);
  for (std::size_t blocked = pick(0, 3); blocked > 0; --blocked) {
    const std::size_t i = pick(0, k - 1);
    const name_id d = next++;
    const name_id e = next++;
    schemas.push_back({c(i), c(i + 1), d});
    schemas.push_back({e, d});
    records.push_back({{e}, {d}});
  }
  std::vector<std::pair<attribute_list, attribute_list>> targets;
  std::vector<std::pair<attribute_list, attribute_list>> tests;
  for (std::size_t count = pick(1, 3); count > 0; --count) {
    const std::size_t p = pick(0, k - 1);
    const name_id t = next++;
    schemas.push_back({c(p), c(p + 1), t});
    targets.push_back({{c(p), c(p + 2)}, {t}});
    const std::size_t run = pick(1, k / 2);
    for (std::size_t each = pick(1, 4); each > 0; --each) {
      const std::size_t from = p + k / 2 + pick(0, 3);
      attribute_list left;
      for (std::size_t m = 0; m < run; ++m) left.push_back(c(from + m));
      tests.push_back({unique_copy(left), {t}});
    }
  }
  for (auto& [left, right] : targets) left = unique_copy(left);
  const bool targets_first = pick(0, 2) == 0;
  if (targets_first) records.insert(records.end(), targets.begin(), targets.end());
  records.insert(records.end(), tests.begin(), tests.end());
  if (!targets_first) records.insert(records.end(), targets.begin(), targets.end());
  if (pick(0, 1) == 0) records.push_back({random_list(random, next, 1, 2), random_list(random, next, 1, 2)});
  if (pick(0, 3) == 0) std::shuffle(records.begin(), records.end(), random);
  mask_design design;
  for (const attribute_list& schema : schemas) design.schemas.add(schema);
  for (const auto& [left, right] : records) design.dependencies.add(left, right);
  return design;
}

// The same with no left side of more than one name, where the closures go
// by the records each name starts and nothing waits on a second name.
mask_design make_one_name_left_design(std::mt19937& random) { return shaped_design(random, 1); }

bool has_repeats(attribute_span list) {
  attribute_list sorted(list.begin(), list.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// What is wrong with one step replayed on z, or "" when nothing is: a
// closing's adds lie within closure(z ∩ R) ∩ R; a citation's record is
// preserved by the definition (`preserved`, never the engine), its left
// side lies within z and its right side holds the adds; and no step adds
// a name z holds.
std::string step_fault(const mask_design& design, const derivation_step& step, name_mask z,
                       const std::vector<bool>& preserved) {
  const name_mask adds = mask_of(step.adds);
  if ((adds & z) != 0) return "adds a name z holds already";
  if (step.cites()) {
    if (step.cited >= design.dependencies.size()) return "cites no such record";
    if (!preserved[step.cited]) return "cites a record the definition finds lost";
    const dependency_view cited = design.dependencies[step.cited];
    if ((mask_of(cited.left) & ~z) != 0) return "cites a record whose left side z does not hold";
    if ((adds & ~mask_of(cited.right)) != 0) return "adds a name outside the cited record's right side";
    return "";
  }
  if (step.schema >= design.schemas.size()) return "no such schema";
  const name_mask schema = mask_of(design.schemas[step.schema]);
  if ((adds & ~(reference::closure(design.dependencies, z & schema) & schema)) != 0) {
    return "adds a name outside closure(z ∩ R) ∩ R";
  }
  return "";
}

// Whether `steps` replay from `left` to a z holding `right`, each step
// without fault; steps that add nothing are left out, as a step whose one
// name is left out is.
bool replays(const mask_design& design, const std::vector<derivation_step>& steps, name_mask left, name_mask right,
             const std::vector<bool>& preserved) {
  name_mask z = left;
  for (const derivation_step& step : steps) {
    if (step.adds.empty()) continue;
    if (!step_fault(design, step, z, preserved).empty()) return false;
    z |= mask_of(step.adds);
  }
  return (right & ~z) == 0;
}

// What in a derivation the replay can do without: a step, or a name of a
// step's adds, left out and the replay still reaching the right side. ""
// when there is none.
std::string redundancy(const mask_design& design, const std::vector<derivation_step>& steps, name_mask left,
                       name_mask right, const std::vector<bool>& preserved) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    std::vector<derivation_step> without = steps;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(k));
    if (replays(design, without, left, right, preserved)) return "step " + std::to_string(k) + " is not needed";
    for (std::size_t i = 0; i < steps[k].adds.size(); ++i) {
      without = steps;
      without[k].adds.erase(without[k].adds.begin() + static_cast<std::ptrdiff_t>(i));
      if (replays(design, without, left, right, preserved)) {
        return "name " + std::to_string(steps[k].adds[i]) + " of step " + std::to_string(k) + " is not needed";
      }
    }
  }
  return "";
}

// What is wrong with `answer` for record `r`, or "" when nothing is.
// `preserved` holds the textbook verdict of every record.
std::string answer_fault(const mask_design& design, std::size_t r, const dependency_answer& answer,
                         const std::vector<bool>& preserved) {
  const dependency_view record = design.dependencies[r];
  const name_mask left = mask_of(record.left);
  const name_mask right = mask_of(record.right);
  const schema_list& schemas = design.schemas;
  const dependency_list& dependencies = design.dependencies;
  const auto closed_part = [&](name_mask z, std::size_t s) {
    return reference::closure(dependencies, z & mask_of(schemas[s])) & mask_of(schemas[s]);
  };
  std::size_t embedding = schemas.size();
  for (std::size_t s = 0; s < schemas.size() && embedding == schemas.size(); ++s) {
    if (((left | right) & ~mask_of(schemas[s])) == 0) embedding = s;
  }
  dependency_status expected = dependency_status::lost;
  if ((right & ~left) == 0) {
    expected = dependency_status::trivial;
  } else if (embedding < schemas.size()) {
    expected = dependency_status::embedded;
  } else if (preserved[r]) {
    expected = dependency_status::derived;
  }
  if (answer.status != expected) {
    return "status " + std::to_string(static_cast<int>(answer.status)) + ", expected " +
           std::to_string(static_cast<int>(expected));
  }
  if (expected == dependency_status::embedded) {
    if (answer.schema >= schemas.size() || ((left | right) & ~mask_of(schemas[answer.schema])) != 0) {
      return "the embedding schema does not hold every name";
    }
  }
  if (expected == dependency_status::derived) {
    name_mask z = left;
    for (std::size_t k = 0; k < answer.steps.size(); ++k) {
      const derivation_step& step = answer.steps[k];
      const std::string where = "step " + std::to_string(k) + ": ";
      if (step.adds.empty() || has_repeats(step.adds)) return where + "adds nothing, or a name twice";
      if (std::string fault = step_fault(design, step, z, preserved); !fault.empty()) return where + fault;
      z |= mask_of(step.adds);
    }
    if ((right & ~z) != 0) return "the steps end without the right side";
    if (std::string needless = redundancy(design, answer.steps, left, right, preserved); !needless.empty()) {
      return needless;
    }
  }
  if (expected == dependency_status::lost) {
    const name_mask z = mask_of(answer.reached);
    if (has_repeats(answer.reached)) return "reached lists a name twice";
    if ((left & ~z) != 0) return "reached lacks a left-side name";
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      if ((closed_part(z, s) & ~z) != 0) return "reached is not closed under schema " + std::to_string(s);
    }
    if (z != reference::reached_by_passes(schemas, dependencies, left)) return "reached is not the final z";
    attribute_list missing;
    attribute_list unheld;
    for (const name_id name : record.right) {
      if ((z & mask_of(attribute_span(&name, 1))) == 0) missing.push_back(name);
    }
    for (const name_id name : record.left) {
      bool held = false;
      for (std::size_t s = 0; s < schemas.size(); ++s) held = held || contains(schemas[s], name);
      if (!held) unheld.push_back(name);
    }
    if (answer.missing != missing) return "missing " + list_text(answer.missing) + ", expected " + list_text(missing);
    if (answer.unheld != unheld) return "unheld " + list_text(answer.unheld) + ", expected " + list_text(unheld);
  }
  return "";
}

bool eager_verdict(const mask_design& design) {
  preservation_engine test(design.schemas, design.dependencies, true);
  while (const std::optional<std::uint32_t> record = test.next_record()) {
    if (!test.preserved(*record)) return false;
  }
  return true;
}

// Explains every record of `cases` designs made by `make` from `seed` and
// checks each answer, the per-record verdicts given by `verdicts`. Each of
// the four statuses must turn up at least `least` times, so that every
// check above is exercised, and at least `least_citations` steps cite.
// Every record's answer in list order, from an explainer whose engines
// take every cut from the first test on when `eager` (quiet hubs, the
// closings by the closures of the records' components, the layers);
// counts the derivations read off a hub's kept closure into `read_off`,
// and those of them read off the closure of a whole left side into
// `read_off_left_sides`.
std::vector<dependency_answer> explain_all(const mask_design& design, bool eager, std::size_t& read_off,
                                           std::size_t& read_off_left_sides) {
  dependency_explainer explainer(design.schemas, design.dependencies, eager);
  std::vector<dependency_answer> answers;
  for (std::size_t r = 0; r < design.dependencies.size(); ++r) answers.push_back(explainer.explain(r));
  read_off += explainer.read_off_closures();
  read_off_left_sides += explainer.read_off_left_side_closures();
  return answers;
}

// Hubs: a name h and spokes x_i, schemas h,x_i and x_i,y_i (some w_i
// alone), records x_i->h and h->x_i (most of them), and tests that pass
// through h: h->y_i, h,w_i->y_i, x_i->x_j (a star), x_i->y_j (a cap's
// spoke to a far end), with a few random records and schemas, in random
// order: every test reaches h, whose closure the explanations keep once.
mask_design make_hub_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t spokes = pick(2, 14);
  const auto x = [](std::size_t i) { return static_cast<name_id>(1 + i); };
  const auto y = [spokes](std::size_t i) { return static_cast<name_id>(1 + spokes + i); };
  const auto w = [spokes](std::size_t i) { return static_cast<name_id>(1 + 2 * spokes + i); };
  const std::size_t names = 1 + 3 * spokes;
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t i = 0; i < spokes; ++i) {
    schemas.push_back({0, x(i)});
    if (pick(0, 5) != 0) schemas.push_back({x(i), y(i)});
    if (pick(0, 2) == 0) schemas.push_back({w(i)});
    if (pick(0, 5) != 0) records.push_back({{x(i)}, {0}});
    if (pick(0, 5) != 0) records.push_back({{0}, {x(i)}});
    switch (pick(0, 4)) {
      case 0:
        records.push_back({{0}, {y(i)}});
        break;
      case 1:
        records.push_back({{0, w(i)}, {y(i)}});
        break;
      case 2:
        records.push_back({{x(i)}, {x(pick(0, spokes - 1))}});
        break;
      case 3:
        records.push_back({{x(i)}, {y(pick(0, spokes - 1))}});
        break;
      default:
        records.push_back({{0}, {y(pick(0, spokes - 1)), x(pick(0, spokes - 1))}});
        break;
    }
  }
  for (std::size_t k = pick(0, 2); k > 0; --k) schemas.push_back(random_list(random, names, 1, 3));
  for (std::size_t k = pick(0, 3); k > 0; --k) {
    records.emplace_back(random_list(random, names, 1, 2), random_list(random, names, 1, 2));
  }
  for (attribute_list& schema : schemas) schema = unique_copy(schema);
  for (auto& [left, right] : records) {
    left = unique_copy(left);
    right = unique_copy(right);
  }
  return shuffled_design(random, schemas, records);
}

// Shared left sides, as `dense` has them: records of two to four names,
// one or two on the left, each embedded in a schema that joins two of
// them, and tests from a few starts of one or two names, each start met
// by several tests, most wanting a name the start reaches (some a name
// past it, some a name of the start itself): the second test of a start
// keeps the closure of the whole start, and the later ones read their
// steps off it.
mask_design make_shared_left_design(std::mt19937& random) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  const std::size_t names = pick(6, 14);
  const auto any = [&] { return static_cast<name_id>(pick(0, names - 1)); };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t k = pick(4, 12); k > 0; --k) {
    attribute_list all = unique_copy(attribute_list{any(), any(), any(), any()});
    all.resize(pick(std::min<std::size_t>(2, all.size()), all.size()));
    if (all.size() < 2) continue;
    const std::size_t left = all.size() == 4 ? 2 : pick(1, all.size() - 1);
    records.push_back({{all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left)},
                       {all.begin() + static_cast<std::ptrdiff_t>(left), all.end()}});
    schemas.push_back(all);
  }
  std::shuffle(schemas.begin(), schemas.end(), random);
  for (std::size_t s = 0; s + 1 < schemas.size(); s += 2) {
    schemas[s].insert(schemas[s].end(), schemas[s + 1].begin(), schemas[s + 1].end());
    schemas[s + 1].clear();
  }
  std::erase_if(schemas, [](const attribute_list& schema) { return schema.empty(); });
  for (std::size_t k = pick(0, 1); k > 0; --k) schemas.push_back(random_list(random, names, 1, 3));
  for (attribute_list& schema : schemas) schema = unique_copy(schema);
  mask_design base;
  for (const attribute_list& schema : schemas) base.schemas.add(schema);
  for (const auto& [left, right] : records) base.dependencies.add(left, right);
  // Starts that share names, so that a left side is told from another
  // of the same first name, or from one of its names alone.
  std::vector<attribute_list> starts;
  for (std::size_t k = pick(1, 4); k > 0; --k) {
    const auto shared = static_cast<name_id>(pick(0, 2));
    starts.push_back(unique_copy(k == 1 || pick(0, 2) != 0 ? attribute_list{shared, any()} : attribute_list{shared}));
  }
  std::vector<std::pair<attribute_list, attribute_list>> tests;
  for (std::size_t k = pick(3, 9); k > 0; --k) {
    const attribute_list& start = starts[pick(0, starts.size() - 1)];
    const reference::name_mask z = reference::reached_by_passes(base.schemas, base.dependencies, mask_of(start));
    attribute_list reached;
    for (std::size_t name = 0; name < names; ++name) {
      if ((z >> name & 1U) != 0 && (mask_of(start) >> name & 1U) == 0) reached.push_back(static_cast<name_id>(name));
    }
    const std::size_t kind = pick(0, 9);
    if (kind == 0) {
      tests.push_back({start, {start.front()}});
    } else if (kind == 1 || reached.empty()) {
      tests.push_back({start, {any()}});
    } else {
      tests.push_back({start, {reached[pick(0, reached.size() - 1)]}});
    }
  }
  std::shuffle(records.begin(), records.end(), random);
  mask_design design;
  for (const attribute_list& schema : schemas) design.schemas.add(schema);
  for (const auto& [left, right] : records) design.dependencies.add(left, right);
  for (const auto& [left, right] : tests) design.dependencies.add(left, right);
  return design;
}

// A pool that one-name records lead around (a ring p_0 -> p_1 -> ...
// -> p_0, some links with a second right name), random records and schemas
// beside it, some schemas joining pool names to others, and tests from a
// pool name (alone or with another) to any name: most records the pool's
// closure holds are derived in one to three closings through it, which
// must replay and be irredundant as any other derivation. `planted` ways
// of three closings are laid in beside (see below).
mask_design make_pool_design(std::mt19937& random, std::size_t planted = 0) {
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  // The explainer leaves pools of fewer than 16 names to the tests.
  const std::size_t names = pick(18, 30);
  const std::size_t pool = pick(16, names - 2);
  const auto any = [&] { return static_cast<name_id>(pick(0, names - 1)); };
  const auto pooled = [&] { return static_cast<name_id>(pick(0, pool - 1)); };
  std::vector<attribute_list> schemas;
  std::vector<std::pair<attribute_list, attribute_list>> records;
  for (std::size_t i = 0; i < pool; ++i) {
    const auto next = static_cast<name_id>((i + 1) % pool);
    records.push_back(
        {{static_cast<name_id>(i)}, pick(0, 3) == 0 ? attribute_list{next, any()} : attribute_list{next}});
  }
  for (std::size_t k = pick(0, 4); k > 0; --k) {
    records.emplace_back(random_list(random, names, 1, 2), random_list(random, names, 1, 2));
  }
  // Names outside the pool that lead into it reach all it reaches: on a
  // left side beside a name of the pool, a schema holding one of them is
  // no way through the pool that needs its steps.
  for (std::size_t k = pick(0, 3); k > 0; --k) records.push_back({{any()}, {pooled()}});
  // Half of the designs have schemas of two names only, few enough that
  // a way through the pool takes three closings.
  const bool pairs = pick(0, 1) == 0;
  for (std::size_t k = pick(6, 16); k > 0; --k) {
    schemas.push_back(pairs || pick(0, 1) == 0 ? attribute_list{pooled(), any()} : random_list(random, names, 2, 4));
  }
  for (std::size_t k = pick(2, 8); k > 0; --k) {
    attribute_list left{pooled()};
    if (pick(0, 2) == 0) left.push_back(any());
    records.emplace_back(left, pick(0, 4) == 0 ? attribute_list{any(), any()} : attribute_list{any()});
  }
  // A way of three closings from a pool name s to a pool name w, tested
  // from s and a name y outside the pool that leads into it (so y alone
  // reaches all the pool reaches): {s, f} gains f, a middle schema gains
  // m, {m, w} gains w. Half of the middle schemas are {f, m}, a way that
  // needs each closing; the others are {y, f, m}, where y alone gains m
  // and the first closing could be left out, so no derivation may take
  // it. Random designs seldom hold a schema of two pool names and a name
  // of the left side beside them.
  for (std::size_t k = planted; k > 0; --k) {
    std::vector<name_id> way(pool);
    std::iota(way.begin(), way.end(), name_id{0});
    std::shuffle(way.begin(), way.end(), random);
    const name_id s = way[0];
    const name_id f = way[1];
    const name_id m = way[2];
    const name_id w = way[3];
    const auto y = static_cast<name_id>(pick(pool, names - 1));
    records.push_back({{y}, {pooled()}});
    schemas.push_back({s, f});
    schemas.push_back(pick(0, 1) == 0 ? attribute_list{f, m} : attribute_list{y, f, m});
    schemas.push_back({m, w});
    records.push_back({{s, y}, {w}});
  }
  for (attribute_list& schema : schemas) schema = unique_copy(schema);
  for (auto& [left, right] : records) {
    left = unique_copy(left);
    right = unique_copy(right);
  }
  return shuffled_design(random, schemas, records);
}

template <typename Make, typename Verdicts>
void expect_sound_answers(std::uint32_t seed, std::size_t cases, Make make, Verdicts verdicts, std::size_t least,
                          std::size_t least_citations = 0, bool eager = false, std::size_t least_read_off = 0,
                          std::size_t least_read_off_left_sides = 0) {
  std::mt19937 random(seed);
  std::vector<std::size_t> seen(4, 0);
  std::size_t citations = 0;
  std::size_t read_off = 0;
  std::size_t read_off_left_sides = 0;
  for (std::size_t i = 0; i < cases; ++i) {
    const mask_design design = make(random);
    const std::vector<bool> preserved = verdicts(design);
    const std::vector<dependency_answer> answers = explain_all(design, eager, read_off, read_off_left_sides);
    ASSERT_EQ(answers.size(), design.dependencies.size());
    bool none_lost = true;
    for (std::size_t r = 0; r < answers.size(); ++r) {
      ASSERT_EQ(answer_fault(design, r, answers[r], preserved), "") << "case " << i << ", record " << r << ":\n"
                                                                    << design_text(design);
      ++seen[static_cast<std::size_t>(answers[r].status)];
      none_lost = none_lost && answers[r].status != dependency_status::lost;
      for (const derivation_step& step : answers[r].steps) citations += step.cites() ? 1U : 0U;
    }
    ASSERT_EQ(citation_cycle(answers), "") << "case " << i << ":\n" << design_text(design);
    // The verdict and the answers come from the same engine, by two paths;
    // the eager engine takes every cut against the adversarial families
    // from the first test on.
    ASSERT_EQ(preserves_dependencies(design.schemas, design.dependencies), none_lost) << "case " << i << ":\n"
                                                                                      << design_text(design);
    ASSERT_EQ(eager_verdict(design), none_lost) << "case " << i << ", eager:\n" << design_text(design);
  }
  for (std::size_t status = 0; status < seen.size(); ++status) {
    EXPECT_GE(seen[status], least) << "status " << status << " too rare";
  }
  EXPECT_GE(citations, least_citations) << "citations too rare";
  EXPECT_GE(read_off, least_read_off) << "derivations read off a hub's closure too rare";
  EXPECT_GE(read_off_left_sides, least_read_off_left_sides) << "derivations read off a left side's closure too rare";
}

std::vector<bool> by_definition(const mask_design& design) {
  return reference::preserved_records(design.schemas, design.dependencies);
}

// The literal passes serve where schemas are too wide to enumerate; they
// agree with the definition (see property_test.cc).
std::vector<bool> by_passes(const mask_design& design) {
  std::vector<bool> preserved;
  for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
    const dependency_view record = design.dependencies[r];
    const name_mask z = reference::reached_by_passes(design.schemas, design.dependencies, mask_of(record.left));
    preserved.push_back((mask_of(record.right) & ~z) == 0);
  }
  return preserved;
}

TEST(explanation_property, one_name_left_sides_replay_against_the_definition) {
  expect_sound_answers(97531, 20000, make_one_name_left_design, by_definition, 2000);
}

TEST(explanation_property, small_designs_replay_against_the_definition) {
  expect_sound_answers(20261220, 20000, make_small_design, by_definition, 2000);
}

TEST(explanation_property, wide_designs_replay_against_the_literal_passes) {
  expect_sound_answers(4321, 1500, make_wide_design, by_passes, 100);
}

TEST(explanation_property, family_shaped_designs_replay_against_the_definition) {
  expect_sound_answers(8642, 20000, make_shaped_design, by_definition, 2000, 100);
}

TEST(explanation_property, chains_of_tests_replay_their_citations_against_the_definition) {
  expect_sound_answers(1357, 20000, make_cited_design, by_definition, 50, 5000);
}

TEST(explanation_property, rings_replay_their_citations_against_the_definition) {
  expect_sound_answers(9191, 5000, make_ring_design, by_definition, 0, 5000);
  expect_sound_answers(9292, 5000, make_ring_design, by_definition, 0, 5000, true);
}

TEST(explanation_property, hubs_read_off_their_kept_closures_replay_against_the_definition) {
  expect_sound_answers(6060, 3000, make_hub_design, by_definition, 20, 200);
  expect_sound_answers(7070, 3000, make_hub_design, by_definition, 20, 200, true, 500);
}

TEST(explanation_property, shared_left_sides_read_off_their_kept_closures_replay_against_the_definition) {
  expect_sound_answers(8080, 4000, make_shared_left_design, by_definition, 20, 0, true, 400, 400);
}

// Every answer on designs around a pool, lazy and eager, replayed against
// the definition; `least` and `least_in_three` keep the derivations
// through the pool, and those of three closings, from growing rare.
template <typename Make>
void expect_sound_pool_answers(std::uint32_t lazy_seed, std::uint32_t eager_seed, std::size_t cases, Make make,
                               std::size_t least, std::size_t least_in_three) {
  for (const bool eager : {false, true}) {
    SCOPED_TRACE(eager);
    std::mt19937 random(eager ? eager_seed : lazy_seed);
    std::size_t through_pool = 0;
    std::size_t in_three = 0;
    std::size_t derived = 0;
    for (std::size_t i = 0; i < cases; ++i) {
      const mask_design design = make(random);
      const std::vector<bool> preserved = by_definition(design);
      dependency_explainer explainer(design.schemas, design.dependencies, eager);
      std::vector<dependency_answer> answers;
      for (std::size_t r = 0; r < design.dependencies.size(); ++r) answers.push_back(explainer.explain(r));
      through_pool += explainer.through_pool();
      in_three += explainer.through_pool_in_three();
      for (std::size_t r = 0; r < answers.size(); ++r) {
        ASSERT_EQ(answer_fault(design, r, answers[r], preserved), "") << "case " << i << ", record " << r << ":\n"
                                                                      << design_text(design);
        derived += answers[r].status == dependency_status::derived ? 1U : 0U;
      }
      ASSERT_EQ(citation_cycle(answers), "") << "case " << i << ":\n" << design_text(design);
    }
    // Most derivations go through the pool, and not all: the others
    // replay beside them.
    EXPECT_GE(through_pool, least);
    EXPECT_GE(in_three, least_in_three);
    EXPECT_LT(through_pool, derived);
  }
}

TEST(explanation_property, derivations_through_a_pool_replay_against_the_definition) {
  expect_sound_pool_answers(
      6161, 5151, 20000, [](std::mt19937& random) { return make_pool_design(random); }, 5000, 100);
}

// The ways of three closings laid in beside the pool, some with a middle
// schema that holds a name of the left side, must replay irredundant too.
// A middle schema allowed to meet the left side fails at the first design;
// 600 designs keep the test within seconds under the sanitizers.
TEST(explanation_property, planted_ways_of_three_closings_through_a_pool_replay_against_the_definition) {
  expect_sound_pool_answers(
      7171, 8181, 600, [](std::mt19937& random) { return make_pool_design(random, 3); }, 4800, 1800);
}

TEST(explanation_property, eager_engines_replay_against_the_definition) {
  expect_sound_answers(2468, 20000, make_shaped_design, by_definition, 2000, 100, true);
  expect_sound_answers(3579, 20000, make_cited_design, by_definition, 50, 5000, true);
  expect_sound_answers(4680, 1500, make_wide_design, by_passes, 100, 0, true);
}

// What differs between two answers of one record, or "".
std::string answer_difference(const dependency_answer& got, const dependency_answer& want) {
  if (got.status != want.status) return "status";
  if (got.schema != want.schema) return "schema";
  if (got.reached != want.reached || got.missing != want.missing || got.unheld != want.unheld) return "loss";
  if (got.steps.size() != want.steps.size()) return "step count";
  for (std::size_t k = 0; k < got.steps.size(); ++k) {
    const derivation_step& x = got.steps[k];
    const derivation_step& y = want.steps[k];
    if (x.schema != y.schema || x.cited != y.cited || !(x.adds == y.adds)) return "step " + std::to_string(k);
  }
  return "";
}

// The verdict's tests run beside the establishing of the derivations,
// which takes each record as the verdict shows it preserved: the same
// answers, verdict and closures read off as the explainer that runs the
// one after the other, on every kind of design above (the chains' and
// rings' citations, the hubs' and shared left sides' kept closures, an
// eager explainer's records established unkept), with the two tasks run in
// order, last first (the verdict goes to the task that starts first), and
// on four threads. Each answer of the threads also replays against the
// definition.
TEST(explanation_property, derivations_established_beside_the_verdict_are_those_of_one_thread) {
  task_threads threads(4);
  const task_runner on_threads = [&threads](std::size_t count, const std::function<void(std::size_t)>& task) {
    threads.run(count, task);
  };
  const task_runner in_order = run_in_order;
  const task_runner last_first = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t i = count; i-- > 0;) task(i);
  };
  struct runner_case {
    const char* name;
    const task_runner* runner;
  };
  const runner_case runners[] = {
      {"in order", &in_order}, {"last first", &last_first}, {"on four threads", &on_threads}};
  struct design_case {
    const char* name;
    mask_design (*make)(std::mt19937&);
    std::vector<bool> (*verdicts)(const mask_design&);
    std::size_t cases;
  };
  const design_case designs[] = {
      {"small", make_small_design, by_definition, 1500},
      {"family-shaped", make_shaped_design, by_definition, 1500},
      {"one-name left sides", make_one_name_left_design, by_definition, 1000},
      {"wide", make_wide_design, by_passes, 200},
      {"chains of tests", make_cited_design, by_definition, 1000},
      {"rings", make_ring_design, by_definition, 500},
      {"hubs", make_hub_design, by_definition, 300},
      {"shared left sides", make_shared_left_design, by_definition, 300},
  };
  std::size_t citations = 0;
  std::size_t read_off = 0;
  std::size_t lost_designs = 0;
  for (const design_case& kind : designs) {
    std::mt19937 random(31415);
    for (std::size_t i = 0; i < kind.cases; ++i) {
      const mask_design design = kind.make(random);
      const std::vector<bool> preserved = kind.verdicts(design);
      for (const bool eager : {false, true}) {
        dependency_explainer alone(design.schemas, design.dependencies, eager);
        std::vector<dependency_answer> want;
        for (std::size_t r = 0; r < design.dependencies.size(); ++r) want.push_back(alone.explain(r));
        lost_designs += alone.preserving() ? 0U : 1U;
        for (const runner_case& run : runners) {
          const std::string where = std::string(kind.name) + ", " + run.name + (eager ? ", eager" : "") + ", case " +
                                    std::to_string(i) + ":\n" + design_text(design);
          dependency_explainer beside(design.schemas, design.dependencies, explainer_tasks{run.runner, 3}, eager);
          ASSERT_EQ(beside.preserving(), alone.preserving()) << where;
          for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
            const dependency_answer got = beside.explain(r);
            ASSERT_EQ(answer_difference(got, want[r]), "") << "record " << r << ", " << where;
            ASSERT_EQ(answer_fault(design, r, got, preserved), "") << "record " << r << ", " << where;
            for (const derivation_step& step : got.steps) citations += step.cites() ? 1U : 0U;
          }
          ASSERT_EQ(beside.read_off_closures(), alone.read_off_closures()) << where;
          read_off += beside.read_off_closures();
        }
      }
    }
  }
  EXPECT_GE(citations, 1000U) << "citations too rare";
  EXPECT_GE(read_off, 100U) << "derivations read off a kept closure too rare";
  EXPECT_GE(lost_designs, 100U) << "designs not preserving too rare";
}

// What is wrong with the textbook trace of record `r`, or "": it must be
// the reference's, closing by closing, each closing's result ∩ R and
// closure within R as the result stood before it, and end as the
// definition says.
std::string trace_fault(const mask_design& design, std::size_t r, const dependency_trace& trace) {
  const dependency_view record = design.dependencies[r];
  const name_mask left = mask_of(record.left);
  const name_mask right = mask_of(record.right);
  const reference::trace_result expected = reference::textbook_trace(design.schemas, design.dependencies, left, right);
  if (trace.closings.size() != expected.steps.size()) {
    return std::to_string(trace.closings.size()) + " closings, expected " + std::to_string(expected.steps.size());
  }
  if (trace.passes != expected.passes || trace.reached != expected.reached) return "passes or the end differ";
  name_mask result = left;
  for (std::size_t k = 0; k < trace.closings.size(); ++k) {
    const trace_closing& closing = trace.closings[k];
    const std::string where = "closing " + std::to_string(k) + ": ";
    if (closing.pass != expected.steps[k].pass || closing.schema != expected.steps[k].schema) {
      return where + "pass or schema differ";
    }
    const name_mask schema = mask_of(design.schemas[closing.schema]);
    if (mask_of(closing.held) != (result & schema) || has_repeats(closing.held)) return where + "result ∩ R differs";
    if (mask_of(closing.closed) != (reference::closure(design.dependencies, result & schema) & schema)) {
      return where + "the closure within R differs";
    }
    if (mask_of(closing.adds) != expected.steps[k].adds || has_repeats(closing.adds)) return where + "adds differ";
    result |= mask_of(closing.adds);
  }
  if (trace.reached != ((right & ~result) == 0)) return "reached does not match the final result";
  if (trace.reached != reference::preserved_records(design.schemas, design.dependencies)[r]) {
    return "the trace's end disagrees with the definition";
  }
  return "";
}

TEST(explanation_property, textbook_traces_replay_against_an_independent_trace) {
  std::mt19937 random(5150);
  std::size_t closings = 0;
  std::size_t second_passes = 0;
  for (std::size_t i = 0; i < 12000; ++i) {
    const mask_design design = i % 3 == 0   ? make_small_design(random)
                               : i % 3 == 1 ? make_shaped_design(random)
                                            : make_one_name_left_design(random);
    trace_maker traces(design.schemas, design.dependencies);
    for (std::size_t r = 0; r < design.dependencies.size(); ++r) {
      const dependency_trace trace = traces.trace(r);
      ASSERT_EQ(trace_fault(design, r, trace), "") << "case " << i << ", record " << r << ":\n" << design_text(design);
      closings += trace.closings.size();
      second_passes += trace.passes > 1 ? 1 : 0;
    }
  }
  EXPECT_GT(closings, 10000U);
  EXPECT_GT(second_passes, 1000U) << "traces of more than one pass too rare";
}

// The explainer asked out of order, and again, gives the same answers:
// nothing of one answer leaks into the next.
TEST(explanation_property, answers_do_not_depend_on_the_order_asked) {
  std::mt19937 random(77);
  for (std::size_t i = 0; i < 2000; ++i) {
    const mask_design design = i % 4 == 0 ? make_wide_design(random) : make_small_design(random);
    const std::vector<dependency_answer> in_order = explain_dependencies(design.schemas, design.dependencies);
    dependency_explainer explainer(design.schemas, design.dependencies);
    for (std::size_t r = design.dependencies.size(); r-- > 0;) {
      for (int again = 0; again < 2; ++again) {
        const dependency_answer answer = explainer.explain(r);
        ASSERT_EQ(answer.status, in_order[r].status) << "case " << i << ", record " << r;
        ASSERT_EQ(answer.schema, in_order[r].schema);
        ASSERT_EQ(answer.reached, in_order[r].reached);
        ASSERT_EQ(answer.missing, in_order[r].missing);
        ASSERT_EQ(answer.unheld, in_order[r].unheld);
        ASSERT_EQ(answer.steps.size(), in_order[r].steps.size());
        for (std::size_t k = 0; k < answer.steps.size(); ++k) {
          ASSERT_EQ(answer.steps[k].schema, in_order[r].steps[k].schema);
          ASSERT_EQ(answer.steps[k].adds, in_order[r].steps[k].adds);
          ASSERT_EQ(answer.steps[k].cited, in_order[r].steps[k].cited);
        }
      }
    }
  }
}

}  // namespace
}  // namespace fdp
