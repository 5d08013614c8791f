// SPDX-License-Identifier: MIT
#include "design_generator.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace fdp::bench {

namespace {

// splitmix64: the same stream on every platform and standard library,
// unlike the distributions of <random>.
class random_stream {
 public:
  explicit random_stream(std::uint64_t seed) : state_(seed) {}

  // The state only steps by an odd constant, wrapping modulo 2^64, and the mixing works on a copy,
  // so a seed of 0 is as usable as any other.
  std::uint64_t next() {
    std::uint64_t x = (state_ += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31U);
  }
  // Uniform in 0..bound-1 (bound > 0); the bias is far below what matters here.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // Uniform in low..high.
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }

  template <typename T>
  void shuffle(std::vector<T>& items) {
    // Walks down from the last place and swaps each with a place at or before it. An empty or
    // one-item list draws nothing from the stream, so it leaves later draws unchanged.
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
  }

 private:
  // All that the stream remembers. The generators take the stream by reference, since a copy would
  // hand out the same numbers again.
  std::uint64_t state_;
};

using names = std::vector<std::uint32_t>;

// `count` distinct numbers drawn from first..first+range-1 (count <= range).
names draw_distinct(random_stream& random, std::size_t first, std::size_t range, std::size_t count) {
  names drawn;
  // A repeated draw is thrown away and tried again, so the number of draws taken from the stream
  // varies, and a count above range would never finish.
  while (drawn.size() < count) {
    const auto name = static_cast<std::uint32_t>(first + random.below(range));
    if (std::find(drawn.begin(), drawn.end(), name) == drawn.end()) drawn.push_back(name);
  }
  // The names stay in the order drawn. Callers cut the list in two for a left and a right side,
  // which are disjoint because no name occurs twice.
  return drawn;
}

// Names already in target keep their places and new ones go behind them in source order. Each
// search also sees the names just added, so duplicates within source are dropped too. The search
// is linear, which makes long lists quadratic.
void add_unique(names& target, const names& source) {
  for (const std::uint32_t name : source) {
    if (std::find(target.begin(), target.end(), name) == target.end()) target.push_back(name);
  }
}

// A design held as numbers: the same number in a schema and in a dependency is the same name, and
// the prefix appears only when text_of writes it out.
struct design {
  char prefix = 'a';
  std::vector<names> schemas;
  std::vector<std::pair<names, names>> dependencies;
};

void append_names(std::string& text, char prefix, const names& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ',';
    text += prefix;
    text += std::to_string(list[i]);
  }
}

// Writes one schema per line, an empty line, one dependency per line and a closing empty line.
// With prefix 'a', schema {0,1} and dependency 0 to 1 become "a0,a1", "", "a0->a1", "".
std::string text_of(const design& made) {
  std::string text;
  for (const names& schema : made.schemas) {
    append_names(text, made.prefix, schema);
    text += '\n';
  }
  text += '\n';
  for (const auto& [left, right] : made.dependencies) {
    append_names(text, made.prefix, left);
    text += "->";
    append_names(text, made.prefix, right);
    text += '\n';
  }
  text += '\n';
  return text;
}

// Each dependency gets a schema made of exactly its own names, so every one can be checked inside
// a single schema and the design preserves them all.
design embedded_design(std::size_t size, random_stream& random) {
  design made;
  // At least 8 names, so that drawing up to 5 distinct ones can finish however small size is.
  const std::size_t pool = std::max<std::size_t>(size, 8);
  for (std::size_t d = 0; d < size; ++d) {
    const names all = draw_distinct(random, 0, pool, random.between(2, 5));
    // The upper bound leaves at least one name for the right side: 5 names give a left side of 1
    // to 3, and 2 names give exactly 1.
    const std::size_t left_size = random.between(1, std::min<std::size_t>(3, all.size() - 1));
    names left(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size));
    names right(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end());
    names schema = all;
    random.shuffle(schema);
    made.schemas.push_back(std::move(schema));
    made.dependencies.emplace_back(std::move(left), std::move(right));
  }
  // Without this, schema d would stand at the same position as the dependency it embeds.
  random.shuffle(made.schemas);
  return made;
}

// A chain of two-name schemas, listed from the far end while the dependencies run forwards, and a
// last dependency from end to end. For size 4 the schemas are {3,4}, {2,3}, {1,2}, {0,1}, and 0->4
// has to be followed link by link. Broken, the schema {2,3} and 2->3 are absent, so 0->4 is lost.
design chain_design(std::size_t size, bool broken) {
  design made;
  // Unbroken, the value is size, which neither loop reaches, so nothing is skipped. The schema and
  // the dependency of a link must go together, hence one value for both loops.
  const std::size_t missing = broken ? size / 2 : size;  // the link left out, if any
  // Tests before it decrements, so the body sees size - 1 down to 0 and the unsigned counter ends
  // the loop without wrapping into it.
  for (std::size_t i = size; i-- > 0;) {
    if (i == missing) continue;
    made.schemas.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)});
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (i == missing) continue;
    made.dependencies.emplace_back(names{static_cast<std::uint32_t>(i)}, names{static_cast<std::uint32_t>(i + 1)});
  }
  made.dependencies.emplace_back(names{0}, names{static_cast<std::uint32_t>(size)});
  return made;
}

