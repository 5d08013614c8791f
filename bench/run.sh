#!/usr/bin/env bash
# Whole-process benchmark: builds the Release tool and the generator, runs
# fdpreserve on each family of generated designs over a ladder of sizes and
# prints, for each, the input size, the time, the peak memory and the ratio
# to the echo floor.
#
# The echo floor is fdpreserve on the same file with the empty line between
# the two sections removed: the same bytes are read and echoed and every
# line is parsed (as a schema), but no dependency is tested. The ratio of
# the two times, taken in the same run, cancels most of the machine's noise.
#
#   bench/run.sh            the full ladder (a few minutes)
#   bench/run.sh --smoke    the smallest sizes only, checking the verdicts
#
# FDPRESERVE_BENCH_BUILD names the build directory (default build/bench);
# FDPRESERVE_BENCH_REPEAT how often each run is repeated, the fastest
# counting (default 5; 1 with --smoke).
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
[ "${1:-}" = --smoke ] && smoke=1
build=${FDPRESERVE_BENCH_BUILD:-build/bench}
repeat=${FDPRESERVE_BENCH_REPEAT:-$([ "$smoke" = 1 ] && echo 1 || echo 5)}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target fdpreserve fdpreserve_generate fdpreserve-explain >/dev/null
tool=$build/fdpreserve
explain=$build/fdpreserve-explain
generate=$build/bench/fdpreserve_generate

if [ "$smoke" = 1 ]; then
  ladder=("embedded 1000" "chain 1000" "broken 1000" "wide 5000" "random 1000" "zigzag 1000")
else
  ladder=("embedded 25000" "embedded 100000" "embedded 400000"
          "chain 5000" "chain 20000" "chain 80000"
          "broken 5000" "broken 20000" "broken 80000"
          "wide 25000" "wide 100000" "wide 400000"
          "random 25000" "random 100000" "random 400000"
          "zigzag 5000" "zigzag 20000" "zigzag 80000")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

true_verdict=$(printf 'f\374gg\365s\351g\365rz\365')
false_verdict="nem $true_verdict"

# One run of the tool on $1, writing $2: sets us (wall clock, microseconds)
# and kib (peak resident set).
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time" "$tool" "$1" "$2"
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
}

# The tool on $1 and the floor on $2, taken in turns so that a change in
# the machine's load falls on both: sets tool_seconds and floor_seconds (the
# fastest of $repeat runs each) and tool_rss (KiB, the largest).
measure() {
  local i best_tool= best_floor=
  tool_rss=0
  for ((i = 0; i < repeat; i++)); do
    run_once "$1" "$work/out.txt"
    if [ -z "$best_tool" ] || [ "$us" -lt "$best_tool" ]; then best_tool=$us; fi
    if [ "$kib" -gt "$tool_rss" ]; then tool_rss=$kib; fi
    run_once "$2" "$work/floor.out"
    if [ -z "$best_floor" ] || [ "$us" -lt "$best_floor" ]; then best_floor=$us; fi
  done
  tool_seconds=$(awk -v us="$best_tool" 'BEGIN {printf "%.3f", us / 1e6}')
  floor_seconds=$(awk -v us="$best_floor" 'BEGIN {printf "%.3f", us / 1e6}')
}

# fdpreserve-explain on $1 (text output to /dev/null): sets explain_seconds
# (the fastest of $repeat runs), explain_rss (KiB, the largest) and
# explain_status (the exit status: 0 preserving, 1 not).
measure_explain() {
  local i start end best=
  explain_rss=0
  for ((i = 0; i < repeat; i++)); do
    start=$(date +%s%N)
    explain_status=0
    /usr/bin/time -v -o "$work/explain-time" "$explain" "$1" >/dev/null 2>&1 || explain_status=$?
    end=$(date +%s%N)
    us=$(( (end - start) / 1000 ))
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/explain-time")
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
    if [ "$kib" -gt "$explain_rss" ]; then explain_rss=$kib; fi
  done
  explain_seconds=$(awk -v us="$best" 'BEGIN {printf "%.3f", us / 1e6}')
}

failures=0
printf '%-9s %8s %11s %9s %9s %9s %7s %9s %7s %7s  %s\n' family size input_bytes seconds floor_s rss_MiB ratio \
  explain_s x_time x_rss verdict
