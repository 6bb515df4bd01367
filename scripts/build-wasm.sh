#!/usr/bin/env bash
# Builds the JavaScript package's WebAssembly module (build/wasm-package, the
# wasm32 toolchain, Release) and copies it to js/quarn_engine.wasm. The
# package's prepack script runs it, so `npm pack` always ships a fresh module.
# JOBS=n sets build parallelism (default 2).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
dir=build/wasm-package
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-wasm32.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQUARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-2}" --target quarn_engine_wasm >/dev/null
echo "js/quarn_engine.wasm: $(wc -c <js/quarn_engine.wasm) bytes"
