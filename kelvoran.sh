#!/usr/bin/env bash
# Builds the library and the kelvoran command when needed, then runs the command: ./kelvoran.sh find apple
# Missing Debian build packages are installed when this runs as root; otherwise they are named.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
if command -v dpkg-query >/dev/null; then
  source scripts/packages.sh
  require_groups core >&2  # apt's own lines stay off standard output
  missing=$(missing_group core)
  if [ -n "$missing" ]; then
    echo "kelvoran.sh: building needs these Debian packages: $missing" >&2
    echo "kelvoran.sh: install them as root: apt-get install $missing" >&2
    exit 1
  fi
fi
if [ ! -f build/release/CMakeCache.txt ]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release >/dev/null
exec build/release/cli/kelvoran "$@"