for entry in "${ladder[@]}"; do
  read -r family size <<<"$entry"
  input=$work/$family-$size.txt
  "$generate" "$family" "$size" >"$input"
  # The floor: the first empty line removed, so that every line is a schema.
  sed '0,/^$/{/^$/d}' "$input" >"$work/floor.txt"
  bytes=$(stat -c %s "$input")

  measure "$input" "$work/floor.txt"
  measure_explain "$input"

  verdict=$(tail -n 1 "$work/out.txt")
  expected=$true_verdict
  [ "$family" = broken ] && expected=$false_verdict
  if [ "$verdict" = "$expected" ]; then
    shown=$([ "$family" = broken ] && echo "not preserving" || echo preserving)
  else
    shown="WRONG VERDICT"
    failures=$((failures + 1))
  fi
  if [ "$explain_status" != "$([ "$family" = broken ] && echo 1 || echo 0)" ]; then
    shown="$shown, EXPLAIN STATUS $explain_status"
    failures=$((failures + 1))
  fi
  if ! cmp -s <(head -c "$bytes" "$work/out.txt") "$input"; then
    shown="$shown, WRONG ECHO"
    failures=$((failures + 1))
  fi
  awk -v f="$family" -v n="$size" -v b="$bytes" -v t="$tool_seconds" -v e="$floor_seconds" -v r="$tool_rss" -v v="$shown" \
    -v x="$explain_seconds" -v xr="$explain_rss" \
    'BEGIN {printf "%-9s %8d %11d %9.3f %9.3f %9.1f %7.2f %9.3f %7.2f %7.2f  %s\n", f, n, b, t, e, r / 1024,
            (e > 0 ? t / e : 0), x, (t > 0 ? x / t : 0), (r > 0 ? xr / r : 0), v}'
  echo "$family $size $tool_seconds $explain_seconds $tool_rss $explain_rss" >>"$work/explain-results"
  # Kept for the growth figures below.
  echo "$family $size $tool_seconds $bytes $tool_rss $floor_seconds" >>"$work/results"
done

if [ "$smoke" = 0 ]; then
  echo
  echo "growth of the time between neighbouring sizes, as the exponent k of n^k:"
  awk '{ if ($1 == last) printf "  %-9s %6d -> %6d: n^%.2f\n", $1, size, $2, log($3 / time) / log($2 / size);
         last = $1; size = $2; time = $3 }' "$work/results"
  echo "peak RSS against 4 x input + 10 MiB:"
  awk '{ limit = 4 * $4 / 1024 + 10 * 1024;
         printf "  %-9s %6d: %8.1f MiB of %8.1f MiB%s\n", $1, $2, $5 / 1024, limit / 1024, ($5 > limit ? "  OVER" : "") }' \
    "$work/results"
  echo "targets:"
  awk 'function check(text, ok) { printf "  %-58s %s\n", text, (ok ? "met" : "MISSED"); missed += !ok }
       { ratio[$1, $2] = $3 / $6; time[$1, $2] = $3; if ($5 > 4 * $4 / 1024 + 10 * 1024) over++ }
       END {
         check(sprintf("embedded 100000: %.2f x the floor, at most 1.5", ratio["embedded", 100000]), ratio["embedded", 100000] <= 1.5)
         for (i = 0; i < 2; i++) {
           n = i == 0 ? 20000 : 80000
           check(sprintf("chain %d: %.2f x the floor, at most 5", n, ratio["chain", n]), ratio["chain", n] <= 5)
           check(sprintf("broken %d: %.2f x the floor, at most 5", n, ratio["broken", n]), ratio["broken", n] <= 5)
         }
         k = log(time["chain", 80000] / time["chain", 20000]) / log(4)
         check(sprintf("chain 20000 -> 80000: n^%.2f, at most n^1.3", k), k <= 1.3)
         check(sprintf("wide 100000: %.2f x the floor, at most 3", ratio["wide", 100000]), ratio["wide", 100000] <= 3)
         check(sprintf("peak RSS within 4 x input + 10 MiB: %d runs over", over), over == 0)
       }' "$work/results"
  # fdpreserve-explain: within 2 x fdpreserve's time and memory on every run.
  awk '{ if ($4 > 2 * $3) slow++; if ($6 > 2 * $5) big++; if ($4 / $3 > worst) { worst = $4 / $3; at = $1 " " $2 } }
       END { printf "  %-58s %s\n", sprintf("fdpreserve-explain time within 2 x (worst %.2f x, %s)", worst, at), (slow ? "MISSED" : "met")
             printf "  %-58s %s\n", "fdpreserve-explain memory within 2 x", (big ? "MISSED" : "met") }' "$work/explain-results"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures wrong results" >&2
  exit 1
fi
