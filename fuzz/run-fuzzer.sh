#!/usr/bin/env bash
# Runs one libFuzzer target the way the test suite and the long runs do.
#   run-fuzzer.sh replay FUZZER SEEDS WORK           every seed file once
#   run-fuzzer.sh fuzz   FUZZER SEEDS WORK SECONDS   fuzz for SECONDS from the seeds
# New corpus entries go to WORK/corpus (never into SEEDS), crash, leak and
# timeout inputs to WORK/artifacts. Exits non-zero on any finding. Fuzzing
# mutates with the format's own words too (parse.dict).
set -euo pipefail
mode=$1 fuzzer=$2 seeds=$3 work=$4
mkdir -p "$work/corpus" "$work/artifacts"
options=(-artifact_prefix="$work/artifacts/" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1)
dict=$(dirname "${BASH_SOURCE[0]}")/parse.dict
case $mode in
  replay)
    shopt -s nullglob
    files=("$seeds"/*)
    [ ${#files[@]} -gt 0 ] || { echo "no seed files in $seeds" >&2; exit 1; }
    exec "$fuzzer" "${options[@]}" "${files[@]}" ;;
  fuzz)
    seconds=${5:?seconds}
    exec "$fuzzer" "${options[@]}" -dict="$dict" -max_total_time="$seconds" -max_len=65536 "$work/corpus" "$seeds" ;;
  *)
    echo "usage: $0 replay|fuzz FUZZER SEEDS WORK [SECONDS]" >&2; exit 2 ;;
esac
