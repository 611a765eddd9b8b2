#!/usr/bin/env bash
# Builds the library and the kelvoran command when needed, then runs the command: ./kelvoran.sh find apple
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
if [ ! -f build/release/CMakeCache.txt ]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release >/dev/null
exec build/release/cli/kelvoran "$@"