// Ten large schemas in a row, each overlapping the next in a few names. Size 1000 gives blocks of
// 100 names and 2 links, so schema 0 holds 0..101, schema 9 holds 900..999, and 200 dependencies
// are made.
design wide_design(std::size_t size, random_stream& random) {
  constexpr std::size_t schema_count = 10;
  design made;
  made.prefix = 'w';
  const std::size_t block = std::max<std::size_t>(size / schema_count, 16);
  const std::size_t links = std::max<std::size_t>(block / 100, 2);  // names shared with the next schema
  for (std::size_t s = 0; s < schema_count; ++s) {
    names schema;
    // The last schema has no successor to share names with, so it ends with its block.
    const std::size_t end = (s + 1) * block + (s + 1 < schema_count ? links : 0);
    for (std::size_t n = s * block; n < end; ++n) schema.push_back(static_cast<std::uint32_t>(n));
    made.schemas.push_back(std::move(schema));
  }
  const std::size_t dependency_count = std::max<std::size_t>(size / 5, 1);
  // Names of schema s: its own block, then the links into the next.
  const auto own = [&](std::size_t s, std::size_t count) { return draw_distinct(random, s * block, block, count); };
  while (made.dependencies.size() < dependency_count) {
    const std::size_t s = random.below(schema_count);
    // About one round in four tries to make a spanning triple. The last schema cannot start one,
    // and with fewer than three places left a triple would overshoot, so the loop ends at exactly
    // dependency_count.
    if (random.below(4) != 0 || s + 1 == schema_count || dependency_count - made.dependencies.size() < 3) {
      const names all = own(s, random.between(2, 8));
      const std::size_t left_size =
          random.between(std::max<std::size_t>(all.size(), 5) - 4, std::min<std::size_t>(4, all.size() - 1));
      // The bounds on left_size keep both sides between 1 and 4 names: 8 names split 4 and 4, 6
      // names give a left side of 2 to 4, and 2 names split 1 and 1.
      made.dependencies.emplace_back(names(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size)),
                                     names(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end()));
      continue;
    }
    // X -> Y,l within s; l -> W within s + 1; so X -> W holds and spans both.
    const names x_and_y = own(s, random.between(2, 7));
    const std::size_t x_size = random.between(1, std::min<std::size_t>(4, x_and_y.size() - 1));
    const names x(x_and_y.begin(), x_and_y.begin() + static_cast<std::ptrdiff_t>(x_size));
    names y_and_link(x_and_y.begin() + static_cast<std::ptrdiff_t>(x_size), x_and_y.end());
    // The first names of block s + 1 belong to schema s as well, so this name lies in both schemas
    // and can carry a derivation across.
    const auto link = static_cast<std::uint32_t>((s + 1) * block + random.below(links));
    y_and_link.push_back(link);
    // Drawn from behind the shared names, so W lies wholly outside schema s and X -> W fits in no
    // single schema. A block of at least 16 leaves enough names for the 4 that may be asked for.
    const names w = draw_distinct(random, (s + 1) * block + links, block - links, random.between(1, 4));
    made.dependencies.emplace_back(x, std::move(y_and_link));
    made.dependencies.emplace_back(names{link}, w);
    made.dependencies.emplace_back(x, w);
  }
  // Scatters the triples, so that X -> W need not follow the two dependencies it derives from.
  random.shuffle(made.dependencies);
  return made;
}

// The closure of `start` under `dependencies`, plainly.
names closure_of(const std::vector<std::pair<names, names>>& dependencies, const std::vector<names>& by_left,
                 std::size_t pool, const names& start) {
  // Names index this array and by_left directly, so each must be below pool, and by_left must
  // list, for each name, the positions in dependencies whose left side holds it. The dependencies
  // may therefore not be reordered between building by_left and calling this.
  std::vector<std::uint8_t> present(pool, 0);
  std::vector<std::size_t> missing(dependencies.size());
  // Counts the left names not yet reached. Each name is added once, so with distinct left names a
  // count hits zero once and its dependency is queued at most once.
  for (std::size_t d = 0; d < dependencies.size(); ++d) missing[d] = dependencies[d].first.size();
  names result;
  std::vector<std::size_t> ready;
  const auto add = [&](std::uint32_t name) {
    if (present[name] != 0) return;
    present[name] = 1;
    result.push_back(name);
    for (const std::uint32_t d : by_left[name]) {
      if (--missing[d] == 0) ready.push_back(d);
    }
  };
  // The start goes in first, so the result opens with it in its own order. Callers skip that many
  // entries to get the gained names, which needs a start without duplicates.
  for (const std::uint32_t name : start) add(name);
  while (!ready.empty()) {
    // Newest first. The order decides where names stand in the result, not which names are in it.
    const std::size_t d = ready.back();
    ready.pop_back();
    for (const std::uint32_t name : dependencies[d].second) add(name);
  }
  return result;
}

