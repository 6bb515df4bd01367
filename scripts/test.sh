#!/usr/bin/env bash
# Builds and runs the whole test suite, one leg per build (each leg in its own build
# directory under build/ (re-used incrementally when present):
#   native   - the backend this machine selects (auto: sse on x86-64), g++, Release
#   scalar   - the portable scalar backend, g++, Debug (assertions on)
#   aarch64  - the neon backend cross-compiled with Debian's aarch64 g++,
#              linked statically and run under qemu-aarch64
#   aarch64-clang - the same with Debian's clang-14 (--target=aarch64-linux-gnu
#              over the same cross tree), whose floating-point defaults differ
#   sanitize - auto backend, clang++, AddressSanitizer + UndefinedBehaviorSanitizer;
#              also builds the libFuzzer targets (fuzz/) and runs each over its
#              seed corpus and for QUARN_FUZZ_SECONDS (default 60) seconds
#   tsan     - auto backend, clang++, ThreadSanitizer; builds and runs only the
#              concurrency tests (threads parsing one shared buffer, threads
#              analysing shared records with the companion library)
#   wasm     - the wasm (SIMD128) backend, clang-14 for wasm32-wasi, Release, run
#              under Node: the vector layer test, the record dump (inputs placed
#              against the end of linear memory) and the JavaScript package's
#              tests, with the documentation's examples in Node and headless
#              Chromium, and the browser inspector (web/) in headless Chromium
# All legs build with -Werror. Besides the test programs, CTest runs the host
# side: the native, scalar and sanitize legs install into a temporary prefix
# and build the documentation's C and C++ hosts through the CMake package and
# pkg-config, run quarn-dump's batch mode and check the documentation (every
# example run by a test, every relative link alive); the native leg also runs
# the Python binding's pytest suite, with the documentation's Python examples
# and the Dask recipe in a virtual environment with the wheel (tests/python).
#
# After the legs, the record dumps that native, scalar, both aarch64 legs,
# sanitize and wasm each wrote (fuzz/record_dump.cpp: the canonical text of
# every record of the seed corpus and the generated inputs) must be byte for
# byte identical: the SSE, NEON, WebAssembly and scalar backends give the same
# records. So must their analysis dumps (fuzz/analysis_dump.cpp: the companion
# library's timing, paths and statistics of those records and of hostile
# copies), the floating-point results included. This counts as one more test
# in the summary.
#
# Usage: scripts/test.sh [native|scalar|aarch64|aarch64-clang|sanitize|tsan|wasm ...]   (default: all)
# JOBS=n sets build and test parallelism (default 2).
#
# A leg that fails to configure, build or test does not stop the others, so the
# summary at the end is complete; the exit status is non-zero if any leg failed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
jobs=${JOBS:-2}

legs=("$@")
[ $# -eq 0 ] && legs=(native scalar aarch64 aarch64-clang sanitize tsan wasm)
for leg in "${legs[@]}"; do
  case $leg in
    native|scalar|aarch64|aarch64-clang|sanitize|tsan|wasm) ;;
    *) echo "usage: $0 [native|scalar|aarch64|aarch64-clang|sanitize|tsan|wasm ...]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh || exit 1

# Any sanitizer report makes the test that triggered it fail (options the
# caller already set come after ours and win).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

# What "auto" must resolve to here, so a silent fallback to scalar is caught.
case $(uname -m) in
  x86_64|amd64) auto_backend=sse ;;
  aarch64|arm64) auto_backend=neon ;;
  *) auto_backend=scalar ;;
esac

# Sets `args` (CMake options) and `expect` (backend the leg must build) for a leg.
leg_config() {
  local gnu=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
  build_targets=() test_filter=()  # a leg may build and run only part of the suite
  case $1 in
    native)
      args=("${gnu[@]}" -DCMAKE_BUILD_TYPE=Release -DQUARN_SIMD_BACKEND=auto -DQUARN_BUILD_PYTHON_TESTS=ON)
      # Keep the benchmarks compiling (they are not run here).
      [ -f bench/CMakeLists.txt ] && args+=(-DQUARN_BUILD_BENCH=ON)
      expect=$auto_backend ;;
    scalar)
      args=("${gnu[@]}" -DCMAKE_BUILD_TYPE=Debug -DQUARN_SIMD_BACKEND=scalar -DQUARN_BUILD_PYTHON_TESTS=OFF)
      expect=scalar ;;
    aarch64)
      # quarn-dump links the shared library while cross-built programs are
      # static, so it stays off here (its JSON writer's tests still run).
      args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake"
            -DCMAKE_BUILD_TYPE=Release -DQUARN_SIMD_BACKEND=neon -DQUARN_BUILD_TOOLS=OFF)
      expect=neon ;;
    aarch64-clang)
      args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64-clang.cmake"
            -DCMAKE_BUILD_TYPE=Release -DQUARN_SIMD_BACKEND=neon -DQUARN_BUILD_TOOLS=OFF)
      expect=neon ;;
    sanitize)
      args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
            -DQUARN_SIMD_BACKEND=auto -DQUARN_SANITIZE=address,undefined
            -DQUARN_BUILD_FUZZERS=ON -DQUARN_FUZZ_SECONDS="${QUARN_FUZZ_SECONDS:-60}")
      expect=$auto_backend ;;
    tsan)
      args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
            -DQUARN_SIMD_BACKEND=auto -DQUARN_SANITIZE=thread -DQUARN_BUILD_TOOLS=OFF -DQUARN_BUILD_PYTHON_TESTS=OFF)
      build_targets=(--target quarn_concurrency_test quarn_analysis_concurrency_test)
      test_filter=(-R '^(Concurrency|AnalysisConcurrency)\.')
      expect=$auto_backend ;;
    wasm)
      args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-wasm32.cmake" -DCMAKE_BUILD_TYPE=Release
            -DQUARN_SIMD_BACKEND=auto)
      expect=wasm ;;
  esac
  args+=(-DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=ON)
}

