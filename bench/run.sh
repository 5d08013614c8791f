#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
# The copy column is a buffered line copy of the file (bench/line_copy.cc:
# lines read and written through a 1 MiB buffer), what any tool that reads
# its input as lines and echoes it must spend; x_copy is the tool's time
# over it. The tool writes a regular file, as the copy does. The flood rows
# are inputs made to collide in a fixed hash (bench/flood_designs.h), each
# checked against its control of the same layout; they have no floor.
#
#   bench/run.sh                the full ladder (a few minutes)
#   bench/run.sh --smoke        the smallest sizes only, checking the verdicts
#   bench/run.sh --adversarial  only the families built against the test's
#                               shortcuts (star .. nested, ring .. cap, and
#                               their -not variants; see docs/performance.md)
#
# The table after the explanations' compares fdpreserve-explain's two
# writers on designs whose explanations dwarf their input (fanin and
# blocked, with plain, accented, ISO 8859-2 and escaped names), in MB/s of
# output: the whole command and the writers alone (bench/writer_time.cc).
#
# The last table times the chase of fdpreserve-explain --lossless alone
# (bench/chase_time.cc) on the six families and chain-turn at sizes 1,000 to 256,000, a
# factor 4 apart, with the growth from each size to the next; a run over 60
# seconds is shown as such and stops its family's ladder.
#
# fdpreserve reads a large input for a regular output file on every core
# (FDPRESERVE_THREADS sets the count; the header line says it): the one
# column (one_s, x_copy_1) is the same tool with FDPRESERVE_THREADS=1,
# which reads line by line as on a machine of one core.
#
# FDPRESERVE_BENCH_BUILD names the build directory (default build/bench);
# FDPRESERVE_BENCH_REPEAT how often each run is repeated, the fastest
# counting (default 5; 1 with --smoke). FDPRESERVE_BENCH_TOOL measures
# another fdpreserve binary instead of the one built here (an earlier
# commit's, for before and after figures); generator and copy are still
# built here.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
adversarial=0
[ "${1:-}" = --smoke ] && smoke=1
[ "${1:-}" = --adversarial ] && adversarial=1
build=${FDPRESERVE_BENCH_BUILD:-build/bench}
repeat=${FDPRESERVE_BENCH_REPEAT:-$([ "$smoke" = 1 ] && echo 1 || echo 5)}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target fdpreserve fdpreserve_generate fdpreserve_line_copy fdpreserve-explain \
  fdpreserve_chase_time fdpreserve_writer_time >/dev/null
tool=${FDPRESERVE_BENCH_TOOL:-$build/fdpreserve}
generate=$build/bench/fdpreserve_generate
line_copy=$build/bench/fdpreserve_line_copy

# The adversarial families: first the size of the issue's table (which must
# take under a second), then two sizes a factor 4 apart in input bytes
# (nested: twice N), from a tenth of a second upwards, for the growth.
adversarial_ladder=("star 2048" "star 65536" "star 262144"
                    "dense 8192" "dense 65536" "dense 262144"
                    "blocked 2048" "blocked 131072" "blocked 524288"
                    "turns-all 2048" "turns-all 65536" "turns-all 262144"
                    "skip 80000" "skip 160000" "skip 640000"
                    "fanin 32768" "fanin 131072" "fanin 524288"
                    "nested 1024" "nested 2048" "nested 4096"
                    "turns 2048"
                    "star-not 2048" "dense-not 8192" "blocked-not 2048" "turns-not 2048" "turns-all-not 2048"
                    "skip-not 80000" "fanin-not 32768" "nested-not 1024"
                    "ring 512" "ring 12288" "ring 49152"
                    "hub-chain 2048" "hub-chain 16384" "hub-chain 65536"
                    "hub-pairs 16384" "hub-pairs 36000" "hub-pairs 144000"
                    "hub-pairs-left 8192" "hub-pairs-left 12000" "hub-pairs-left 48000"
                    "far-links 80000" "far-links 60000" "far-links 240000"
                    "cap 16000" "cap 20000" "cap 80000" "cap-control 16000"
                    "ring-not 512" "hub-chain-not 2048" "hub-pairs-not 16384" "hub-pairs-left-not 8192"
                    "far-links-not 80000" "cap-not 16000")
