#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and prints the throughput
# table with the target ratios (bench/parse_bench.cpp), then the deterministic
# figure: instructions per input byte of one pass over the realistic corpus,
# counted by valgrind's callgrind (skipped when valgrind is missing).
#
# Usage: scripts/bench.sh [--reps N] [--min-ms M]     (defaults: 11 and 25)
# JOBS=n sets build parallelism (default 2).
#
# The build uses the product's own flags: -O3 and, on x86-64, SSSE3 only (no
# -march=native), so the same binary also runs under valgrind on machines
# with AVX-512, which this valgrind cannot emulate.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=build/bench
jobs=${JOBS:-2}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_BENCH=ON \
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_TOOLS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target quarn_bench >/dev/null
bench=$dir/bench/quarn_bench

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
echo "Machine: ${model:-unknown} ($(uname -m), $(nproc) cores); $(${CXX:-c++} --version | head -n1)"
echo "Commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
"$bench" "$@"

echo
if ! command -v valgrind >/dev/null; then
  echo "valgrind not found: instructions per byte not measured"
  exit 0
fi
# One pass over the realistic corpus; valgrind counts only what runs inside
# quarn_bench_measured (the corpus is generated outside it).
count() {
  local out log bytes instructions
  out=$(mktemp) log=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
    --toggle-collect=quarn_bench_measured "$bench" --callgrind "$1" >"$out" 2>"$log"
  bytes=$(sed -n 's/^bytes //p' "$out")
  instructions=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log")
  rm -f "$out" "$log"
  awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%.2f", i / b }'
}
full=$(count full)
plain=$(count plain)
floor=$(count newline)
echo "| instructions per input byte (callgrind, realistic corpus) | measured | goal | |"
echo "|---|---:|---:|---|"
met=$(awk -v f="$full" 'BEGIN { print (f <= 4 ? "met" : "MISSED") }')
echo "| library, all sections | $full | <= 4 | $met |"
echo "| plain parser | $plain | | |"
echo "| newline floor | $floor | | |"