// About three quarters of the dependencies are embedded in schemas and the rest are derived from
// those through closure_of, so all are preserved. Size 100 gives 75 embedded ones and up to 25
// derived.
design random_design(std::size_t size, random_stream& random) {
  design made;
  made.prefix = 'r';
  const std::size_t pool = std::max<std::size_t>(size, 8);
  const std::size_t base_count = std::max<std::size_t>(size - size / 4, 1);
  std::vector<names> by_left(pool);
  std::vector<names> schemas;
  for (std::size_t d = 0; d < base_count; ++d) {
    const names all = draw_distinct(random, 0, pool, random.between(2, 5));
    const std::size_t left_size = random.between(1, std::min<std::size_t>(3, all.size() - 1));
    const names left(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size));
    for (const std::uint32_t name : left) by_left[name].push_back(static_cast<std::uint32_t>(d));
    made.dependencies.emplace_back(left, names(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end()));
    schemas.push_back(all);
  }
  // Two schemas merged into one still embed both dependencies.
  random.shuffle(schemas);
  // When a merge happens, the inner ++s consumes the neighbour, so each list ends up in exactly
  // one schema. The last one has no neighbour and may stand alone.
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    names schema = schemas[s];
    if (s + 1 < schemas.size() && random.below(2) == 0) add_unique(schema, schemas[++s]);
    made.schemas.push_back(std::move(schema));
  }
  // A copy in the original order: by_left refers to these positions, while made.dependencies grows
  // below and is shuffled at the end.
  const std::vector<std::pair<names, names>> base = made.dependencies;
  for (std::size_t d = base_count; d < size; ++d) {
    // X: a left side plus a name of another dependency, so every name of X
    // is in some schema.
    names x = base[random.below(base_count)].first;
    const auto& other = base[random.below(base_count)];
    add_unique(x, names{other.second[random.below(other.second.size())]});
    // Closed under the embedded dependencies only, so whatever is gained follows from them and the
    // new dependency cannot break preservation.
    const names reached = closure_of(base, by_left, pool, x);
    names gained(reached.begin() + static_cast<std::ptrdiff_t>(x.size()), reached.end());
    // The name added to X can be all that its left side determined, as with 3->5 and X = {3,5}.
    // Such a round adds nothing, so the design may have fewer than size dependencies.
    if (gained.empty()) continue;
    random.shuffle(gained);
    gained.resize(std::min<std::size_t>(gained.size(), random.between(1, 2)));
    made.dependencies.emplace_back(std::move(x), std::move(gained));
  }
  random.shuffle(made.dependencies);
  return made;
}

// Two schemas share the chain 0..size, and each has one name of its own, which the steps need in
// turn. For size 4, a is 5 and b is 6: {0,5}->1, {1,6}->2, {2,5}->3, {3,6}->4, and last
// {5,6,0}->4. Each step fits one schema, but the next needs the other.
design zigzag_design(std::size_t size) {
  design made;
  made.prefix = 'u';
  const auto a = static_cast<std::uint32_t>(size + 1);
  const auto b = static_cast<std::uint32_t>(size + 2);
  names shared;
  for (std::uint32_t i = 0; i <= size; ++i) shared.push_back(i);
  made.schemas.push_back(names{a});
  made.schemas.push_back(names{b});
  add_unique(made.schemas[0], shared);
  add_unique(made.schemas[1], shared);
  for (std::uint32_t i = 0; i < size; ++i) made.dependencies.emplace_back(names{i, i % 2 == 0 ? a : b}, names{i + 1});
  made.dependencies.emplace_back(names{a, b, 0}, names{static_cast<std::uint32_t>(size)});
  return made;
}

// Makes the narrowing explicit, which the braced lists need to compile. Names have to stay below
// 2^32 or they would wrap onto one another.
auto id(std::size_t n) { return static_cast<std::uint32_t>(n); }

// The "-not" tail: a schema (v, e), e->v, and last the lost test left->v.
void append_lost(design& made, std::size_t first_free, const names& left) {
  // Both numbers must be unused by the rest of the design. The only schema that holds v is {v, e},
  // where only e leads to it, so a left side that cannot reach e never gains v.
  const std::uint32_t v = id(first_free);
  const std::uint32_t e = id(first_free + 1);
  made.schemas.push_back(names{v, e});
  made.dependencies.emplace_back(names{e}, names{v});
  made.dependencies.emplace_back(left, names{v});
}

