#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each fuzz target for half a minute, after replaying its past findings;
# the whole log is shown only when the target fails. Longer runs: see
# docs/development.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for target in parse_lines_fuzzer run_fuzzer explain_fuzzer; do
  echo "--- $target"
  if ! bash fuzz/run.sh "$target" 30 >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  grep -E '^(replaying|Done|stat::)' "$log" || true
done
