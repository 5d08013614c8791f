#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Who may include whom. The pure core (model, input, analysis) includes
# nothing above it; the presentation layer (report) and the system layer
# (io) build on the core; the front ends (cli with src/fdpreserve.cc,
# explain, web) include the core, report, io and their own folder, never
# one another. Prints every include that breaks a rule; exit 1 if any does.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed_for() {
  case "$1" in
    src/model/*) echo "model" ;;
    src/input/*) echo "model input" ;;
    src/analysis/*) echo "model input analysis" ;;
    src/report/*) echo "model input analysis report" ;;
    src/io/*) echo "model input analysis report io" ;;
    src/cli/* | src/fdpreserve.cc) echo "model input analysis report io cli" ;;
    src/explain/*) echo "model input analysis report io explain" ;;
    web/*) echo "model input analysis report io ." ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  [ -n "$allowed" ] || continue
  while IFS=: read -r line header; do
    folder=${header%%/*}
    [ "$folder" = "$header" ] && folder=.
    case " $allowed " in
      *" $folder "*) ;;
      *)
        echo "$file:$line: includes \"$header\", which its layer may not"
        status=1
        ;;
    esac
  done < <(grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1:\2/' || true)
done < <(git ls-files 'src/*.cc' 'src/*.h' 'web/*.cc' 'web/*.h')
exit $status
