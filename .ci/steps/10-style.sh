#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Style: every C++ file as clang-format lays it out, and clang-tidy's checks
# (.clang-tidy) clean on the sources. Both are Debian's version 14, named
# by version so that a newer default cannot change the verdict.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- clang-format"
mapfile -t files < <(git ls-files '*.cc' '*.h')
clang-format-14 --dry-run -Werror "${files[@]}"

echo "--- include rules"
scripts/check_includes.sh

echo "--- clang-tidy"
# clang-tidy on FILES with the compile commands of BUILD, one process a
# file, as many at once as there are cores; any finding fails.
tidy() {
  local build=$1
  shift
  printf '%s\0' "$@" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 --quiet -p "$build" --warnings-as-errors='*' >"$build/tidy.log" 2>&1 || {
    cat "$build/tidy.log"
    exit 1
  }
}
cmake --preset test -B build/style >/dev/null
# The page's check is built natively for its test, so it is read here too;
# the page's other sources build only with emscripten.
mapfile -t sources < <(git ls-files 'src/*.cc' 'web/page_check.cc')
tidy build/style "${sources[@]}"
# The fuzzers build only with clang, in a tree of their own: configured
# alone, for their compile commands.
cmake --preset fuzz -B build/style-fuzz >/dev/null
mapfile -t fuzz_sources < <(git ls-files 'fuzz/*.cc')
tidy build/style-fuzz "${fuzz_sources[@]}"
cmake --preset bench -B build/style-bench >/dev/null
mapfile -t bench_sources < <(git ls-files 'bench/*.cc')
tidy build/style-bench "${bench_sources[@]}"
echo "10-style: formatted, and clang-tidy clean on ${#sources[@]} sources, ${#fuzz_sources[@]} fuzzers and ${#bench_sources[@]} benchmarks"