# Runs one leg; sets `result`, `passed`, `failed`.
run_leg() {
  local leg=$1 dir=build/$1 log backend rc
  passed=0 failed=0
  leg_config "$leg"

  log=$(cmake -S . -B "$dir" "${args[@]}" 2>&1); rc=$?
  printf '%s\n' "$log"
  if [ $rc -ne 0 ]; then result="FAIL (configure)"; return; fi
  backend=$(sed -n 's/^-- quarn: vector backend //p' <<<"$log" | tail -n1)
  if [ "$backend" != "$expect" ]; then
    echo "error: the $leg leg built the '$backend' backend, expected '$expect'" >&2
    result="FAIL (backend $backend)"; return
  fi

  if ! cmake --build "$dir" -j "$jobs" "${build_targets[@]}"; then result="FAIL (build)"; return; fi

  # The cross compilers search the host's /usr/include last; only the
  # header-only, architecture-independent fast_float may come from there.
  if [ "$leg" = aarch64 ] || [ "$leg" = aarch64-clang ]; then
    log=$(grep -rhoE '/usr/include/[^ :]+' --include='*.o.d' "$dir" | grep -v '^/usr/include/fast_float/' | sort -u)
    if [ -n "$log" ]; then
      printf 'error: the cross build used host headers:\n%s\n' "$log" >&2
      result="FAIL (host headers)"; return
    fi
  fi

  # A hung test must not eat the CI time budget: 10 minutes each at most.
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 "${test_filter[@]}") \
    | tee "$dir/ctest.log"
  rc=${PIPESTATUS[0]}
  read -r failed total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$dir/ctest.log")
  failed=${failed:-0}; passed=$(( ${total:-0} - failed ))
  if [ $rc -eq 0 ]; then result=PASS
  elif [ "$failed" -gt 0 ]; then result=FAIL
  else result="FAIL (ctest)"  # e.g. a test program could not list its tests
  fi
}

summary=() total_passed=0 total_failed=0 status=0
for leg in "${legs[@]}"; do
  printf '\n==================== %s ====================\n' "$leg"
  start=$SECONDS
  rm -f "build/$leg/record-dump.txt" "build/$leg/analysis-dump.txt"  # only this run's dumps are compared
  run_leg "$leg"
  secs=$(( SECONDS - start ))
  [ "$result" = PASS ] || status=1
  total_passed=$(( total_passed + passed )); total_failed=$(( total_failed + failed ))
  summary+=("$(printf '%-13s %-18s %4d passed, %4d failed  %3dm%02ds' \
    "$leg" "$result" "$passed" "$failed" $(( secs / 60 )) $(( secs % 60 )))")
done

# Cross-backend differential: for each kind of dump (record-dump.txt, the
# canonical records; analysis-dump.txt, what the companion library computes
# from them), every leg that wrote it in this run must have written the same
# bytes as the first one that did.
dump_kinds=(record-dump.txt analysis-dump.txt)
compared=0 result=PASS
for kind in "${dump_kinds[@]}"; do
  dumps=()
  for leg in "${legs[@]}"; do
    [ -f "build/$leg/$kind" ] && dumps+=("build/$leg/$kind")
  done
  [ ${#dumps[@]} -ge 2 ] || continue
  [ $compared -eq 0 ] && printf '\n==================== differential ====================\n'
  compared=$(( compared + ${#dumps[@]} ))
  for d in "${dumps[@]:1}"; do
    if cmp -s "${dumps[0]}" "$d"; then
      echo "$d is identical to ${dumps[0]} ($(wc -c <"$d") bytes)"
    else
      result=FAIL
      echo "error: $d differs from ${dumps[0]}:" >&2
      diff "${dumps[0]}" "$d" | head -n 40 >&2
    fi
  done
done
if [ $compared -gt 0 ]; then
  if [ "$result" = PASS ]; then total_passed=$(( total_passed + 1 )); passed=1 failed=0
  else total_failed=$(( total_failed + 1 )) status=1; passed=0 failed=1; fi
  summary+=("$(printf '%-13s %-18s %4d passed, %4d failed  (%d dumps)' \
    differential "$result" "$passed" "$failed" $compared)")
fi

printf '\n==================== summary ====================\n'
printf '%s\n' "${summary[@]}"
printf '%d passed, %d failed\n' "$total_passed" "$total_failed"
exit $status
