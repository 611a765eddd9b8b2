#!/usr/bin/env bash
# Builds the browser edition (preset wasm) and serves its page on 127.0.0.1, printing the address:
#     scripts/serve_web.sh [PORT]     (default 8014; 0 picks a free port)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_groups web  # installs emscripten when run as root
if [ -n "$(missing_group web)" ]; then
  echo "serve_web.sh: building the page needs: $(missing_group web) (run as root to install them)" >&2
  exit 1
fi
command -v node >/dev/null || { echo "serve_web.sh: node is not installed" >&2; exit 1; }
command -v npm >/dev/null || { echo "serve_web.sh: npm is not installed (it comes with node)" >&2; exit 1; }
(cd web && npm ci --no-audit --no-fund --loglevel=error)  # esbuild, which minifies the site
echo "building kelvoran.wasm and the page (preset wasm)..."
cmake --preset wasm >/dev/null
cmake --build --preset wasm -- --no-print-directory >/dev/null
exec node web/serve.mjs build/wasm/web/site "${1:-8014}"
