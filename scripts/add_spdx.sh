#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Gives every source file one SPDX-License-Identifier line at its top, in
# its own comment syntax, naming LICENSE's licence: C++ and JavaScript
# `// ...`, CMake and shell `# ...` (after the #! line), CSS `/* ... */`,
# HTML `<!-- ... -->` (after the DOCTYPE line). A file that has the line
# already is left as it is, so running it again changes nothing; run it
# after adding files or merging branches.
#
#   scripts/add_spdx.sh            adds the missing lines, naming each file changed
#   scripts/add_spdx.sh --check    changes nothing; lists the files whose line is
#                                  missing, misplaced or another licence's, exit 1 if any
#
# The files: those git tracks and those it would track (not ignored), so a
# file not yet added gets its line too.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case ${1:-} in
  --check) check=true ;;
  "") ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

# LICENSE's licence, as SPDX names it.
if grep -q '^Permission is hereby granted, free of charge, to any person obtaining a copy' LICENSE &&
  grep -q 'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND' LICENSE; then
  license=MIT
else
  echo "add_spdx.sh: LICENSE is not the MIT text: name its SPDX identifier here" >&2
  exit 2
fi
tag="SPDX-License-Identifier: $license"

# The line a file should carry, by its kind; nothing for a file that is not
# source (data, documents, JSON without comments).
spdx_line() {
  local file=$1 first
  case $file in
    *.cc | *.h | *.cpp | *.hpp | *.js | *.mjs) echo "// $tag" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) echo "# $tag" ;;
    *.css) echo "/* $tag */" ;;
    *.html) echo "<!-- $tag -->" ;;
    *)
      # A script without an extension, known by its #! line.
      IFS= read -r first <"$file" || true
      if [[ $first =~ ^#!.*(/|[[:space:]])(ba|da)?sh([[:space:]]|$) ]]; then
        echo "# $tag"
      fi
      ;;
  esac
}

# The line before which the SPDX line goes: 1, or 2 after a #! or DOCTYPE line.
spdx_position() {
  local first
  IFS= read -r first <"$1" || true
  if [[ $first == '#!'* || $first == '<!DOCTYPE'* || $first == '<!doctype'* ]]; then
    echo 2
  else
    echo 1
  fi
}

problems=()
changed=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  line=$(spdx_line "$file")
  [ -n "$line" ] || continue
  position=$(spdx_position "$file")
  at=$(sed -n "${position}p" "$file")
  [ "$at" = "$line" ] && continue
  # Taken into a variable, not piped into grep -q (SIGPIPE under pipefail).
  opening=$(head -n 5 "$file")
  if [[ $opening == *'SPDX-License-Identifier:'* ]]; then
    # Some line is there, but not this one at its place: a person's to settle.
    problems+=("$file: its SPDX line is not '$line' on line $position")
    continue
  fi
  if $check; then
    problems+=("$file: no '$line' on line $position")
    continue
  fi
  if [ "$position" = 1 ]; then
    sed -i "1i\\
$line" "$file"
  else
    sed -i "1a\\
$line" "$file"
  fi
  # An empty file gets no line from sed.
  [ -s "$file" ] || printf '%s\n' "$line" >"$file"
  changed+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard)

for file in "${changed[@]}"; do
  echo "add_spdx.sh: added to $file"
done
if [ "${#problems[@]}" -gt 0 ]; then
  printf 'add_spdx.sh: %s\n' "${problems[@]}" >&2
  exit 1
fi
if $check; then
  echo "add_spdx.sh: every source file opens with its $tag line"
fi