floods=()
if [ "$smoke" = 1 ]; then
  ladder=("embedded 1000" "chain 1000" "broken 1000" "wide 5000" "random 1000" "zigzag 1000"
          "star 256" "dense 1024" "blocked 256" "turns-all 256" "skip 1000" "fanin 1000" "nested 64"
          "star-not 256" "dense-not 1024" "blocked-not 256" "turns-all-not 256" "skip-not 1000" "fanin-not 1000"
          "nested-not 64" "pairs-not 1000" "singles 1000" "ring 256" "hub-chain 256" "hub-pairs 1024" "far-links 1000" "cap 64" "cap-control 64"
          "ring-not 256" "hub-chain-not 256" "hub-pairs-not 1024" "far-links-not 1000" "cap-not 64"
          "hub-pairs-left 1024" "hub-pairs-left-not 1024")
  floods=("name_flood 1024" "name_control 1024" "schema_flood 1024" "schema_control 1024")
elif [ "$adversarial" = 1 ]; then
  ladder=("${adversarial_ladder[@]}")
else
  ladder=("embedded 25000" "embedded 100000" "embedded 400000"
          "chain 5000" "chain 20000" "chain 80000"
          "broken 5000" "broken 20000" "broken 80000"
          "wide 25000" "wide 100000" "wide 400000"
          "random 25000" "random 100000" "random 400000"
          "zigzag 5000" "zigzag 20000" "zigzag 80000")
  # The memory shapes, one row each: lines of 5 to 10 bytes, every name
  # new (pairs-not and singles, 20 MB each), and a chain of a million links.
  ladder+=("embedded 1000000" "pairs-not 2000000" "singles 2000000" "chain 1000000" "${adversarial_ladder[@]}")
  floods=("name_flood 32768" "name_control 32768" "schema_flood 65536" "schema_control 65536")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

true_verdict=$(printf 'f\374gg\365s\351g\365rz\365')
false_verdict="nem $true_verdict"

threads=${FDPRESERVE_THREADS:-$(nproc)}
echo "fdpreserve threads: $threads (one: FDPRESERVE_THREADS=1)"

# One run of the tool (or the program $3) on $1, writing $2, on $threads
# threads (or on ${4:-$threads}): sets us (wall clock, microseconds) and
# kib (peak resident set).
run_once() {
  local start end
  start=$(date +%s%N)
  FDPRESERVE_THREADS=${4:-$threads} /usr/bin/time -v -o "$work/time" "${3:-$tool}" "$1" "$2"
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
}

# The tool on $1, the floor on $2 (none when $2 is empty) and the copy on
# $1, taken in turns so that a change in the machine's load falls on all:
# sets tool_seconds, floor_seconds and copy_seconds (the fastest of $repeat
# runs each) and tool_rss (KiB, the largest).
measure() {
  local i best_tool= best_floor=0 best_copy= best_one=
  tool_rss=0
  for ((i = 0; i < repeat; i++)); do
    run_once "$1" "$work/out.txt"
    if [ -z "$best_tool" ] || [ "$us" -lt "$best_tool" ]; then best_tool=$us; fi
    if [ "$kib" -gt "$tool_rss" ]; then tool_rss=$kib; fi
    run_once "$1" "$work/one.txt" "$tool" 1
    if [ -z "$best_one" ] || [ "$us" -lt "$best_one" ]; then best_one=$us; fi
    if [ "$kib" -gt "$tool_rss" ]; then tool_rss=$kib; fi
    if [ -n "$2" ]; then
      run_once "$2" "$work/floor.out"
      if [ "$best_floor" = 0 ] || [ "$us" -lt "$best_floor" ]; then best_floor=$us; fi
    fi
    run_once "$1" "$work/copy.out" "$line_copy"
    if [ -z "$best_copy" ] || [ "$us" -lt "$best_copy" ]; then best_copy=$us; fi
  done
  tool_seconds=$(awk -v us="$best_tool" 'BEGIN {printf "%.3f", us / 1e6}')
  floor_seconds=$(awk -v us="$best_floor" 'BEGIN {printf "%.3f", us / 1e6}')
  copy_seconds=$(awk -v us="$best_copy" 'BEGIN {printf "%.4f", us / 1e6}')
  one_seconds=$(awk -v us="$best_one" 'BEGIN {printf "%.3f", us / 1e6}')
}

failures=0
printf '%-14s %8s %11s %9s %9s %9s %7s %8s %7s %8s %8s  %s\n' family size input_bytes seconds floor_s rss_MiB ratio copy_s x_copy \
  one_s x_copy_1 verdict
