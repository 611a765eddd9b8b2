#!/usr/bin/env bash
# Builds the Debian packages libkelvoran1, libkelvoran-search1, libkelvoran-dev, kelvoran and
# python3-kelvoran, and the debug-symbol packages libkelvoran1-dbgsym, libkelvoran-search1-dbgsym and
# kelvoran-dbgsym, with dpkg-buildpackage, from a
# copy of this tree that has packaging/debian as its debian/ folder. The build runs the test suite unless
# DEB_BUILD_OPTIONS holds nocheck. The packages land in build/debs/. Installs what the build needs when
# run as root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_groups core packaging  # core holds the libraries the build and its tests need
missing="$(missing_group core) $(missing_group packaging)"
if [ -n "${missing// /}" ]; then
  echo "build_debs.sh: missing packages: $missing (run as root to install them)" >&2
  exit 1
fi

version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
project_version=$(sed -n 's/^project(Kelvoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The packages' version is the project's, or the project's with "+N" for changes made after it was set.
if [ "$version" != "$project_version" ] && [[ ! $version =~ ^${project_version//./\\.}\+[0-9]+$ ]]; then
  echo "build_debs.sh: packaging/debian/changelog is at $version, the project at $project_version:" \
       "add a changelog entry (dch -v $project_version)" >&2
  exit 1
fi

out=build/debs
source_copy=$out/kelvoran-$version
rm -rf "$out"
mkdir -p "$source_copy"
tar --exclude=./build --exclude=./.git --exclude=__pycache__ -cf - . | tar -xf - -C "$source_copy"
cp -r packaging/debian "$source_copy/debian"
jobs=$(nproc)
(cd "$source_copy" && dpkg-buildpackage -b --no-sign -j$((jobs < 8 ? jobs : 8)))
echo "build_debs.sh: $(cd "$out" && ls ./*.deb | sed 's|^\./||' | xargs)"
