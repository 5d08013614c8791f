#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packages: builds the Debian package and the tarball with the README's own
# command (`cmake --workflow --preset package`, Debian's build flags), checks
# the .deb with lintian and against Debian's rules for documents, builds the
# source tarball and checks that it holds the tracked files and no build
# tree, installs the .deb with dpkg and runs the installed tool, and lints
# every manual page with mandoc, groff and man. The packages hold the page's
# site, which the wasm preset builds (.ci/steps/55-web.sh runs before this
# step; alone, the step builds it where emscripten is installed): the
# installed index.html must open without a network.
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

echo "--- the page's site"
# The package preset takes it from this tree's build/wasm/site
# (FDPRESERVE_WEB_SITE); the web-zip workflow brings it up to date (after
# 55-web.sh, nothing to do).
site=build/wasm/site
if command -v emcc >/dev/null; then
  cmake --workflow --preset web-zip >"$work/web-zip.log" 2>&1 || { cat "$work/web-zip.log"; fail "the site did not build"; }
fi
[ -f "$site/index.html" ] || fail "no site in $site (needs emscripten: cmake --workflow --preset wasm): the packages must hold it"
site_files=$(cd "$site" && LC_ALL=C ls)
echo "60-package: the site from $site: $(wc -l <<<"$site_files") files"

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
# The tarball: one top-level folder holding a prefix's layout (unpacked into
# /usr/local or ~/.local with --strip-components=1), with LICENSE and the
# notices, without what only the .deb needs.
listing=$(tar -tzf "$build/$tgz")
top=fdpreserve-${version}-Linux
outside=$(grep -v "^$top/" <<<"$listing" || true)
[ -z "$outside" ] || fail "$tgz holds files outside $top/: $(head -n 3 <<<"$outside")"
for path in bin/fdpreserve bin/fdpreserve-explain share/man/man1/fdpreserve.1.gz share/man/hu/man1/fdpreserve.1.gz \
            share/locale/hu/LC_MESSAGES/fdpreserve-explain.mo share/doc/fdpreserve/LICENSE \
            share/doc/fdpreserve/copyright share/doc/fdpreserve/changelog \
            share/doc/fdpreserve/examples/overview.txt share/fdpreserve/web/index.html \
            share/fdpreserve/web/fdpreserve.js share/fdpreserve/web/NOTICE.txt; do
  grep -qxF "$top/$path" <<<"$listing" || fail "$tgz lacks $path"
done
debian_only=$(grep -E "^$top/share/(lintian/|doc/fdpreserve/changelog\.Debian)" <<<"$listing" || true)
[ -z "$debian_only" ] || fail "$tgz holds files only the .deb needs: $debian_only"

echo "--- reproducible"
# Every time stamp is the changelog's date (SOURCE_DATE_EPOCH) and every
# package is packed again in name order with fixed modes
# (packaging/normalize_package.sh), so packing the same build again, or
# building the same files in another folder, on another filesystem or under
# another umask, gives the same bytes.
cp "$build/$deb" "$work/first.deb"
(cd "$build" && cpack -G DEB >/dev/null)
cmp "$work/first.deb" "$build/$deb" || fail "a second cpack made another $deb"
(cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null)
# Two copies of the tracked files, as a checkout under that umask writes
# them (git creates files 0666 and programs 0777, less the umask): one in
# the tree's build folder, one on a tmpfs; each with the tree's built site
# in its build/wasm/site, copied under that umask, so that all three
# packages hold the same site.
copies=("$PWD/build/reproducible" "$work/tmpfs/fdpreserve")
mkdir -p "$work/tmpfs"
if mount -t tmpfs -o size=1g tmpfs "$work/tmpfs" 2>"$work/mount-error"; then
  trap 'umount "$work/tmpfs"; rm -rf "$work"' EXIT
else
  echo "60-package: cannot mount a tmpfs ($(cat "$work/mount-error")): building the second copy in /dev/shm"
  copies[1]=$(mktemp -d /dev/shm/fdpreserve-reproducible.XXXXXX)/fdpreserve
  trap 'rm -rf "${copies[1]%/fdpreserve}" "$work"' EXIT
fi
[ "$(stat -f -c %T "${copies[1]%/fdpreserve}")" = tmpfs ] || fail "${copies[1]} is not on a tmpfs"
umasks=(0022 0002)
for i in 0 1; do
  copy=${copies[$i]}
  rm -rf "$copy"
  mkdir -p "$copy"
  git ls-files -z | tar --null -T - --mode=a+w -cf - | (umask "${umasks[$i]}" && tar -x --no-same-permissions -C "$copy" -f -)
  mkdir -p "$copy/build/wasm"
  tar -C "${site%/site}" --mode=a+w -cf - site | (umask "${umasks[$i]}" && tar -x --no-same-permissions -C "$copy/build/wasm" -f -)
  (
    umask "${umasks[$i]}"
    cd "$copy"
    cmake --workflow --preset package >"$work/copy-$i.log" 2>&1 || { cat "$work/copy-$i.log"; exit 1; }
    cd "$build" && cpack --config CPackSourceConfig.cmake >>"$work/copy-$i.log" 2>&1
  ) || fail "the package build in $copy (umask ${umasks[$i]}) failed"
  for package in "$deb" "$tgz" "fdpreserve-${version}-Source.tar.gz"; do
    cmp "$build/$package" "$copy/$build/$package" ||
      fail "$package built in $copy (umask ${umasks[$i]}, $(stat -f -c %T "$copy")) differs from the tree's"
  done