previous=
for entry in "${ladder[@]}" "${floods[@]}"; do
  # A size listed twice is measured once: the first is the table's size,
  # the second starts the growth pair.
  [ "$entry" = "$previous" ] && continue
  previous=$entry
  read -r family size <<<"$entry"
  input=$work/$family-$size.txt
  "$generate" "$family" "$size" >"$input"
  bytes=$(stat -c %s "$input")
  if [[ $family == *_flood || $family == *_control ]]; then
    measure "$input" ""
  else
    # The floor: the first empty line removed, so that every line is a schema.
    sed '0,/^$/{/^$/d}' "$input" >"$work/floor.txt"
    measure "$input" "$work/floor.txt"
  fi

  verdict=$(tail -n 1 "$work/out.txt")
  expected=$true_verdict
  lost=0
  case $family in broken | *-not) lost=1 ;; esac
  [ "$lost" = 1 ] && expected=$false_verdict
  if [ "$verdict" = "$expected" ]; then
    shown=$([ "$lost" = 1 ] && echo "not preserving" || echo preserving)
  else
    shown="WRONG VERDICT"
    failures=$((failures + 1))
  fi
  if ! cmp -s "$work/out.txt" "$work/one.txt"; then
    shown="$shown, ONE THREAD DIFFERS"
    failures=$((failures + 1))
  fi
  if ! cmp -s <(head -c "$bytes" "$work/out.txt") "$input"; then
    shown="$shown, WRONG ECHO"
    failures=$((failures + 1))
  fi
  awk -v f="$family" -v n="$size" -v b="$bytes" -v t="$tool_seconds" -v e="$floor_seconds" -v r="$tool_rss" -v v="$shown" \
    -v c="$copy_seconds" -v o="$one_seconds" \
    'BEGIN {printf "%-14s %8d %11d %9.3f %9.3f %9.1f %7.2f %8.4f %7.2f %8.3f %8.2f  %s\n", f, n, b, t, e, r / 1024, (e > 0 ? t / e : 0),
            c, (c > 0 ? t / c : 0), o, (c > 0 ? o / c : 0), v}'
  # Kept for the growth figures below.
  echo "$family $size $tool_seconds $bytes $tool_rss $floor_seconds $copy_seconds $one_seconds" >>"$work/results"
done

if [ "$smoke" = 0 ]; then
  echo
  echo "growth of the time between neighbouring sizes, as the exponent k of n^k, n the input bytes:"
  awk '{ if ($1 == last) printf "  %-13s %7d -> %7d: n^%.2f\n", $1, size, $2, log($3 / time) / log($4 / bytes);
         last = $1; size = $2; time = $3; bytes = $4 }' "$work/results"
  echo "peak RSS against 4 x input + 10 MiB:"
  awk '{ limit = 4 * $4 / 1024 + 10 * 1024;
         printf "  %-9s %6d: %8.1f MiB of %8.1f MiB%s\n", $1, $2, $5 / 1024, limit / 1024, ($5 > limit ? "  OVER" : "") }' \
    "$work/results"
  echo "targets:"
  awk -v adversarial="$adversarial" \
      'function check(text, ok) { printf "  %-58s %s\n", text, (ok ? "met" : "MISSED"); missed += !ok }
       { ratio[$1, $2] = ($6 > 0 ? $3 / $6 : 0); time[$1, $2] = $3; bytes[$1, $2] = $4; copy_ratio[$1, $2] = $3 / $7; one_ratio[$1, $2] = $8 / $7
         if ($5 > 4 * $4 / 1024 + 10 * 1024) over++
         count[$1]++; size[$1, count[$1]] = $2 }
       END {
         # The adversarial families: the first size under a second, the
         # last two a growth of at most n^1.3 in input bytes.
         split("star dense blocked turns-all skip fanin nested ring hub-chain hub-pairs hub-pairs-left far-links cap", families, " ")
         for (i = 1; i <= 13; i++) {
           f = families[i]
           if (count[f] == 0) continue
           n = size[f, 1]
           check(sprintf("%s %d: %.3f s, under 1", f, n, time[f, n]), time[f, n] < 1)
           a = size[f, count[f] - 1]; b = size[f, count[f]]
           k = log(time[f, b] / time[f, a]) / log(bytes[f, b] / bytes[f, a])
           check(sprintf("%s %d -> %d: n^%.2f from %.3f s, at most n^1.3", f, a, b, k, time[f, a]),
                 k <= 1.3 && time[f, a] >= 0.1)
           f = f "-not"
           if (count[f] > 0) check(sprintf("%s %d: %.3f s, under 1", f, size[f, 1], time[f, size[f, 1]]), time[f, size[f, 1]] < 1)
         }
         # The names gained outside closings once waited in a list of at
         # most 4,096 before their schemas were queued: cap reaches one more.
         if (time["cap-control", 16000] > 0)
           check(sprintf("cap 16000: %.2f x cap-control 16000, at most 1.2", time["cap", 16000] / time["cap-control", 16000]),
                 time["cap", 16000] <= 1.2 * time["cap-control", 16000])
         if (adversarial == 1) {
           check(sprintf("peak RSS within 4 x input + 10 MiB: %d runs over", over), over == 0)
           exit
         }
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
         split("embedded 1000000 chain 80000 broken 80000 wide 400000 zigzag 80000 random 400000", largest)
         for (i = 1; i <= 12; i += 2) {
           f = largest[i]; n = largest[i + 1]; most = f == "random" ? 10 : 5
           check(sprintf("%s %d: %.2f x the copy, at most %d", f, n, copy_ratio[f, n], most), copy_ratio[f, n] <= most)
           printf "  %-58s %s\n", sprintf("%s %d on one thread: %.2f x the copy", f, n, one_ratio[f, n]), "(measured)"
         }
         growth = (time["embedded", 1000000] / bytes["embedded", 1000000]) / (time["embedded", 100000] / bytes["embedded", 100000])
         check(sprintf("embedded 100000 -> 1000000: time per byte x %.2f, at most 1.15", growth), growth <= 1.15)
         check(sprintf("name_flood 32768: %.2f x its control, at most 2", time["name_flood", 32768] / time["name_control", 32768]),
               time["name_flood", 32768] <= 2 * time["name_control", 32768])
         check(sprintf("schema_flood 65536: %.2f x its control, at most 2", time["schema_flood", 65536] / time["schema_control", 65536]),
               time["schema_flood", 65536] <= 2 * time["schema_control", 65536])
       }' "$work/results"
