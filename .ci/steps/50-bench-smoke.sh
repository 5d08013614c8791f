#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Smoke test of the benchmarks, not a measurement: the generator, the
# micro-benchmarks and the whole-process script build and run at their
# smallest sizes, and every generated design gets its known verdict.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/bench-smoke
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target fdpreserve fdpreserve_generate fdpreserve_micro_bench
"$build/bench/fdpreserve_micro_bench" --benchmark_filter='/1024$' --benchmark_min_time=0.01
FDPRESERVE_BENCH_BUILD=$build bash bench/run.sh --smoke