done
rm -rf "${copies[@]}"
mountpoint -q "$work/tmpfs" && umount "$work/tmpfs"
trap 'rm -rf "$work"' EXIT
echo "60-package: the same bytes from the tree, ${copies[0]} (umask 0022) and ${copies[1]} (umask 0002, tmpfs)"

echo "--- documents"
root=$work/root
dpkg-deb -x "$build/$deb" "$root"
doc=$root/usr/share/doc/fdpreserve
# Debian: every document over 4 KB compressed; copyright never.
large=$(find "$doc" -type f -size +4096c ! -name '*.gz' ! -name copyright)
[ -z "$large" ] || fail "uncompressed documents over 4 KB: $large"
[ -f "$doc/README.md" ] || [ -f "$doc/README.md.gz" ] || fail "no README"
[ -f "$root/usr/share/lintian/overrides/fdpreserve" ] || fail "no lintian overrides in the .deb"
[ ! -e "$doc/LICENSE" ] || fail "the .deb holds LICENSE besides the copyright file"
# The copyright file is machine-readable, MIT, with LICENSE's own words.
copyright=$(cat "$doc/copyright")
[[ $copyright == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* ]] ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' <<<"$copyright" || fail "copyright lacks License: Expat"
! grep -q '^License: MIT' <<<"$copyright" || fail "copyright calls the Expat text MIT"
# What fdpreserve-explain compiles in: the JSON library, its author named.
grep -qx 'Files: \*/fdpreserve-explain' <<<"$copyright" || fail "copyright has no stanza for fdpreserve-explain"
grep -q '^ [0-9-]* Niels Lohmann' <<<"$copyright" || fail "copyright does not name the JSON library's author"
strings -a "$root/usr/bin/fdpreserve-explain" >"$work/explain-strings"
grep -q 'nlohmann' "$work/explain-strings" || grep -q 'json.exception' "$work/explain-strings" ||
  fail "fdpreserve-explain no longer compiles in the JSON library: drop its stanza"
# Built for the prefix it installs to: the catalog's fallback folder, used
# where /proc is not mounted, is /usr's (the compiler stores the literal
# without its NUL, so the build's own command line is read).
localedirs=$(grep -o 'FDPRESERVE_LOCALEDIR=[^ ]*' "$build/compile_commands.json" | sort -u)
[ "$localedirs" = 'FDPRESERVE_LOCALEDIR=\\\"/usr/share/locale\\\"' ] ||
  fail "fdpreserve-explain's fallback catalog folder is not /usr/share/locale: $localedirs"
! grep -qaF /usr/local/share/locale "$root/usr/bin/fdpreserve-explain" || fail "fdpreserve-explain names /usr/local/share/locale"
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

echo "--- the site in the .deb"
# Every file of the built site, byte for byte, mode 0644, and nothing else;
# the copyright file names what the module compiles in.
web=$root/usr/share/fdpreserve/web
[ -f "$web/index.html" ] || fail "the .deb holds no usr/share/fdpreserve/web/index.html"
[ "$(cd "$web" && LC_ALL=C ls)" = "$site_files" ] || fail "the .deb's site holds $(cd "$web" && ls | tr '\n' ' '), not the built site's files"
while read -r file; do
  cmp "$site/$file" "$web/$file" || fail "usr/share/fdpreserve/web/$file differs from $site/$file"
  [ "$(stat -c %a "$web/$file")" = 644 ] || fail "usr/share/fdpreserve/web/$file has mode $(stat -c %a "$web/$file")"
done <<<"$site_files"
grep -qx 'Files: \*/fdpreserve/web/fdpreserve.js \*/fdpreserve/web/inline_worker.js' <<<"$copyright" ||
  fail "copyright has no stanza for the site's module"
grep -q '^ [0-9-]* The Emscripten Authors' <<<"$copyright" || fail "copyright does not name emscripten's authors"
description=$(dpkg-deb --field "$build/$deb" Description)
[[ $description == *"/usr/share/fdpreserve/web"* ]] || fail "the description does not name the page's folder"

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
# strip, which leaves .comment), hardening-no-fortify-functions (the tool
# calls no libc function that has a fortified twin) and
# package-contains-documentation-outside-usr-share-doc for the site's
# index.html and NOTICE.txt (the page itself, and the licences its folder
# carries wherever it is copied, as in the release zip).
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
# The installed page: the site's bytes, and, opened from its folder in
# chromium without a network (a network namespace of its own; the browser
# driven through a pipe), the answer to the example it opens with.
while read -r file; do
  cmp "$site/$file" "/usr/share/fdpreserve/web/$file" || fail "/usr/share/fdpreserve/web/$file differs from $site/$file"
done <<<"$site_files"
if [ -d web/node_modules/puppeteer-core ] && [ -x /usr/bin/chromium ]; then
  offline=(unshare -n)
  "${offline[@]}" true 2>/dev/null || { echo "60-package: no network namespace here: the page is opened with the network"; offline=(); }
  opened=$("${offline[@]}" node web/test/open_site.mjs file:///usr/share/fdpreserve/web/index.html) ||
    fail "the installed page did not answer: $opened"
  [[ $opened == *'"outputVerdict":"függőségőrző"'* ]] || fail "the installed page answered: $opened"
  echo "60-package: the installed page${offline:+, without a network}: $opened"
else
  echo "60-package: no puppeteer-core in web/node_modules or no /usr/bin/chromium: the installed page is checked by its bytes only"
fi
echo "60-package: packages built, checked, installed and run"