fi

# fdpreserve-explain, text and JSON, against fdpreserve on the same inputs,
# the three taken in turns: the fastest of $repeat runs of each (one run
# when the first takes over 10 s), the largest peak RSS, each ratio to
# fdpreserve, the output's size over the input's, and the exit status
# against the known verdict. A run over 60 seconds is shown as such.
# pairs-not: the command settles the verdict at its first dependency and
# only echoes the rest, while the explanation reads every dependency.
explain=$build/fdpreserve-explain
# One run of fdpreserve-explain $2 on $1 into $work/explained: sets us, kib
# and status (124 when it ran out of time).
explain_once() {
  local start end
  start=$(date +%s%N)
  status=0
  /usr/bin/time -v -o "$work/time" timeout 60 "$explain" $2 "$1" >"$work/explained" 2>/dev/null || status=$?
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
}
echo
printf '%-14s %8s %8s %8s %6s %8s %6s %8s %8s %6s %8s %6s %6s %6s  %s\n' family size tool_s text_s x_time json_s x_time \
  tool_MiB text_MiB x_rss json_MiB x_rss out_x json_x status
for entry in "${ladder[@]}"; do
  read -r family size <<<"$entry"
  case $family in pairs-not) continue ;; esac
  input=$work/$family-$size.txt
  [ -f "$input" ] || "$generate" "$family" "$size" >"$input"
  bytes=$(stat -c %s "$input")
  best_tool= tool_rss=0
  best_text= text_rss=0 text_status=0 text_bytes=0
  best_json= json_rss=0 json_status=0 json_bytes=0
  for ((i = 0; i < repeat; i++)); do
    run_once "$input" "$work/out.txt"
    if [ -z "$best_tool" ] || [ "$us" -lt "$best_tool" ]; then best_tool=$us; fi
    if [ "$kib" -gt "$tool_rss" ]; then tool_rss=$kib; fi
    for format in text json; do
      explain_once "$input" "--format=$format"
      declare "${format}_status=$status"
      declare "${format}_bytes=$(stat -c %s "$work/explained")"
      best=best_$format rss=${format}_rss
      if [ -z "${!best}" ] || [ "$us" -lt "${!best}" ]; then declare "$best=$us"; fi
      if [ "$kib" -gt "${!rss}" ]; then declare "$rss=$kib"; fi
    done
    if [ "$best_text" -gt 10000000 ] || [ "$best_json" -gt 10000000 ]; then break; fi
  done
  expected_status=$([[ $family == broken || $family == *-not ]] && echo 1 || echo 0)
  shown=ok
  for format in text json; do
    status=${format}_status
    if [ "${!status}" = 124 ]; then
      shown="$shown, $format over 60 s"
    elif [ "${!status}" != "$expected_status" ]; then
      shown="WRONG $format EXIT STATUS ${!status}"
      failures=$((failures + 1))
    fi
  done
  awk -v f="$family" -v n="$size" -v t="$best_tool" -v x="$best_text" -v j="$best_json" -v r="$tool_rss" -v xr="$text_rss" \
    -v jr="$json_rss" -v b="$bytes" -v xb="$text_bytes" -v jb="$json_bytes" -v v="$shown" \
    'BEGIN {printf "%-14s %8d %8.3f %8.3f %6.2f %8.3f %6.2f %8.1f %8.1f %6.2f %8.1f %6.2f %6.2f %6.2f  %s\n", f, n, t / 1e6,
            x / 1e6, (t > 0 ? x / t : 0), j / 1e6, (t > 0 ? j / t : 0), r / 1024, xr / 1024, (r > 0 ? xr / r : 0),
            jr / 1024, (r > 0 ? jr / r : 0), xb / b, jb / b, v}'
  echo "$family $size $best_tool $best_text $best_json $tool_rss $text_rss $json_rss $bytes $text_bytes $json_bytes" \
    >>"$work/explain-results"