// Every name is tied to the hub 0 in both directions. For size 3 the tests are 1->3 and 2->3,
// which fit no schema and hold by going through 0.
design star_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 's';
  for (std::size_t i = 1; i <= size; ++i) {
    made.schemas.push_back(names{0, id(i)});
    made.dependencies.emplace_back(names{id(i)}, names{0});
    made.dependencies.emplace_back(names{0}, names{id(i)});
  }
  for (std::size_t i = 1; i < size; ++i) made.dependencies.emplace_back(names{id(i)}, names{id(size)});
  if (lost) append_lost(made, size + 1, names{1});
  return made;
}

// Many dependencies over few names, about size / 8 of them, so closures can grow long. Merged
// schemas embed the first size dependencies, and the tests follow from those.
design dense_design(std::size_t size, random_stream& random, bool lost) {
  design made;
  made.prefix = 'r';
  const std::size_t pool = std::max<std::size_t>(size / 8, 8);
  std::vector<names> by_left(pool);
  std::vector<names> schemas;
  for (std::size_t d = 0; d < size; ++d) {
    names all = draw_distinct(random, 0, pool, random.between(2, 4));
    // Keeps both sides to one or two names: 4 names split 2 and 2, 3 split either way, and 2 split
    // 1 and 1.
    const std::size_t left_size = all.size() == 4 ? 2 : random.between(1, all.size() - 1);
    const names left(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size));
    for (const std::uint32_t name : left) by_left[name].push_back(id(d));
    made.dependencies.emplace_back(left, names(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end()));
    schemas.push_back(std::move(all));
  }
  random.shuffle(schemas);
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    names schema = schemas[s];
    // Always merges neighbours, unlike random_design, so size schemas become half as many, rounded
    // up: 5 become 3.
    if (s + 1 < schemas.size()) add_unique(schema, schemas[++s]);
    made.schemas.push_back(std::move(schema));
  }
  // Must be taken before the shuffle further down, because by_left holds positions in this order.
  const std::vector<std::pair<names, names>> base = made.dependencies;
  // The left sides come from a pool of at most 256 starts, each closed
  // once, so that the generator stays linear in N.
  std::vector<std::pair<names, names>> starts;  // X and its closure
  while (starts.size() < std::min<std::size_t>(size / 2, 256)) {
    names x = names{id(random.below(pool))};
    if (random.below(2) == 0) add_unique(x, names{id(random.below(pool))});
    names reached = closure_of(base, by_left, pool, x);
    // Only starts that gain at least 4 names are kept, so that each has a late quarter to draw a
    // target from.
    if (reached.size() >= x.size() + 4) starts.emplace_back(std::move(x), std::move(reached));
  }
  std::vector<std::pair<names, names>> tests;
  while (tests.size() < size / 2) {
    const auto& [x, reached] = starts[random.below(starts.size())];
    // Among the last quarter of the names the closure reaches.
    const std::size_t late = reached.size() - 1 - random.below((reached.size() - x.size()) / 4 + 1);
    // With 20 names reached from an X of 2, late is 15 to 19. As at least 4 names are gained, it
    // never falls back into X itself.
    tests.emplace_back(x, names{reached[late]});
  }
  // Only the embedded dependencies are shuffled; the tests are appended afterwards and so stay
  // behind them.
  random.shuffle(made.dependencies);
  made.dependencies.insert(made.dependencies.end(), tests.begin(), tests.end());
  if (lost) append_lost(made, pool, made.dependencies.back().first);
  return made;
}

// A chain whose schemas carry an extra name b_i that no dependency uses, listed from the far end.
// Size 3 gives {2,3,6}, {1,2,5}, {0,1,4} and the tests 0->3 and 1->3.
design blocked_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'b';
  // a_i is i, b_i is size + 1 + i.
  for (std::size_t i = size; i-- > 0;) made.schemas.push_back(names{id(i), id(i + 1), id(size + 1 + i)});
  for (std::size_t i = 0; i < size; ++i) made.dependencies.emplace_back(names{id(i)}, names{id(i + 1)});
  // Stops at size - 2, since the link size - 1 -> size is already present. Writing j + 1 < size
  // avoids subtracting from an unsigned zero.
  for (std::size_t j = 0; j + 1 < size; ++j) made.dependencies.emplace_back(names{id(j)}, names{id(size)});
  if (lost) append_lost(made, 2 * size + 1, names{0});
  return made;
}

