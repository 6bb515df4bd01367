#!/usr/bin/env bash
# Builds the library and quarn-dump (if needed) and prints the parsed example.
#   bash scripts/run-example.sh [FILE] [quarn-dump options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quarn-dump -j "${JOBS:-2}" >/dev/null
file=${1:-$root/examples/complete.beatmap}
[ $# -gt 0 ] && shift
exec "$build/tools/quarn-dump" "$file" "$@"
