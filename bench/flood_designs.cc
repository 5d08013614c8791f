// SPDX-License-Identifier: MIT
#include "flood_designs.h"

#include <array>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fdp::bench {

namespace {

constexpr std::uint64_t finaliser(std::uint64_t x) {
  x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31U);
}

// splitmix64, as the other generator uses: the same stream everywhere.
class random_stream {
 public:
  explicit random_stream(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return finaliser(state_ += 0x9e3779b97f4a7c15ULL); }
  // 0 for an empty range, where there is nothing to choose.
  std::size_t below(std::size_t bound) {
    if (bound == 0) return 0;
    // The analyzer loses the test above across the call of next().
    return static_cast<std::size_t>(next() % bound);  // NOLINT(clang-analyzer-core.DivideZero)
  }

 private:
  std::uint64_t state_;
};

// The bits that a power-of-two table of 2^10 to 2^22 slots, indexed by the
// low bits of the hash, takes from above its lowest ten: equal there, all
// entries land in one window of 1,024 slots and linear probing walks a
// single run of them.
constexpr std::uint64_t shared_bits(std::uint64_t hash) { return (hash >> 10U) & 0xfffU; }

std::string random_name(random_stream& random) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(8, ' ');
  std::uint64_t bits = random.next();
  for (char& byte : name) {
    byte = alphabet[bits % alphabet.size()];
    bits /= alphabet.size();
  }
  return name;
}

std::string name_design(std::size_t size, bool flooding, random_stream& random) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  const std::hash<std::string_view> fixed_hash;
  while (names.size() < size) {
    std::string name = random_name(random);
    if (flooding && shared_bits(fixed_hash(name)) != 0) continue;
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  std::string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += names[i] + "," + names[i + 1] + "\n";
  text += "\n";
  for (std::size_t i = 0; i + 1 < size; i += 2) text += names[i] + "->" + names[i + 1] + "\n";
  text += "\n";
  return text;
}

// The set hash of the tool's earlier releases, for two distinct ids.
std::uint64_t unkeyed_pair_hash(std::uint64_t mixed_a, std::uint64_t mixed_b) {
  return finaliser(((mixed_a + mixed_b) ^ 2U) + 0x9e3779b97f4a7c15ULL);
}

std::string schema_design(std::size_t size, bool flooding, random_stream& random) {
  // At least twice as many flooding pairs as needed among the pairs of
  // names, one pair in 4,096 sharing the bits: for a small `size` more
  // names than schemas.
  std::size_t names = size;
  while (names * names < std::size_t{16384} * size) ++names;
  std::vector<std::uint64_t> mixed(names);
  for (std::size_t id = 0; id < names; ++id) mixed[id] = finaliser(id + 0x9e3779b97f4a7c15ULL);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::unordered_set<std::uint64_t> seen;
  while (pairs.size() < size) {
    std::size_t a = random.below(names);
    std::size_t b = random.below(names);
    if (a == b) continue;
    if (flooding && shared_bits(unkeyed_pair_hash(mixed[a], mixed[b])) != 0) continue;
    if (a > b) std::swap(a, b);
    if (seen.insert(a * names + b).second) pairs.emplace_back(a, b);
  }
  std::string text;
  const auto name = [&text](std::size_t id) {
    text += 'n';
    text += std::to_string(id);
  };
  // The first schema holds every name in id order: the ids are the numbers.
  for (std::size_t id = 0; id < names; ++id) {
    if (id > 0) text += ',';
    name(id);
  }
  text += "\n";
  for (const auto& [a, b] : pairs) {
    name(a);
    text += ',';
    name(b);
    text += '\n';
  }
  text += "\n";
  for (const auto& [a, b] : pairs) {
    name(a);
    text += "->";
    name(b);
    text += '\n';
  }
  text += "\n";
  return text;
}

constexpr std::array<std::pair<flood, std::string_view>, 4> flood_names{{
    {flood::name_flood, "name_flood"},
    {flood::name_control, "name_control"},
    {flood::schema_flood, "schema_flood"},
    {flood::schema_control, "schema_control"},
}};

}  // namespace

std::optional<flood> flood_named(std::string_view name) {
  for (const auto& [kind, text] : flood_names) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string generate_flood(flood kind, std::size_t size, std::uint64_t seed) {
  random_stream random(seed);
  switch (kind) {
    case flood::name_flood:
      return name_design(size, true, random);
    case flood::name_control:
      return name_design(size, false, random);
    case flood::schema_flood:
      return schema_design(size, true, random);
    case flood::schema_control:
      return schema_design(size, false, random);
  }
  return {};
}

}  // namespace fdp::bench