// Four schemas all hold the whole chain, but each step also needs the private name of one of them,
// in rotation. A derivation therefore has to move to the next schema after every step.
design turns_design(std::size_t size, bool every_test, bool lost) {
  constexpr std::size_t schema_count = 4;
  design made;
  made.prefix = 'c';
  // c_i is i, p_k is size + 1 + k.
  names privates;
  for (std::size_t k = 0; k < schema_count; ++k) privates.push_back(id(size + 1 + k));
  for (std::size_t k = 0; k < schema_count; ++k) {
    names schema{privates[k]};
    for (std::size_t i = 0; i <= size; ++i) schema.push_back(id(i));
    made.schemas.push_back(std::move(schema));
  }
  for (std::size_t i = 0; i < size; ++i) {
    made.dependencies.emplace_back(names{id(i), privates[i % schema_count]}, names{id(i + 1)});
  }
  // The body sees size - 2 down to 0 when every test is wanted, and 0 alone otherwise. For size 5
  // that is 3, 2, 1, 0, each with all four private names on the left.
  for (std::size_t j = every_test ? size - 1 : 1; j-- > 0;) {
    names left = privates;
    left.push_back(id(j));
    made.dependencies.emplace_back(std::move(left), names{id(size)});
  }
  names start = privates;
  start.push_back(0);
  if (lost) append_lost(made, size + 1 + schema_count, start);
  return made;
}

// Each step goes from i to i + 2, so even names lead only to even names. The lost variant needs no
// added schema: it asks 0 for an odd name.
design skip_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'k';
  for (std::size_t i = 0; i < size; ++i) {
    made.schemas.push_back(names{id(i), id(i + 1), id(i + 2)});
    made.dependencies.emplace_back(names{id(i)}, names{id(i + 2)});
  }
  // The last even and the last odd name, size or size + 1.
  const std::size_t even = (size + 1) / 2 * 2;
  const std::size_t odd = size / 2 * 2 + 1;
  // Size 5 has names 0..6, so even is 6 and odd is 5; size 4 has names 0..5, so they are 4 and 5.
  made.dependencies.emplace_back(names{0}, names{id(lost ? odd : even)});
  return made;
}

// A plain chain with its schemas in chain order and a test from each earlier name to the last one.
// All the tests share the tail of the chain.
design fanin_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'f';
  for (std::size_t i = 0; i < size; ++i) {
    made.schemas.push_back(names{id(i), id(i + 1)});
    made.dependencies.emplace_back(names{id(i)}, names{id(i + 1)});
  }
  for (std::size_t j = 0; j + 1 < size; ++j) made.dependencies.emplace_back(names{id(j)}, names{id(size)});
  if (lost) append_lost(made, size + 1, names{0});
  return made;
}

// The schemas are all the prefixes of 0..size, plus {size, t}. Their total length grows with the
// square of size: size 3 already writes 10 + 2 names. Since t occurs only beside the last name,
// every test j->t has to reach that name first.
design nested_design(std::size_t size, random_stream& random, bool lost) {
  design made;
  made.prefix = 'n';
  const std::uint32_t t = id(size + 1);
  names prefix;
  for (std::size_t k = 0; k <= size; ++k) {
    prefix.push_back(id(k));
    made.schemas.push_back(prefix);
  }
  made.schemas.push_back(names{id(size), t});
  random.shuffle(made.schemas);
  for (std::size_t i = 0; i < size; ++i) made.dependencies.emplace_back(names{id(i)}, names{id(i + 1)});
  made.dependencies.emplace_back(names{id(size)}, names{t});
  for (std::size_t j = 0; j < size; ++j) made.dependencies.emplace_back(names{id(j)}, names{t});
  if (lost) append_lost(made, size + 2, names{0});
  return made;
}

// Name i of the memory shapes: 4 characters of 62, so that a line of one
// or two names is 5 or 10 bytes.
void append_short_name(std::string& text, std::size_t i) {
  static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char name[4];
  // Fills from the last character, so 63 becomes "0011". Numbers from 62^4 on lose their higher
  // digits and repeat earlier names.
  for (std::size_t k = 4; k-- > 0; i /= digits.size()) name[k] = digits[i % digits.size()];
  // The array has no terminating zero, so the length must be passed.
  text.append(name, 4);
}

// The leading empty line leaves the first section empty, and the pairs form the second. Size 2
// gives "0000,0002" and "0001,0003"; names stay distinct while 2 * size is at most 62^4.
std::string pairs_text(std::size_t size) {
  std::string text = "\n";
  for (std::size_t i = 0; i < size; ++i) {
    append_short_name(text, i);
    text += ',';
    append_short_name(text, size + i);
    text += '\n';
  }
  return text + "\n";
}

// Writes the same list of one-name lines for both sections, each closed by an empty line.
std::string singles_text(std::size_t size) {
  std::string text;
  for (int section = 0; section < 2; ++section) {
    for (std::size_t i = 0; i < size; ++i) {
      append_short_name(text, i);
      text += '\n';
    }
    text += '\n';
  }
  return text;
}

