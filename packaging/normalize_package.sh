#!/bin/sh
# SPDX-License-Identifier: MIT
# Packs a package that cpack wrote again, so that its bytes depend on the
# files alone, not on the filesystem, the umask or the folder it was built
# in: members sorted by name, owned by root, modes 0755 (folders and
# programs) or 0644, every time the release's date, gzip without a name or
# time; for the .deb, md5sums in name order and Installed-Size computed from
# the files as dpkg-gencontrol does (each file or link its size in KiB
# rounded up, each folder 1), where cpack counts the folders' own sizes.
#
#   normalize_package.sh PACKAGE EPOCH    (PACKAGE: .deb or .tar.gz)
set -eu
package=$1
epoch=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Modes from the execute bit alone: 0755 or 0644.
fix_modes() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /111 -exec chmod 0755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
}

case $package in
  *.deb)
    root=$work/root
    dpkg-deb --raw-extract "$package" "$root"
    fix_modes "$root"
    (
      cd "$root"
      find . -path ./DEBIAN -prune -o -type f -print0 | sed -z 's|^\./||' | LC_ALL=C sort -z |
        xargs -0 -r md5sum >DEBIAN/md5sums
      size=$(find . -path ./DEBIAN -prune -o -printf '%y %s\n' |
        awk '$1 == "f" || $1 == "l" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
      sed -i "s/^Installed-Size: .*/Installed-Size: $size/" DEBIAN/control
    )
    # dpkg-deb sorts the members, clamps their times to SOURCE_DATE_EPOCH
    # and dates the ar members with it.
    SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zgzip -z9 --build "$root" "$work/package.deb" >/dev/null
    mv "$work/package.deb" "$package"
    ;;
  *.tar.gz)
    mkdir "$work/tree"
    tar -xzf "$package" -C "$work/tree"
    fix_modes "$work/tree"
    (cd "$work/tree" && LC_ALL=C tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mtime="@$epoch" -cf - -- *) | gzip -9n >"$work/package.tar.gz"
    mv "$work/package.tar.gz" "$package"
    ;;
  *)
    echo "normalize_package.sh: not a .deb or .tar.gz: $package" >&2
    exit 1
    ;;
esac
