#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README as a newcomer meets it: every command of its ```sh blocks, in
# the order written, in one shell, in a fresh copy of the tracked files,
# with a HOME of its own and no terminal (standard input /dev/null, so a
# command that asks stops the run). Only the apt-get line is left out (CI
# has installed the packages). Where the machine has no sudo and this runs
# as root, sudo is the command itself, as the README's "or as root, without
# sudo" says. The server of the page (python3 -m http.server) runs until
# stopped: it is started in the background, asked for the page, and
# stopped. Each ```text block that shows a "$ " command is run too, and its
# output must be the lines shown.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "90-readme: $*" >&2
  exit 1
}

work=$(mktemp -d)
installed_before=$(dpkg-query -W -f='${Status}' fdpreserve 2>/dev/null || true)
cleanup() {
  # The README's dpkg -i installs the package: purged again, unless it was
  # there before.
  if [[ $installed_before != *'install ok installed'* ]] &&
    [[ $(dpkg-query -W -f='${Status}' fdpreserve 2>/dev/null || true) == *'install ok installed'* ]]; then
    dpkg --purge fdpreserve >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The commands, one a line, as the README gives them; then the transcripts.
awk '
  /^```sh$/ { in_sh = 1; next }
  /^```/ { in_sh = 0; next }
  in_sh && !/^[[:space:]]*$/ { print }
' README.md >"$work/commands"
[ -s "$work/commands" ] || fail "no \`\`\`sh block in README.md"
grep -q 'apt-get' "$work/commands" || fail "the README has no apt-get line to leave out: check this script"

# A fresh copy of the tracked files, with the modes a checkout gives them.
clone=$work/fdpreserve
mkdir -p "$clone" "$work/home"
git ls-files -z | tar --null -T - -cf - | tar -x -C "$clone" -f -

{
  echo 'set -e'
  echo 'cd "$CLONE"'
  if ! command -v sudo >/dev/null && [ "$(id -u)" = 0 ]; then
    echo 'sudo() { "$@"; }'
  fi
  # The page's server: started, asked for the page, which must be the
  # site's index.html, and stopped.
  cat <<'EOF'
serve_page() {
  "$@" >"$WORK/server.log" 2>&1 &
  local server=$! tries=0
  until python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen("http://127.0.0.1:8000/").read())' \
    >"$WORK/index.html" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
      cat "$WORK/server.log" >&2
      kill "$server" 2>/dev/null || true
      echo "the page's server did not answer" >&2
      return 1
    fi
    sleep 0.1
  done
  kill "$server"
  wait "$server" 2>/dev/null || true
  cmp "$WORK/index.html" build/wasm/site/index.html
}
EOF
  while IFS= read -r line; do
    if [[ $line == *apt-get* ]]; then
      printf 'echo %q\n' "(left out) $line"
      continue
    fi
    printf 'echo %q\n' "\$ $line"
    if [[ $line == python3\ -m\ http.server* ]]; then
      command=${line%%#*}
      echo "serve_page $command"
    else
      printf '%s\n' "$line"
    fi
  done <"$work/commands"
} >"$work/readme.sh"

echo "--- the README's commands, in $clone, HOME=$work/home"
# A newcomer's environment: no CI settings but the job counts.
env -u FDPRESERVE_WERROR -u FDPRESERVE_REQUIRE_BROWSER HOME="$work/home" CLONE="$clone" WORK="$work" \
  bash "$work/readme.sh" </dev/null || fail "a command of the README failed (the last one shown above)"

echo "--- the README's transcripts"
mkdir -p "$work/transcripts"
# Each ```text block that opens with "$ COMMAND": the lines under it are its
# standard output (the exit status is the command's to tell, not checked).
awk -v dir="$work/transcripts" '
  BEGIN { n = 0 }
  /^```text$/ { in_text = 1; first = 1; next }
  /^```/ { in_text = 0; next }
  in_text && first { first = 0; if ($0 !~ /^\$ /) { in_text = 0; next } }
  in_text && /^\$ / { n++; file = dir "/" n; print substr($0, 3) > (file ".command"); printf "" > (file ".expected"); next }
  in_text { print >> (file ".expected") }
' README.md
count=0
for command_file in "$work"/transcripts/*.command; do
  [ -e "$command_file" ] || continue
  count=$((count + 1))
  expected=${command_file%.command}.expected
  (cd "$clone" && env HOME="$work/home" bash -c "$(cat "$command_file")" </dev/null >"$work/actual" 2>/dev/null) || true
  cmp -s "$expected" "$work/actual" ||
    fail "\$ $(cat "$command_file") printed:
$(cat "$work/actual")
where the README shows:
$(cat "$expected")"
done
[ "$count" -gt 0 ] || fail "no transcript in the README"
echo "90-readme: every command of the README ran as written; $count transcripts as shown"
