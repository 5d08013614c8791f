#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Release tool on big generated inputs and checks, for each, that
# the output is the input followed by the expected verdict line (cmp) and
# that the peak memory stays within 4 times the input size plus 10 MB.
#
#   scripts/large_files.sh
#
# The inputs:
#   long_lines  200 MB: a schema that is one 50 MB name, a 50 MB schema
#               line of two names repeated, a 50 MB dependency line, and
#               25 million lines of 1 byte;
#   many_lines  5 million short lines: 2.5 million schemas and 2.5 million
#               dependencies over 2,009 names, so about a million distinct
#               schemas and records;
#   new_names   the same shape with every name new (5 million names in the
#               schemas, the dependencies reusing them): the dear case,
#               since memory follows the distinct names;
#   wide_line   one schema line of 6 million new names (52 MB): the names'
#               repeats are found within the line, at a few bytes a name;
#   pairs       no schema and 6 million dependencies A,B of two new 4-byte
#               names each (60 MB, lines of 10 bytes): not preserving, lost
#               at the first dependency, after which the rest is only echoed;
#   singles     6 million one-name schemas and the 6 million dependencies of
#               the same names alone (60 MB, lines of 5 bytes): every line a
#               new schema or record, the dearest lines per byte;
#   chain       1.8 million schemas a_i,a_i+1, the dependencies a_i->a_i+1
#               and a0->aN (62 MB): one closure through the whole chain.
# The files are written under $TMPDIR (default /tmp) and removed at the end;
# they take about 500 MB there while the script runs (one at a time). Needs GNU time
# (/usr/bin/time). FDPRESERVE_LARGE_BUILD names the build directory
# (default build/large-files).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FDPRESERVE_LARGE_BUILD:-build/large-files}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target fdpreserve >/dev/null
tool=$build/fdpreserve

work=$(mktemp -d "${TMPDIR:-/tmp}/fdpreserve-large-XXXXXX")
trap 'rm -rf "$work"' EXIT

mb=$((1024 * 1024))
preserving=$(printf 'f\374gg\365s\351g\365rz\365')

# The generators cut endless streams short, which kills the writers with
# SIGPIPE: their subshells do not fail on that.

# $1 bytes of the pattern $2 (repeated, line feeds turned into commas),
# then a line feed.
repeated_line() (
  set +o pipefail
  yes "$2" | tr '\n' ',' | head -c "$1"
  echo
)

make_long_lines() (
  set +o pipefail
  head -c $((50 * mb)) /dev/zero | tr '\0' N
  echo
  repeated_line $((50 * mb)) 'A,B'
  yes X | head -n $((12 * mb + mb / 2))
  echo
  repeated_line $((50 * mb - 3)) 'B,A'
  echo '->A'
  yes A | head -n $((12 * mb + mb / 2))
  echo
)

make_many_lines() {
  awk 'BEGIN {
    for (i = 0; i < 2500000; i++) printf "a%d,b%d\n", i % 1000, i % 1009
    print ""
    for (i = 0; i < 2500000; i++) printf "a%d->b%d\n", i % 1000, i % 1009
    print ""
  }'
}

make_new_names() {
  awk 'BEGIN {
    for (i = 0; i < 2500000; i++) printf "a%d,b%d\n", i, i
    print ""
    for (i = 0; i < 2500000; i++) printf "a%d->b%d\n", i, i
    print ""
  }'
}

make_wide_line() {
  awk 'BEGIN {
    for (i = 0; i < 6000000; i++) printf "%s", (i ? "," : "") "n" i
    print ""
    print ""
    print "n0->n5999999"
    print ""
  }'
}

# Name i as 4 characters of 62: lines of one or two names are 5 or 10 bytes.
short_names='function name(i,  s, k) {
  s = ""
  for (k = 0; k < 4; k++) { s = substr("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", i % 62 + 1, 1) s; i = int(i / 62) }
  return s
}'

make_pairs() {
  awk "$short_names"' BEGIN { n = 6000000; print ""; for (i = 0; i < n; i++) print name(i) "," name(n + i); print "" }'
}

make_singles() {
  awk "$short_names"' BEGIN {
    n = 6000000
    for (s = 0; s < 2; s++) { for (i = 0; i < n; i++) print name(i); print "" }
  }'
}

make_chain() {
  awk 'BEGIN {
    n = 1800000
    for (i = 0; i < n; i++) printf "a%d,a%d\n", i, i + 1
    print ""
    for (i = 0; i < n; i++) printf "a%d->a%d\n", i, i + 1
    printf "a0->a%d\n\n", n
  }'
}

failed=0
printf '%-12s %10s %10s %12s %12s  %s\n' input lines MB "peak MB" "limit MB" result
for name in long_lines many_lines new_names wide_line pairs singles chain; do
  input=$work/$name.in
  output=$work/$name.out
  "make_$name" >"$input"
  size=$(stat -c %s "$input")
  lines=$(wc -l <"$input")
  /usr/bin/time -v -o "$work/time" "$tool" "$input" "$output"
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  limit_kb=$(((4 * size + 10 * mb) / 1024))
  result=ok
  verdict=$preserving
  [ "$name" = pairs ] && verdict="nem $preserving"
  { cat "$input"; echo "$verdict"; } | cmp -s - "$output" || result="output differs"
  if [ "$peak_kb" -gt "$limit_kb" ]; then
    [ "$result" = ok ] && result="over the memory limit" || result="$result, over the memory limit"
  fi
  [ "$result" = ok ] || failed=1
  awk -v n="$name" -v l="$lines" -v s="$size" -v p="$peak_kb" -v m="$limit_kb" -v r="$result" \
    'BEGIN { printf "%-12s %10d %10.1f %12.1f %12.1f  %s\n", n, l, s / 1048576, p / 1024, m / 1024, r }'
  rm -f "$input" "$output"
done
exit "$failed"
