#!/usr/bin/env bash
# The browser inspector on the 64 MB benchmark file in headless Chromium
# (bench/web_page.mjs): time to first draw, time per scrub step, the
# whole map's draw. Builds the benchmark program that writes the file
# (build/bench, as scripts/bench.sh does) and the package's module when it
# is missing.
#
# Usage: scripts/bench-web.sh [--steps N]   (default 100)
# JOBS=n sets build parallelism (default 2).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_BENCH=ON \
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_TOOLS=OFF >/dev/null
cmake --build build/bench -j "${JOBS:-2}" --target quarn_bench >/dev/null
[ -f js/quarn_engine.wasm ] || bash scripts/build-wasm.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/quarn_bench --write-large "$work/large.beatmap"

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
echo "Machine: ${model:-unknown} ($(uname -m), $(nproc) cores); $(chromium --version 2>/dev/null | head -n1); Node $(node --version)"
echo "Commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown); $(date -u '+%Y-%m-%d %H:%M UTC')"
node bench/web_page.mjs "$work/large.beatmap" "$@"
