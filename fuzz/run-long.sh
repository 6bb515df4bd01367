#!/usr/bin/env bash
# A longer fuzzing run than the test suite's minute per target.
#
#   fuzz/run-long.sh [MINUTES] [TARGET ...]     default: 20 minutes, every target
#
# Builds the libFuzzer targets (clang, ASan + UBSan, -O2) in build/fuzz-long
# and fuzzes each target for MINUTES from the seed corpus fuzz/corpus/parse
# (every target reads the same input format).
# The grown corpus stays in build/fuzz-long/fuzz-work/<target>/corpus; inputs
# that crash, leak, time out or break an invariant are saved in
# build/fuzz-long/fuzz-work/<target>/artifacts and make the script fail.
# A finding becomes a regression case (raw bytes inline in a test named after
# it) and, with its settings bytes, a file in fuzz/corpus/parse.
#
# MERGE=1 afterwards adds to fuzz/corpus/parse those grown-corpus inputs of at
# most 1 KB that reach edges the seeds do not (edges only, not hit counts, so
# that the corpus stays a few hundred KB), named fuzzed-<hash>.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
minutes=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parse backends)
dir=build/fuzz-long
seeds=fuzz/corpus/parse

bash scripts/install-deps.sh
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DQUARN_SANITIZE=address,undefined -DQUARN_BUILD_FUZZERS=ON -DQUARN_BUILD_TOOLS=OFF >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("quarn_${t}_fuzzer"); done
cmake --build "$dir" -j "${JOBS:-2}" --target "${build_targets[@]}"
status=0
for t in "${targets[@]}"; do
  fuzzer=$dir/fuzz/quarn_${t}_fuzzer
  [ -x "$fuzzer" ] || { echo "no fuzzer for target '$t'" >&2; exit 2; }
  work=$dir/fuzz-work/$t
  mkdir -p "$work"
  echo "== fuzzing $t for $minutes minutes"
  start=$SECONDS
  if bash fuzz/run-fuzzer.sh fuzz "$fuzzer" "$seeds" "$work" $(( minutes * 60 )) >"$work.log" 2>&1; then
    echo "   no finding in $(( (SECONDS - start) / 60 )) minutes: $(grep -E '^Done [0-9]+ runs' "$work.log")"
  else
    status=1
    echo "   FINDING after $(( SECONDS - start )) s; log $work.log, inputs in $work/artifacts:" >&2
    grep -E 'ERROR|_fuzzer:|SUMMARY' "$work.log" | head -n 5 >&2
  fi
  if [ "${MERGE:-0}" = 1 ]; then
    "$fuzzer" -merge=1 -use_counters=0 -max_len=1024 "$seeds" "$work/corpus" >/dev/null 2>&1
    for f in "$seeds"/*; do  # libFuzzer names what it adds by its SHA-1
      case ${f##*/} in
        generated-*|example-*|fuzzed-*) ;;
        *) mv "$f" "$seeds/fuzzed-$(basename "$f" | cut -c1-16)" ;;
      esac
    done
    echo "   merged: $seeds now $(du -sb "$seeds" | cut -f1) bytes"
  fi
done
exit $status
