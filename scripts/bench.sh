#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and prints the throughput
# table with the target ratios (bench/parse_bench.cpp); then quarn-dump's
# rows: input MB/s and peak resident memory of its JSON output on the 64 MB
# file (median time of three runs, each its own process, measured by
# /usr/bin/time); then the deterministic figure: instructions per input byte
# of one pass over the realistic corpus, counted by valgrind's callgrind
# (skipped when valgrind is missing).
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
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_TOOLS=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target quarn_bench quarn-dump >/dev/null
bench=$dir/bench/quarn_bench
dump=$dir/tools/quarn-dump

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
echo "Machine: ${model:-unknown} ($(uname -m), $(nproc) cores); $(${CXX:-c++} --version | head -n1)"
echo "Commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
"$bench" "$@"


# quarn-dump on the 64 MB file: each output written to /dev/null (its size
# counted in a separate run), so the figures are reading, parsing and writing
# JSON. MB/s are of input, from the median elapsed time of three runs and
# from the median processor time (user + system), which other work on a
# shared machine disturbs less.
echo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-large "$work/large.beatmap"
input_bytes=$(wc -c <"$work/large.beatmap")
echo "| quarn-dump, file-64MB | output MB | MB/s (elapsed) | MB/s (processor time) | peak resident memory |"
echo "|---|---:|---:|---:|---:|"
dump_row() {
  local label=$1 run elapsed=() processor=() peak=0 e u s kib output_bytes
  shift
  output_bytes=$("$dump" "$@" "$work/large.beatmap" | wc -c)
  for run in 1 2 3; do
    read -r e u s kib < <(/usr/bin/time -f '%e %U %S %M' "$dump" "$@" "$work/large.beatmap" 2>&1 >/dev/null | tail -n1)
    elapsed+=("$e")
    processor+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  e=$(printf '%s\n' "${elapsed[@]}" | sort -g | sed -n 2p)
  u=$(printf '%s\n' "${processor[@]}" | sort -g | sed -n 2p)
  awk -v label="$label" -v in_bytes="$input_bytes" -v out_bytes="$output_bytes" -v e="$e" -v p="$u" -v kib="$peak" \
    'BEGIN { printf "| %s | %.0f | %.0f | %.0f | %.0f MB |\n", label, out_bytes / 1e6, in_bytes / 1e6 / e,
             in_bytes / 1e6 / p, kib * 1024 / 1e6 }'
}
dump_row "indented JSON"
dump_row "JSON lines (--jsonl)" --jsonl
dump_row "counts only (--summary)" --summary
echo "input: $(awk -v b="$input_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB"

echo
if ! command -v valgrind >/dev/null; then
  echo "valgrind not found: instructions per byte not measured"
  exit 0
fi
# One pass over the realistic corpus; valgrind counts only what runs inside
# quarn_bench_measured (the corpus is generated outside it).
# The goal, at most 8.5 instructions per input byte, holds for both targets
# (aarch64 NEON and x86-64 SSE); this counts the build of this machine.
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
met=$(awk -v f="$full" 'BEGIN { print (f <= 8.5 ? "met" : "MISSED") }')
echo "| library, all sections | $full | <= 8.5 | $met |"
echo "| plain parser | $plain | | |"
echo "| newline floor | $floor | | |"
