#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Hungarian rows of fdpreserve-explain's tests need the hu_HU locales,
# which a fresh machine lacks (the test workflow skips those rows, saying
# why). Generates hu_HU.UTF-8 and hu_HU (ISO 8859-2) with localedef from the
# `locales` package, then runs the language tests again and fails if any
# row is still skipped. en_US.UTF-8 too, as the README's set-up says.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "25-locale: $*" >&2
  exit 1
}

# The list is taken whole before it is searched: a pipe into grep -q fails
# at random under pipefail.
has_locale() {
  local all
  all=$(locale -a 2>/dev/null || true)
  grep -qix "$1" <<<"$all"
}

has_locale hu_HU.utf8 || localedef -i hu_HU -f UTF-8 hu_HU.UTF-8 || fail "cannot generate hu_HU.UTF-8"
has_locale hu_HU || has_locale hu_HU.iso88592 || localedef -i hu_HU -f ISO-8859-2 hu_HU || fail "cannot generate hu_HU"
# The README's set-up makes en_US.UTF-8 as well (the UTF-8 display of names
# in ISO 8859-2 in English).
has_locale en_US.utf8 || localedef -i en_US -f UTF-8 en_US.UTF-8 || fail "cannot generate en_US.UTF-8"

build=build/test
[ -d "$build" ] || fail "no $build: run the test workflow first"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir "$build" --output-on-failure -V \
  -R 'ExplainCommand\.(EnglishAndHungarian|HungarianWarningsHelpAndErrors)|GradingAFolder\.TheUnreadableMessageSpeaksTheUsersLanguage|explain_install_into_prefix' >"$log" 2>&1 ||
  { cat "$log"; fail "the language tests failed"; }
if grep -qiE 'skipped' "$log"; then
  grep -iE 'skipped' "$log" >&2
  fail "a Hungarian row was skipped although the locales were generated"
fi
echo "25-locale: the Hungarian rows ran in hu_HU.UTF-8 and hu_HU"
