#!/usr/bin/env bash
# Packages: builds the Debian package and the tarball with Debian's build
# flags, checks the .deb with lintian, installs it with dpkg and runs the
# installed tool, and lints both manual pages with mandoc, groff and man.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${FDPRESERVE_PACKAGE_BUILD_DIR:-build/package}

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

echo "--- manual pages"
for page in man/fdpreserve.1 man/hu/fdpreserve.1; do
  mandoc -Tlint -Wstyle "$page" || fail "mandoc -Tlint $page"
done
quiet_stderr groff -k -man -ww -z -Tutf8 man/fdpreserve.1
quiet_stderr groff -k -man -ww -z -Tutf8 man/hu/fdpreserve.1
for locale in C C.UTF-8; do
  for page in man/fdpreserve.1 man/hu/fdpreserve.1; do
    quiet_stderr env LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page"
  done
done

echo "--- build with Debian's flags"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DFDPRESERVE_BUILD_TESTS=OFF \
  -DFDPRESERVE_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=fdpreserve_${version}_$(dpkg --print-architecture).deb
tgz=fdpreserve-${version}-Linux.tar.gz

echo "--- cpack"
rm -f "$build/$deb" "$build/$tgz"
(cd "$build" && cpack -G DEB && cpack -G TGZ)
[ -f "$build/$deb" ] || fail "no $deb"
[ -f "$build/$tgz" ] || fail "no $tgz"
dpkg-deb --info "$build/$deb"
# Each listing is taken once into a variable and searched there: a pipe
# into grep -q under pipefail fails at random, since grep leaves at its
# first match and the writer dies of SIGPIPE.
depends=$(dpkg-deb --field "$build/$deb" Depends)
[[ $depends == *libstdc++6* ]] || fail "Depends lacks the C++ runtime: $depends"
listing=$(tar -tzf "$build/$tgz")
for path in bin/fdpreserve share/man/man1/fdpreserve.1.gz share/man/hu/man1/fdpreserve.1.gz \
            share/doc/fdpreserve/README.md share/doc/fdpreserve/examples/overview.txt; do
  grep -qxF "fdpreserve-${version}-Linux/$path" <<<"$listing" || fail "$tgz lacks $path"
done

echo "--- lintian"
# Kept, at level info: binary-has-unneeded-section (cpack strips with plain
# strip, which leaves .comment) and hardening-no-fortify-functions (the tool
# calls no libc function that has a fortified twin).
lintian --fail-on error,warning --display-info "$build/$deb"

echo "--- dpkg -i"
dpkg -i "$build/$deb"
trap 'dpkg --purge fdpreserve >/dev/null' EXIT
[ "$(command -v fdpreserve)" = /usr/bin/fdpreserve ] || fail "fdpreserve is not /usr/bin/fdpreserve"
work=$(mktemp -d)
trap 'dpkg --purge fdpreserve >/dev/null; rm -rf "$work"' EXIT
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
echo "60-package: packages built, checked, installed and run"
