#!/usr/bin/env bash
# Serves the browser inspector (web/) and the JavaScript package it imports
# (js/) on 127.0.0.1 and prints the page's address. Builds the WebAssembly
# module first when js/quarn_engine.wasm is missing.
# Usage: scripts/serve-web.sh [PORT]   (default 8023)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
port=${1:-8023}
[ -f js/quarn_engine.wasm ] || bash scripts/build-wasm.sh
echo "The inspector: http://127.0.0.1:$port/web/   (Ctrl-C stops the server)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory .
