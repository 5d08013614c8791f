#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Licence lines: every source file opens with one SPDX-License-Identifier
# line naming LICENSE's licence (scripts/add_spdx.sh --check). First the
# script itself, on a scratch repository of one file of each kind: the
# lines it adds, in each syntax and place, and nothing more on a second run.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "05-spdx: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts" "$repo/src" "$repo/site"
cp LICENSE "$repo/"
cp scripts/add_spdx.sh "$repo/scripts/"
printf 'int main() {}\n' >"$repo/src/main.cc"
printf '#!/bin/sh\necho hi\n' >"$repo/run"
chmod +x "$repo/run"
printf '#!/usr/bin/env bash\necho hi\n' >"$repo/src/tool.sh"
printf 'project(x)\n' >"$repo/CMakeLists.txt"
printf '<!DOCTYPE html>\n<p>hi</p>\n' >"$repo/site/index.html"
printf 'p {}\n' >"$repo/site/style.css"
printf '// SPDX-License-Identifier: MIT\nexport {};\n' >"$repo/site/done.mjs"
printf 'A,B\n' >"$repo/design.txt"
printf '{}\n' >"$repo/data.json"
git -C "$repo" init -q
git -C "$repo" add LICENSE scripts src/main.cc run CMakeLists.txt site
# src/tool.sh, design.txt and data.json stay untracked: the first gets its
# line all the same.
(cd "$repo" && scripts/add_spdx.sh >/dev/null) || fail "add_spdx.sh failed on the scratch repository"
expect() {
  [ "$(cat "$repo/$1")" = "$(printf "$2")" ] || fail "add_spdx.sh made $1:
$(cat "$repo/$1")"
}
expect src/main.cc '// SPDX-License-Identifier: MIT\nint main() {}'
expect run '#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi'
expect src/tool.sh '#!/usr/bin/env bash\n# SPDX-License-Identifier: MIT\necho hi'
expect CMakeLists.txt '# SPDX-License-Identifier: MIT\nproject(x)'
expect site/index.html '<!DOCTYPE html>\n<!-- SPDX-License-Identifier: MIT -->\n<p>hi</p>'
expect site/style.css '/* SPDX-License-Identifier: MIT */\np {}'
expect site/done.mjs '// SPDX-License-Identifier: MIT\nexport {};'
expect design.txt 'A,B'
expect data.json '{}'
[ -x "$repo/run" ] || fail "add_spdx.sh dropped a script's execute bit"
tar -C "$repo" --exclude=.git -cf "$work/first.tar" .
(cd "$repo" && scripts/add_spdx.sh >"$work/second.log") || fail "add_spdx.sh failed on its second run"
tar -C "$repo" --exclude=.git -cf "$work/second.tar" .
cmp -s "$work/first.tar" "$work/second.tar" && [ ! -s "$work/second.log" ] ||
  fail "a second run of add_spdx.sh changed files: $(cat "$work/second.log")"
(cd "$repo" && scripts/add_spdx.sh --check >/dev/null) || fail "add_spdx.sh --check fails after add_spdx.sh"
printf '# SPDX-License-Identifier: GPL-2.0-only\nproject(y)\n' >"$repo/CMakeLists.txt"
! (cd "$repo" && scripts/add_spdx.sh --check >/dev/null 2>&1) || fail "add_spdx.sh --check passes another licence's line"

echo "--- the tree"
scripts/add_spdx.sh --check || fail "run scripts/add_spdx.sh"