done
if [ "$smoke" = 0 ] && [ -f "$work/explain-results" ]; then
  # The targets at each family's largest size: the last row of each.
  awk '{ last[$1] = $0 } END {
         for (f in last) {
           split(last[f], v, " "); tool = v[3]; rss = v[6]
           for (k = 0; k < 2; k++) {
             t = v[4 + k]; m = v[7 + k]; format = k == 0 ? "text" : "json"
             if (t > 2 * tool) { slow++; slow_list = slow_list " " f "/" format }
             if (m > 2 * rss) { big++; big_list = big_list " " f "/" format }
             if (t / tool > worst) { worst = t / tool; at = f " " v[2] " " format }
           }
         }
         printf "  %-58s %s\n", sprintf("fdpreserve-explain time within 2 x at the largest sizes (worst %.2f x, %s)", worst, at),
           (slow ? "MISSED:" slow_list : "met")
         printf "  %-58s %s\n", "fdpreserve-explain peak memory within 2 x at the largest sizes", (big ? "MISSED:" big_list : "met") }' \
    "$work/explain-results"
  # Output linear in the input: chain, fanin and star, the output over the
  # input at the largest size against the smallest.
  awk '$1 == "chain" || $1 == "fanin" || $1 == "star" {
         if (!($1 in first)) first[$1] = $10 / $9; last[$1] = $10 / $9; lastj[$1] = $11 / $9; if (!($1 in firstj)) firstj[$1] = $11 / $9 }
       END { for (f in first) printf "  %-58s %s\n", sprintf("%s: output per input byte %.2f -> %.2f (JSON %.2f -> %.2f), at most 1.5 x", f,
               first[f], last[f], firstj[f], lastj[f]), (last[f] <= 1.5 * first[f] && lastj[f] <= 1.5 * firstj[f] ? "met" : "MISSED") }' \
    "$work/explain-results"
fi

# The two writers of fdpreserve-explain on designs whose explanations are
# far larger than their input, so that the writing is most of the work:
# the names as generated, with an accented letter (UTF-8), the same file in
# ISO 8859-2, and with a backslash and a quote that JSON escapes. First the
# whole command writing a regular file, in MB/s of its output (the fastest
# of $repeat runs, text and JSON in turns), then the writers alone
# (bench/writer_time.cc: the analysis they hold taken out), each row's
# JSON against its text.
echo
printf '%-14s %-8s %11s %11s %9s %9s %10s %10s %7s\n' family names text_bytes json_bytes text_MBs json_MBs \
  text_w_MBs json_w_MBs json_x