// A closed ring whose neighbours determine each other, so any c_i yields all the others. Targets
// t_p hang on every eighth link, and a test is met by walking the ring to the schema that holds
// its target.
design ring_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'c';
  const std::size_t n = std::max<std::size_t>(size, 16);
  // c_i is i, d_i is n + i, e_i is 2n + i, t_p is 3n + p.
  const auto c = [n](std::size_t i) { return id(i % n); };
  for (std::size_t i = 0; i < n; ++i) {
    made.schemas.push_back(names{c(i), c(i + 1)});
    made.dependencies.emplace_back(names{c(i)}, names{c(i + 1)});
    made.dependencies.emplace_back(names{c(i + 1)}, names{c(i)});
  }
  for (std::size_t i = 0; i < n; ++i) {
    // More schemas over the same ring links. They offer d_i beside them, but only e_i determines
    // it, so a walk along the ring gains nothing here.
    made.schemas.push_back(names{c(i), c(i + 1), id(n + i)});
    made.schemas.push_back(names{id(2 * n + i), id(n + i)});
    made.dependencies.emplace_back(names{id(2 * n + i)}, names{id(n + i)});
  }
  constexpr std::size_t step = 8;
  constexpr std::size_t left_size = 32;
  for (std::size_t p = 0; p < n; p += step) made.schemas.push_back(names{c(p), c(p + 1), id(3 * n + p)});
  // A test from every other position, each asking for the target at or
  // before it; the targets' own records come after them, so that no test
  // finds a target's record a shortcut already.
  names first_left;
  for (std::size_t j = 0; j < n; j += 2) {
    names left;
    // The 32 consecutive names start half a ring away from the target, with c wrapping past the
    // end. When n is below 32 the run comes round and repeats names.
    for (std::size_t m = 0; m < left_size; ++m) left.push_back(c(j + n / 2 + m));
    if (first_left.empty()) first_left = left;
    // Rounds j down to a multiple of 8, where a target exists: j = 12 asks for t_8, as 12 / 8 * 8
    // is 8.
    made.dependencies.emplace_back(std::move(left), names{id(3 * n + j / step * step)});
  }
  // No schema holds this left side together with t_p. It is met because c_p gives c_{p+1}, and the
  // schema {c_p, c_{p+1}, t_p} then yields the target.
  for (std::size_t p = 0; p < n; p += step) made.dependencies.emplace_back(names{c(p), c(p + 2)}, names{id(3 * n + p)});
  if (lost) append_lost(made, 4 * n, first_left);
  return made;
}

// A chain of a-names that advances only in company with the hub h. Each step is an implied
// dependency, {h, a_i} -> a_{i+1}, which is never listed but follows through b_i.
design hub_chain_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'h';
  // h is 0, a_i is 1 + i (i = 0..size), b_i is size + 2 + i.
  const auto a = [](std::size_t i) { return id(1 + i); };
  const auto b = [size](std::size_t i) { return id(size + 2 + i); };
  for (std::size_t i = 0; i < size; ++i) {
    made.schemas.push_back(names{0, a(i), a(i + 1)});
    made.schemas.push_back(names{0, a(i + 1), b(i)});
    made.dependencies.emplace_back(names{0, b(i)}, names{a(i + 1)});
    made.dependencies.emplace_back(names{a(i + 1)}, names{b(i)});
    // Fits no schema, as a_i and b_i never meet. It holds because {h, a_i} gives a_{i+1} in the
    // first schema, and a_{i+1} gives b_i in the second.
    made.dependencies.emplace_back(names{0, a(i)}, names{b(i)});
  }
  for (std::size_t j = 0; j + 1 < size; ++j) made.dependencies.emplace_back(names{0, a(j)}, names{a(size)});
  if (lost) append_lost(made, 2 * size + 2, names{0, a(0)});
  return made;
}

// Here h and y_i share no schema, yet h->y_i is preserved: h gives x_i, and x_i->y_i, implied by
// x_i->h->y_i, fits the schema {x_i, y_i}.
design hub_pairs_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'p';
  // h is 0, x_i is i (i = 1..size), y_i is size + i.
  for (std::size_t i = 1; i <= size; ++i) {
    made.schemas.push_back(names{0, id(i)});
    made.schemas.push_back(names{id(i), id(size + i)});
    made.dependencies.emplace_back(names{id(i)}, names{0});
    made.dependencies.emplace_back(names{0}, names{id(i)});
    made.dependencies.emplace_back(names{0}, names{id(size + i)});
  }
  if (lost) append_lost(made, 2 * size + 1, names{0});
  return made;
}

