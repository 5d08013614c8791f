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
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
  }

 private:
  std::uint64_t state_;
};

using names = std::vector<std::uint32_t>;

// `count` distinct numbers drawn from first..first+range-1 (count <= range).
names draw_distinct(random_stream& random, std::size_t first, std::size_t range, std::size_t count) {
  names drawn;
  while (drawn.size() < count) {
    const auto name = static_cast<std::uint32_t>(first + random.below(range));
    if (std::find(drawn.begin(), drawn.end(), name) == drawn.end()) drawn.push_back(name);
  }
  return drawn;
}

void add_unique(names& target, const names& source) {
  for (const std::uint32_t name : source) {
    if (std::find(target.begin(), target.end(), name) == target.end()) target.push_back(name);
  }
}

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

design embedded_design(std::size_t size, random_stream& random) {
  design made;
  const std::size_t pool = std::max<std::size_t>(size, 8);
  for (std::size_t d = 0; d < size; ++d) {
    const names all = draw_distinct(random, 0, pool, random.between(2, 5));
    const std::size_t left_size = random.between(1, std::min<std::size_t>(3, all.size() - 1));
    names left(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size));
    names right(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end());
    names schema = all;
    random.shuffle(schema);
    made.schemas.push_back(std::move(schema));
    made.dependencies.emplace_back(std::move(left), std::move(right));
  }
  random.shuffle(made.schemas);
  return made;
}

design chain_design(std::size_t size, bool broken) {
  design made;
  const std::size_t missing = broken ? size / 2 : size;  // the link left out, if any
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

design wide_design(std::size_t size, random_stream& random) {
  constexpr std::size_t schema_count = 10;
  design made;
  made.prefix = 'w';
  const std::size_t block = std::max<std::size_t>(size / schema_count, 16);
  const std::size_t links = std::max<std::size_t>(block / 100, 2);  // names shared with the next schema
  for (std::size_t s = 0; s < schema_count; ++s) {
    names schema;
    const std::size_t end = (s + 1) * block + (s + 1 < schema_count ? links : 0);
    for (std::size_t n = s * block; n < end; ++n) schema.push_back(static_cast<std::uint32_t>(n));
    made.schemas.push_back(std::move(schema));
  }
  const std::size_t dependency_count = std::max<std::size_t>(size / 5, 1);
  // Names of schema s: its own block, then the links into the next.
  const auto own = [&](std::size_t s, std::size_t count) { return draw_distinct(random, s * block, block, count); };
  while (made.dependencies.size() < dependency_count) {
    const std::size_t s = random.below(schema_count);
    if (random.below(4) != 0 || s + 1 == schema_count || dependency_count - made.dependencies.size() < 3) {
      const names all = own(s, random.between(2, 8));
      const std::size_t left_size =
          random.between(std::max<std::size_t>(all.size(), 5) - 4, std::min<std::size_t>(4, all.size() - 1));
      made.dependencies.emplace_back(names(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(left_size)),
                                     names(all.begin() + static_cast<std::ptrdiff_t>(left_size), all.end()));
      continue;
    }
    // X -> Y,l within s; l -> W within s + 1; so X -> W holds and spans both.
    const names x_and_y = own(s, random.between(2, 7));
    const std::size_t x_size = random.between(1, std::min<std::size_t>(4, x_and_y.size() - 1));
    const names x(x_and_y.begin(), x_and_y.begin() + static_cast<std::ptrdiff_t>(x_size));
    names y_and_link(x_and_y.begin() + static_cast<std::ptrdiff_t>(x_size), x_and_y.end());
    const auto link = static_cast<std::uint32_t>((s + 1) * block + random.below(links));
    y_and_link.push_back(link);
    const names w = draw_distinct(random, (s + 1) * block + links, block - links, random.between(1, 4));
    made.dependencies.emplace_back(x, std::move(y_and_link));
    made.dependencies.emplace_back(names{link}, w);
    made.dependencies.emplace_back(x, w);
  }
  random.shuffle(made.dependencies);
  return made;
}

// The closure of `start` under `dependencies`, plainly.
names closure_of(const std::vector<std::pair<names, names>>& dependencies, const std::vector<names>& by_left,
                 std::size_t pool, const names& start) {
  std::vector<std::uint8_t> present(pool, 0);
  std::vector<std::size_t> missing(dependencies.size());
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
  for (const std::uint32_t name : start) add(name);
  while (!ready.empty()) {
    const std::size_t d = ready.back();
    ready.pop_back();
    for (const std::uint32_t name : dependencies[d].second) add(name);
  }
  return result;
}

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
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    names schema = schemas[s];
    if (s + 1 < schemas.size() && random.below(2) == 0) add_unique(schema, schemas[++s]);
    made.schemas.push_back(std::move(schema));
  }
  const std::vector<std::pair<names, names>> base = made.dependencies;
  for (std::size_t d = base_count; d < size; ++d) {
    // X: a left side plus a name of another dependency, so every name of X
    // is in some schema.
    names x = base[random.below(base_count)].first;
    const auto& other = base[random.below(base_count)];
    add_unique(x, names{other.second[random.below(other.second.size())]});
    const names reached = closure_of(base, by_left, pool, x);
    names gained(reached.begin() + static_cast<std::ptrdiff_t>(x.size()), reached.end());
    if (gained.empty()) continue;
    random.shuffle(gained);
    gained.resize(std::min<std::size_t>(gained.size(), random.between(1, 2)));
    made.dependencies.emplace_back(std::move(x), std::move(gained));
  }
  random.shuffle(made.dependencies);
  return made;
}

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

constexpr std::array<std::pair<family, std::string_view>, 6> family_names{{
    {family::embedded, "embedded"},
    {family::chain, "chain"},
    {family::broken, "broken"},
    {family::wide, "wide"},
    {family::random, "random"},
    {family::zigzag, "zigzag"},
}};

}  // namespace

std::optional<family> family_named(std::string_view name) {
  for (const auto& [kind, text] : family_names) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string_view family_name(family kind) {
  for (const auto& [listed, text] : family_names) {
    if (listed == kind) return text;
  }
  return {};
}

bool expected_verdict(family kind) { return kind != family::broken; }

std::string generate_design(family kind, std::size_t size, std::uint64_t seed) {
  random_stream random(seed);
  switch (kind) {
    case family::embedded:
      return text_of(embedded_design(size, random));
    case family::chain:
      return text_of(chain_design(size, false));
    case family::broken:
      return text_of(chain_design(size, true));
    case family::wide:
      return text_of(wide_design(size, random));
    case family::random:
      return text_of(random_design(size, random));
    case family::zigzag:
      return text_of(zigzag_design(size));
  }
  return {};
}

}  // namespace fdp::bench
