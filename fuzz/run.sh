#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one libFuzzer target (the fuzz preset: clang, ASan and UBSan) and
# runs it for a bounded time.
#
#   fuzz/run.sh TARGET SECONDS [LIBFUZZER_OPTIONS...]
#   fuzz/run.sh run_fuzzer 600 -jobs=4 -workers=4
#
# TARGET is parse_lines_fuzzer, run_fuzzer or explain_fuzzer. First every input in
# fuzz/regressions/TARGET/ is replayed (each a past finding); then the
# fuzzer runs on its corpus, which lives in BUILD/corpus/TARGET and grows
# from run to run, seeded by the fixtures in tests/data/ and examples/.
# A finding is written to BUILD/artifacts/TARGET/ and the script fails;
# with -jobs=N the jobs log to BUILD/logs/TARGET/fuzz-N.log.
# FDPRESERVE_FUZZ_BUILD names the build directory (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [LIBFUZZER_OPTIONS...]" >&2
  exit 1
fi
target=$1
seconds=$2
shift 2
build=${FDPRESERVE_FUZZ_BUILD:-build/fuzz}
root=$(pwd)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "$target" >/dev/null
build=$(cd "$build" && pwd)
binary=$build/fuzz/$target

regressions=$root/fuzz/regressions/$target
if compgen -G "$regressions/*" >/dev/null; then
  echo "replaying $(ls "$regressions" | wc -l) regression inputs of $target"
  "$binary" "$regressions"/* 2>"$build/$target-regressions.log" || {
    cat "$build/$target-regressions.log" >&2
    exit 1
  }
fi

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
seeds=()
for dir in "$root/tests/data" "$root/examples" "$regressions"; do
  compgen -G "$dir/*" >/dev/null && seeds+=("$dir")
done

# The whole run reads through a 64 KiB buffer: inputs must be able to grow
# past it for the refill and the long-line paths to be reached, and two
# seeds start there, since the fuzzer's own inputs grow only slowly: one
# line longer than the buffer, and a line that straddles its end.
max_len=4096
if [ "$target" = run_fuzzer ]; then
  max_len=200000
  generated=$build/seeds/$target
  mkdir -p "$generated"
  {
    head -c 70000 /dev/zero | tr '\0' N
    printf ',A\nA,B\n\nB->A\n\n'
  } >"$generated/long_line"
  {
    head -c 65530 /dev/zero | tr '\0' M
    printf '\nA,B,C,D\r\n\nA->B\r\n\n'
  } >"$generated/straddling_line"
  seeds+=("$generated")
fi

# -jobs=N leaves its fuzz-N.log files in the working directory.
mkdir -p "$build/logs/$target"
cd "$build/logs/$target"
"$binary" -max_total_time="$seconds" -timeout=20 -max_len="$max_len" -dict="$root/fuzz/input.dict" \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$corpus" "${seeds[@]}"