// The pairs of hub_pairs_design with an extra left name w_i, which stands alone in its schema and
// so helps no derivation.
design hub_pairs_left_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'p';
  // h is 0, x_i is i (i = 1..size), y_i is size + i, w_i is 2 size + i.
  for (std::size_t i = 1; i <= size; ++i) {
    made.schemas.push_back(names{0, id(i)});
    made.schemas.push_back(names{id(i), id(size + i)});
    made.schemas.push_back(names{id(2 * size + i)});
  }
  // These come before the dependencies h->y_i that already imply them, so a reader in order meets
  // the longer left sides first.
  for (std::size_t i = 1; i <= size; ++i)
    made.dependencies.emplace_back(names{0, id(2 * size + i)}, names{id(size + i)});
  for (std::size_t i = 1; i <= size; ++i) {
    made.dependencies.emplace_back(names{id(i)}, names{0});
    made.dependencies.emplace_back(names{0}, names{id(i)});
    made.dependencies.emplace_back(names{0}, names{id(size + i)});
  }
  if (lost) append_lost(made, 3 * size + 1, names{0, id(2 * size + 1)});
  return made;
}

// A chain listed backwards, with an extra dependency from every hundredth name that jumps a
// quarter of the way. Size 1000 gives 0->250, 100->350 and so on, the jumps beyond the end being
// cut to 1000. The jumps follow from the chain.
design far_links_design(std::size_t size, bool lost) {
  design made;
  made.prefix = 'l';
  for (std::size_t i = size; i-- > 0;) made.schemas.push_back(names{id(i), id(i + 1)});
  for (std::size_t i = 0; i < size; ++i) {
    made.dependencies.emplace_back(names{id(i)}, names{id(i + 1)});
    if (i % 100 == 0) made.dependencies.emplace_back(names{id(i)}, names{id(std::min(size, i + size / 4))});
  }
  if (lost) append_lost(made, size + 1, names{0});
  return made;
}

// The old cap on the names a test gained outside closings before their
// schemas were queued.
constexpr std::size_t old_cap = 4096;

// Each test goes from t_j to s, out to all the spokes, and reaches u only through the last spoke.
// The spoke count does not depend on size, which sets just the number of tests.
design cap_design(std::size_t size, bool over, bool lost) {
  design made;
  made.prefix = 'q';
  // s is 0, u is 1, q_k is 1 + k (k = 1..spokes), t_j is spokes + 2 + j.
  // A test gains t_j, s, every q and u outside closings: spokes + 3 names.
  const std::size_t spokes = old_cap - 3 + (over ? 1 : 0);
  // There are 4093 spokes, or 4094 when over is set, so a test gains 4096 or 4097 names: exactly
  // old_cap or one more.
  for (std::size_t k = 1; k <= spokes; ++k) {
    made.schemas.push_back(names{0, id(1 + k)});
    made.dependencies.emplace_back(names{0}, names{id(1 + k)});
  }
  made.schemas.push_back(names{id(1 + spokes), 1});
  made.dependencies.emplace_back(names{id(1 + spokes)}, names{1});
  for (std::size_t j = 0; j < size; ++j) {
    made.schemas.push_back(names{id(spokes + 2 + j), 0});
    made.dependencies.emplace_back(names{id(spokes + 2 + j)}, names{0});
  }
  for (std::size_t j = 0; j < size; ++j) made.dependencies.emplace_back(names{id(spokes + 2 + j)}, names{1});
  if (lost) append_lost(made, spokes + 2 + size, names{id(spokes + 2)});
  return made;
}

// The dependency 0->b is lost although its names are nearly connected. From 0 the schema {0, c}
// yields c, but in {b, c, d} only c and d together give b, and nothing reached from 0 gives d. The
// chain from 0 adds names that do not help.
design chain_turn_design(std::size_t size) {
  design made;
  for (std::size_t i = 0; i < size; ++i) made.schemas.push_back({id(i), id(i + 1)});
  const std::uint32_t d = id(size + 1);
  const std::uint32_t c = id(size + 2);
  const std::uint32_t b = id(size + 3);
  made.schemas.push_back({0, d});
  made.schemas.push_back({0, c});
  made.schemas.push_back({b, c, d});
  for (std::size_t i = 0; i < size; ++i) made.dependencies.emplace_back(names{id(i)}, names{id(i + 1)});
  made.dependencies.emplace_back(names{0}, names{b});
  made.dependencies.emplace_back(names{b}, names{c});
  made.dependencies.emplace_back(names{c, d}, names{b});
  return made;
}

