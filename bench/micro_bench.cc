// SPDX-License-Identifier: MIT
// Micro-benchmarks of the closure and of the preservation test on generated
// designs, across sizes; ->Complexity() prints the fitted order of growth.
// Also the keyed hash of names, which every interned name pays once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/closure.h"
#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "design_generator.h"
#include "input/design_reader.h"
#include "model/hash.h"

namespace fdp::bench {
namespace {

constexpr std::uint64_t seed = 1;

fdp::design design_of(family kind, benchmark::State& state) {
  return read_design(generate_design(kind, static_cast<std::size_t>(state.range(0)), seed)).result;
}

// The whole chain a0 -> a1 -> ... -> aN from a0: every dependency fires.
void closure_of_chain(benchmark::State& state) {
  const fdp::design design = design_of(family::chain, state);
  const name_id start = *design.names.find("a0");
  for (auto _ : state) {
    benchmark::DoNotOptimize(attribute_closure(design.dependencies, attribute_span(&start, 1)));
  }
  state.SetComplexityN(state.range(0));
}

// Closures of the left sides of a random design, one per iteration.
void closure_of_random_left_sides(benchmark::State& state) {
  const fdp::design design = design_of(family::random, state);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(attribute_closure(design.dependencies, design.dependencies[next].left));
    next = (next + 1) % design.dependencies.size();
  }
  state.SetComplexityN(state.range(0));
}

void preservation(benchmark::State& state, family kind) {
  const fdp::design design = design_of(kind, state);
  for (auto _ : state) {
    if (preserves_dependencies(design.schemas, design.dependencies) != expected_verdict(kind)) {
      state.SkipWithError("wrong verdict");
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

// Every record's answer with its reason: the explanation path, to be set
// beside the verdict alone on the same design.
void explanation(benchmark::State& state, family kind) {
  const fdp::design design = design_of(kind, state);
  for (auto _ : state) {
    const std::vector<dependency_answer> answers = explain_dependencies(design.schemas, design.dependencies);
    const bool lost = std::any_of(answers.begin(), answers.end(),
                                  [](const dependency_answer& a) { return a.status == dependency_status::lost; });
    if (lost == expected_verdict(kind)) {
      state.SkipWithError("wrong verdict");
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

// Names as generated designs and hand-written inputs have them: a letter or
// two and a number, 2 to 12 bytes ("a7", "zip", "a123456"), drawn with a
// seed so that every run hashes the same bytes.
std::vector<std::string> short_names(std::size_t count) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::size_t> length(2, 12);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> digit('0', '9');
  std::vector<std::string> names(count);
  for (std::string& name : names) {
    const std::size_t size = length(random);
    name += static_cast<char>(letter(random));
    if (size > 6) name += static_cast<char>(letter(random));
    while (name.size() < size) name += static_cast<char>(digit(random));
  }
  return names;
}

// The names of one length, `state.range(0)` bytes: where the short path
// ends and the long one begins.
std::vector<std::string> names_of_length(std::size_t count, std::size_t size) {
  std::vector<std::string> names = short_names(count);
  for (std::string& name : names) name.resize(size, 'x');
  return names;
}

// Hashes a batch of names per iteration; "per_name" is the time of one.
void hash_names(benchmark::State& state, const std::vector<std::string>& names) {
  const hash_key key{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(keyed_hash(name, key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(names.size()));
  state.counters["per_name"] = benchmark::Counter(
      static_cast<double>(names.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr std::size_t hashed_names = 4096;

void hash_short_names(benchmark::State& state) { hash_names(state, short_names(hashed_names)); }

void hash_names_of_length(benchmark::State& state) {
  hash_names(state, names_of_length(hashed_names, static_cast<std::size_t>(state.range(0))));
}

void register_all() {
  benchmark::RegisterBenchmark("keyed_hash/short_names", hash_short_names);
  benchmark::RegisterBenchmark("keyed_hash/length", hash_names_of_length)
      ->Arg(2)
      ->Arg(7)
      ->Arg(8)
      ->Arg(12)
      ->Arg(16)
      ->Arg(17)
      ->Arg(24)
      ->Arg(64);
  benchmark::RegisterBenchmark("attribute_closure/chain", closure_of_chain)
      ->RangeMultiplier(4)
      ->Range(1 << 10, 1 << 18)
      ->Complexity();
  benchmark::RegisterBenchmark("attribute_closure/random", closure_of_random_left_sides)
      ->RangeMultiplier(4)
      ->Range(1 << 10, 1 << 18)
      ->Complexity();
  for (const family kind :
       {family::embedded, family::chain, family::broken, family::wide, family::random, family::zigzag}) {
    const std::string name = "preserves_dependencies/" + std::string(family_name(kind));
    benchmark::RegisterBenchmark(name.c_str(), preservation, kind)
        ->RangeMultiplier(4)
        ->Range(1 << 10, kind == family::wide ? 1 << 18 : 1 << 17)
        ->Unit(benchmark::kMillisecond)
        ->Complexity();
    const std::string explained = "explain_dependencies/" + std::string(family_name(kind));
    benchmark::RegisterBenchmark(explained.c_str(), explanation, kind)
        ->RangeMultiplier(4)
        ->Range(1 << 10, kind == family::wide ? 1 << 18 : 1 << 17)
        ->Unit(benchmark::kMillisecond)
        ->Complexity();
  }
}

}  // namespace
}  // namespace fdp::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fdp::bench::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
