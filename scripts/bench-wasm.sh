#!/usr/bin/env bash
# The Node benchmark (bench/wasm_bench.mjs): the package's parse() with the
# SIMD128 module against the scalar-backend module, a plain JavaScript parser
# and the native library (SSE on x86-64), on the same generated files in one
# run. Builds the native library and its timer (build/bench, as
# scripts/bench.sh does) and both modules (build/wasm-bench), writes the
# corpora to build/bench/corpora, then prints the table and the targets.
#
# Usage: scripts/bench-wasm.sh [--reps N] [--min-ms M]     (defaults: 11 and 25)
# JOBS=n sets build parallelism (default 2).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${JOBS:-2}
bash scripts/install-deps.sh

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_BENCH=ON \
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_TOOLS=OFF >/dev/null
cmake --build build/bench -j "$jobs" --target quarn_bench_native >/dev/null
cmake -S . -B build/wasm-bench -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-wasm32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_BENCH=ON -DQUARN_BUILD_TESTS=OFF -DQUARN_WASM_PACKAGE=OFF >/dev/null
cmake --build build/wasm-bench -j "$jobs" --target quarn_engine_wasm quarn_engine_scalar_wasm >/dev/null
rm -rf build/bench/corpora
build/bench/bench/quarn_bench_native --write-corpora build/bench/corpora

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
echo "Machine: ${model:-unknown} ($(uname -m), $(nproc) cores, shared with other work); Node $(node --version);" \
  "$(clang++-14 --version | head -n1); $(${CXX:-c++} --version | head -n1)"
echo "Commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
node bench/wasm_bench.mjs --corpora build/bench/corpora --modules build/wasm-bench/js \
  --native build/bench/bench/quarn_bench_native "$@"
