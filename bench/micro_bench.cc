// Micro-benchmarks of the closure and of the preservation test on generated
// designs, across sizes; ->Complexity() prints the fitted order of growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/closure.h"
#include "analysis/explanation.h"
#include "analysis/preservation.h"
#include "design_generator.h"
#include "input/design_reader.h"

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
  const parsed_design design = design_of(kind, state);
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

void register_all() {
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
