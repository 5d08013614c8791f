#!/usr/bin/env bash
# Packages: builds the Debian package and the tarball with the README's own
# command (`cmake --workflow --preset package`, Debian's build flags), checks
# the .deb with lintian and against Debian's rules for documents, builds the
# source tarball and checks that it holds the tracked files and no build
# tree, installs the .deb with dpkg and runs the installed tool, and lints
# every manual page with mandoc, groff and man.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The preset's build tree (binaryDir build/${presetName}).
build=build/package
# Warnings are errors here as in the rest of CI, also when this step runs alone.
export FDPRESERVE_WERROR=${FDPRESERVE_WERROR:-ON}

fail() {
  echo "60-package: $*" >&2
  exit 1
}

# Runs a checker and fails when it says anything on standard error, since
# groff and man report warnings there and still exit with 0.
quiet_stderr() {
  local errors
  errors=$("$@" 2>&1 >/dev/null) || fail "$* failed: $errors"
  [ -z "$errors" ] || fail "$* warned: $errors"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- manual pages"
pages=(man/*.1 man/*/*.1)
for page in "${pages[@]}"; do
  mandoc -Tlint -Wstyle "$page" || fail "mandoc -Tlint $page"
  quiet_stderr groff -k -man -ww -z -Tutf8 "$page"
  for locale in C C.UTF-8; do
    quiet_stderr env LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page"
  done
done

echo "--- cmake --workflow --preset package"
rm -f "$build"/*.deb "$build"/*.tar.gz
cmake --workflow --preset package
config_value() {
  sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$build/CPackConfig.cmake"
}
version=$(config_value CPACK_PACKAGE_VERSION)
revision=$(config_value CPACK_DEBIAN_PACKAGE_RELEASE)
[ -n "$version" ] && [ -n "$revision" ] || fail "no version or Debian revision in $build/CPackConfig.cmake"
deb=fdpreserve_${version}-${revision}_$(dpkg --print-architecture).deb
tgz=fdpreserve-${version}-Linux.tar.gz
[ -f "$build/$deb" ] || fail "no $deb"
[ -f "$build/$tgz" ] || fail "no $tgz"
dpkg-deb --info "$build/$deb"
# Each listing is taken once into a variable and searched there: a pipe
# into grep -q under pipefail fails at random, since grep leaves at its
# first match and the writer dies of SIGPIPE.
[ "$(dpkg-deb --field "$build/$deb" Section)" = education ] || fail "section is not education"
depends=$(dpkg-deb --field "$build/$deb" Depends)
[[ $depends == *libstdc++6* ]] || fail "Depends lacks the C++ runtime: $depends"
listing=$(tar -tzf "$build/$tgz")
for path in bin/fdpreserve share/man/man1/fdpreserve.1.gz share/man/hu/man1/fdpreserve.1.gz \
            share/doc/fdpreserve/copyright share/doc/fdpreserve/changelog.Debian.gz \
            share/doc/fdpreserve/examples/overview.txt; do
  grep -qxF "fdpreserve-${version}-Linux/$path" <<<"$listing" || fail "$tgz lacks $path"
done

echo "--- reproducible"
# Every time stamp is the changelog's date (SOURCE_DATE_EPOCH), so packing
# the same build again gives the same bytes.
cp "$build/$deb" "$work/first.deb"
(cd "$build" && cpack -G DEB >/dev/null)
cmp "$work/first.deb" "$build/$deb" || fail "a second cpack made another $deb"

echo "--- documents"
root=$work/root
dpkg-deb -x "$build/$deb" "$root"
doc=$root/usr/share/doc/fdpreserve
# Debian: every document over 4 KB compressed; copyright never.
large=$(find "$doc" -type f -size +4096c ! -name '*.gz' ! -name copyright)
[ -z "$large" ] || fail "uncompressed documents over 4 KB: $large"
[ -f "$doc/README.md" ] || [ -f "$doc/README.md.gz" ] || fail "no README"
# The copyright file is machine-readable, MIT, with LICENSE's own words.
copyright=$(cat "$doc/copyright")
[[ $copyright == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* ]] ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' <<<"$copyright" || fail "copyright lacks License: MIT"
license_words=$(sed -n '/^Permission is hereby granted/,$p' LICENSE | tr -s ' \n' ' ')
copyright_words=$(sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright" | sed 's/^ \.$//; s/^ //' | tr -s ' \n' ' ')
[ "$license_words" = "$copyright_words" ] || fail "copyright's licence text differs from LICENSE"
# The changelog: the tree's file, compressed without a time stamp, so the
# same version gives the same bytes on any day; its first entry is this
# package's version.
gzip -9n -c packaging/changelog | cmp - "$doc/changelog.Debian.gz" || fail "changelog.Debian.gz is not packaging/changelog"
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version-$revision" ] ||
  fail "the changelog's first entry is not $version-$revision"

echo "--- source tarball"
# Exactly the tracked files. CI runs this step after the page's (55-web.sh),
# so web/node_modules is there; two probes make sure, wherever the step
# runs: an ignored file and an untracked one that git does not ignore.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "the source tarball check needs a git checkout"
probes=()
for probe in web/node_modules/fdpreserve-probe/index.js untracked-fdpreserve-probe.txt; do
  [ -e "$probe" ] && continue
  mkdir -p "$(dirname "$probe")"
  echo probe >"$probe"
  probes+=("$probe")
done
remove_probes() {
  local probe
  for probe in "${probes[@]}"; do
    rm -f "$probe"
    rmdir -p --ignore-fail-on-non-empty "$(dirname "$probe")" 2>/dev/null || true
  done
}
trap 'remove_probes; rm -rf "$work"' EXIT
(cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null)
remove_probes
trap 'rm -rf "$work"' EXIT
source_tgz=$build/fdpreserve-${version}-Source.tar.gz
[ -f "$source_tgz" ] || fail "no $source_tgz"
tar -tzf "$source_tgz" | sed -n "s|^fdpreserve-${version}-Source/||p" | grep -v '/$' | grep -v '^$' | LC_ALL=C sort >"$work/source-files"
git ls-files | LC_ALL=C sort >"$work/tracked"
missing=$(LC_ALL=C comm -13 "$work/source-files" "$work/tracked")
[ -z "$missing" ] || fail "the source tarball lacks tracked files: $missing"
extra=$(LC_ALL=C comm -23 "$work/source-files" "$work/tracked")
[ -z "$extra" ] || fail "the source tarball holds $(wc -l <<<"$extra") files git does not track: $(head -n 3 <<<"$extra")"

echo "--- lintian"
# Kept, at level info: binary-has-unneeded-section (cpack strips with plain
# strip, which leaves .comment) and hardening-no-fortify-functions (the tool
# calls no libc function that has a fortified twin).
lintian --fail-on error,warning --display-info "$build/$deb"

echo "--- dpkg -i"
dpkg -i "$build/$deb"
trap 'dpkg --purge fdpreserve >/dev/null; rm -rf "$work"' EXIT
[ "$(command -v fdpreserve)" = /usr/bin/fdpreserve ] || fail "fdpreserve is not /usr/bin/fdpreserve"
fdpreserve /usr/share/doc/fdpreserve/examples/overview.txt "$work/overview.out"
{ cat examples/overview.txt; printf 'f\374gg\365s\351g\365rz\365\n'; } > "$work/expected"
cmp "$work/overview.out" "$work/expected" || fail "the installed tool wrote another output"
status=0
fdpreserve >"$work/usage" || status=$?
[ "$status" = 1 ] || fail "without arguments: exit status $status, not 1"
[ "$(cat "$work/usage")" = "Helyes hasznalat : fdpreserve input_file output_file " ] || fail "usage line: $(cat "$work/usage")"
quiet_stderr env MANWIDTH=80 man --warnings fdpreserve
quiet_stderr env MANWIDTH=80 man --warnings -L hu fdpreserve
[ "$(man -w fdpreserve)" = /usr/share/man/man1/fdpreserve.1.gz ] || fail "man finds $(man -w fdpreserve)"
[ "$(man -L hu -w fdpreserve)" = /usr/share/man/hu/man1/fdpreserve.1.gz ] || fail "man -L hu finds $(man -L hu -w fdpreserve)"
# fdpreserve-explain, its pages and its Hungarian catalog (LANGUAGE chooses
# it in C.UTF-8, so no hu_HU locale is needed).
[ "$(command -v fdpreserve-explain)" = /usr/bin/fdpreserve-explain ] || fail "no /usr/bin/fdpreserve-explain"
[ -f /usr/share/locale/hu/LC_MESSAGES/fdpreserve-explain.mo ] || fail "no Hungarian catalog"
summary=$(LC_ALL=C.UTF-8 LANGUAGE=hu fdpreserve-explain /usr/share/doc/fdpreserve/examples/street_city_zip.txt | tail -n 1) || true
[[ $summary == *": nem függőségőrző: 2 függőségből 1 elvész" ]] || fail "installed fdpreserve-explain said: $summary"
quiet_stderr env MANWIDTH=80 man --warnings fdpreserve-explain
quiet_stderr env MANWIDTH=80 man --warnings -L hu fdpreserve-explain
echo "60-package: packages built, checked, installed and run"
