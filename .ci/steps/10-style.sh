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
build=build/style
cmake --preset test -B "$build" >/dev/null
mapfile -t sources < <(git ls-files 'src/*.cc')
# One process a source, as many at once as there are cores; any finding fails.
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 --quiet -p "$build" --warnings-as-errors='*' >"$build/tidy.log" 2>&1 || {
  cat "$build/tidy.log"
  exit 1
}
# The fuzzers build only with clang, in a tree of their own: configured
# alone, for their compile commands.
fuzz_build=build/style-fuzz
cmake --preset fuzz -B "$fuzz_build" >/dev/null
mapfile -t fuzz_sources < <(git ls-files 'fuzz/*.cc')
printf '%s\0' "${fuzz_sources[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 --quiet -p "$fuzz_build" --warnings-as-errors='*' >"$fuzz_build/tidy.log" 2>&1 || {
  cat "$fuzz_build/tidy.log"
  exit 1
}
echo "10-style: formatted, and clang-tidy clean on ${#sources[@]} sources and ${#fuzz_sources[@]} fuzzers"