// The size must match the list. A smaller number does not compile, while a larger one leaves a
// blank entry that family_named would match to an empty name.
constexpr std::array<std::pair<family, std::string_view>, 38> family_names{{
    {family::embedded, "embedded"},
    {family::chain, "chain"},
    {family::broken, "broken"},
    {family::wide, "wide"},
    {family::random, "random"},
    {family::zigzag, "zigzag"},
    {family::star, "star"},
    {family::star_not, "star-not"},
    {family::dense, "dense"},
    {family::dense_not, "dense-not"},
    {family::blocked, "blocked"},
    {family::blocked_not, "blocked-not"},
    {family::turns, "turns"},
    {family::turns_not, "turns-not"},
    {family::turns_all, "turns-all"},
    {family::turns_all_not, "turns-all-not"},
    {family::skip, "skip"},
    {family::skip_not, "skip-not"},
    {family::fanin, "fanin"},
    {family::fanin_not, "fanin-not"},
    {family::nested, "nested"},
    {family::nested_not, "nested-not"},
    {family::ring, "ring"},
    {family::ring_not, "ring-not"},
    {family::hub_chain, "hub-chain"},
    {family::hub_chain_not, "hub-chain-not"},
    {family::hub_pairs, "hub-pairs"},
    {family::hub_pairs_not, "hub-pairs-not"},
    {family::hub_pairs_left, "hub-pairs-left"},
    {family::hub_pairs_left_not, "hub-pairs-left-not"},
    {family::far_links, "far-links"},
    {family::far_links_not, "far-links-not"},
    {family::cap, "cap"},
    {family::cap_not, "cap-not"},
    {family::cap_control, "cap-control"},
    {family::pairs_not, "pairs-not"},
    {family::singles, "singles"},
    {family::chain_turn, "chain-turn"},
}};

}  // namespace

// Wants the exact spelling, hyphens and case included, and returns nothing for an unlisted name.
std::optional<family> family_named(std::string_view name) {
  for (const auto& [kind, text] : family_names) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

// The text is a literal and outlives the call. A kind that is not in the table gives an empty
// view.
std::string_view family_name(family kind) {
  for (const auto& [listed, text] : family_names) {
    if (listed == kind) return text;
  }
  return {};
}

// A family is taken as preserving unless listed, so a new lossy one must be added here by hand.
// The "-not" ending is no guide: broken and chain_turn are listed too.
bool expected_verdict(family kind) {
  switch (kind) {
    case family::broken:
    case family::star_not:
    case family::dense_not:
    case family::blocked_not:
    case family::turns_not:
    case family::turns_all_not:
    case family::skip_not:
    case family::fanin_not:
    case family::nested_not:
    case family::pairs_not:
    case family::ring_not:
    case family::hub_chain_not:
    case family::hub_pairs_not:
    case family::hub_pairs_left_not:
    case family::far_links_not:
    case family::cap_not:
    case family::chain_turn:
      return false;
    default:
      return true;
  }
}

// The stream is made afresh from the seed, so the same arguments give the same text. Only
// embedded, wide, random, dense and nested draw from it; for the others the seed changes nothing.
std::string generate_design(family kind, std::size_t size, std::uint64_t seed) {
  random_stream random(seed);
  switch (kind) {
    case family::embedded:
      return text_of(embedded_design(size, random));
    case family::chain:
      return text_of(chain_design(size, false));
    case family::chain_turn:
      return text_of(chain_turn_design(size));
    case family::broken:
      return text_of(chain_design(size, true));
    case family::wide:
      return text_of(wide_design(size, random));
    case family::random:
      return text_of(random_design(size, random));
    case family::zigzag:
      return text_of(zigzag_design(size));
    case family::star:
    case family::star_not:
      return text_of(star_design(size, kind == family::star_not));
    case family::dense:
    case family::dense_not:
      return text_of(dense_design(size, random, kind == family::dense_not));
    case family::blocked:
    case family::blocked_not:
      return text_of(blocked_design(size, kind == family::blocked_not));
    case family::turns:
    case family::turns_not:
      return text_of(turns_design(size, false, kind == family::turns_not));
    case family::turns_all:
    case family::turns_all_not:
      return text_of(turns_design(size, true, kind == family::turns_all_not));
    case family::skip:
    case family::skip_not:
      return text_of(skip_design(size, kind == family::skip_not));
    case family::fanin:
    case family::fanin_not:
      return text_of(fanin_design(size, kind == family::fanin_not));
    case family::nested:
    case family::nested_not:
      return text_of(nested_design(size, random, kind == family::nested_not));
    case family::pairs_not:
      return pairs_text(size);
    case family::singles:
      return singles_text(size);
    case family::ring:
    case family::ring_not:
      return text_of(ring_design(size, kind == family::ring_not));
    case family::hub_chain:
    case family::hub_chain_not:
      return text_of(hub_chain_design(size, kind == family::hub_chain_not));
    case family::hub_pairs:
    case family::hub_pairs_not:
      return text_of(hub_pairs_design(size, kind == family::hub_pairs_not));
    case family::hub_pairs_left:
    case family::hub_pairs_left_not:
      return text_of(hub_pairs_left_design(size, kind == family::hub_pairs_left_not));
    case family::far_links:
    case family::far_links_not:
      return text_of(far_links_design(size, kind == family::far_links_not));
    case family::cap:
    case family::cap_not:
    case family::cap_control:
      // The cap and cap-not families go one name over old_cap, and cap-control stays exactly at
      // it.
      return text_of(cap_design(size, kind != family::cap_control, kind == family::cap_not));
  }
  // Reached only by a kind that no case handles. Without a default label, compilers can warn when
  // a new enumerator has no case.
  return {};
}

}  // namespace fdp::bench