writer_sizes=("fanin 2048" "blocked 2048")
[ "$smoke" = 1 ] && writer_sizes=("fanin 256" "blocked 256")
for entry in "${writer_sizes[@]}"; do
  read -r family size <<<"$entry"
  "$generate" "$family" "$size" >"$work/writer-plain.txt"
  sed 's/[a-z][a-z0-9]*/&\xc3\xa1/g' "$work/writer-plain.txt" >"$work/writer-utf8.txt"
  iconv -f UTF-8 -t ISO-8859-2 "$work/writer-utf8.txt" >"$work/writer-latin2.txt"
  sed 's/[a-z][a-z0-9]*/&\\"/g' "$work/writer-plain.txt" >"$work/writer-escaped.txt"
  for names in plain utf8 latin2 escaped; do
    input=$work/writer-$names.txt
    best_text= best_json=
    for ((i = 0; i < repeat; i++)); do
      start=$(date +%s%N)
      "$explain" "$input" >"$work/writer.txt" 2>/dev/null || true
      end=$(date +%s%N)
      us=$(( (end - start) / 1000 ))
      if [ -z "$best_text" ] || [ "$us" -lt "$best_text" ]; then best_text=$us; fi
      start=$(date +%s%N)
      "$explain" --format=json "$input" >"$work/writer.json" 2>/dev/null || true
      end=$(date +%s%N)
      us=$(( (end - start) / 1000 ))
      if [ -z "$best_json" ] || [ "$us" -lt "$best_json" ]; then best_json=$us; fi
    done
    text_bytes=$(stat -c %s "$work/writer.txt")
    json_bytes=$(stat -c %s "$work/writer.json")
    alone=$("$build/bench/fdpreserve_writer_time" "$input" "$repeat")
    json_alone=$(sed 's/.*: json [0-9]* [0-9.]* s \([0-9.]*\) MB.*/\1/' <<<"$alone")
    text_alone=$(sed 's/.*, text [0-9]* [0-9.]* s \([0-9.]*\) MB.*/\1/' <<<"$alone")
    awk -v f="$family $size" -v k="$names" -v tb="$text_bytes" -v jb="$json_bytes" -v t="$best_text" -v j="$best_json" \
      -v ta="$text_alone" -v ja="$json_alone" \
      'BEGIN {printf "%-14s %-8s %11d %11d %9.1f %9.1f %10.1f %10.1f %7.2f\n", f, k, tb, jb, tb / t, jb / j, ta, ja,
              (ta > 0 ? ja / ta : 0)}'
    echo "$family $names $text_bytes $json_bytes $best_text $best_json $text_alone $json_alone" >>"$work/writer-results"
  done
done
if [ "$smoke" = 0 ]; then
  awk '{ if ($8 < $7) slower++; if ($4 / $6 < $3 / $5) whole_slower++ }
       END { printf "  %-58s %s\n", sprintf("JSON writer as fast as the text one, in MB/s: %d rows slower", slower), (slower ? "MISSED" : "met")
             printf "  %-58s %s\n", sprintf("whole command, JSON as fast as text, in MB/s: %d rows slower", whole_slower),
                    (whole_slower ? "MISSED" : "met") }' "$work/writer-results"
fi

# The chase alone, family by family: its answer, the fastest of $repeat
# runs, the steps of a lossless answer, and the growth n^k from the size
# before (time against input bytes).
if [ "$adversarial" = 0 ]; then
  echo
  printf '%-14s %8s %11s %9s %9s %7s\n' family size input_bytes chase_s answer steps
  chase_sizes=(1000 4000 16000 64000 256000)
  [ "$smoke" = 1 ] && chase_sizes=(1000)
  for family in embedded chain broken wide random zigzag chain-turn; do
    last_bytes= last_seconds=
    for size in "${chase_sizes[@]}"; do
      input=$work/chase-$family-$size.txt
      "$generate" "$family" "$size" >"$input"
      bytes=$(stat -c %s "$input")
      if ! result=$(timeout 60 "$build/bench/fdpreserve_chase_time" "$input" "$repeat"); then
        printf '%-14s %8d %11d %9s\n' "$family" "$size" "$bytes" "over 60 s"
        break
      fi
      read -r answer seconds steps <<<"$result"
      expected=$(case $family in chain | chain-turn) echo lossless ;; *) echo lossy ;; esac)
      [ "$answer" = "$expected" ] || { answer="WRONG:$answer"; failures=$((failures + 1)); }
      growth=
      if [ -n "$last_seconds" ]; then
        growth=$(awk -v a="$last_seconds" -v b="$seconds" -v x="$last_bytes" -v y="$bytes" \
          'BEGIN { if (a > 0) printf "n^%.2f", log(b / a) / log(y / x) }')
      fi
      printf '%-14s %8d %11d %9.4f %9s %7d  %s\n' "$family" "$size" "$bytes" "$seconds" "$answer" "$steps" "$growth"
      last_bytes=$bytes last_seconds=$seconds
    done
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures wrong results" >&2
  exit 1
fi
