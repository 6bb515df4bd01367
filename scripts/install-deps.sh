#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Runs apt-get only for packages that are missing, and only as root; otherwise
# it names what is missing and stops.
set -euo pipefail

packages=(
  cmake g++ clang make binutils
  libclang-rt-dev              # clang's runtimes (only recommended by clang): ASan, UBSan, TSan and
                               # libFuzzer (libclang_rt.fuzzer, in libclang-rt-14-dev, which this pulls in)
  libfast-float-dev            # the one library dependency (header-only)
  googletest libgtest-dev      # tests; /usr/src/googletest is rebuilt for aarch64
  libbenchmark-dev             # benchmarks
  time                         # /usr/bin/time: peak memory of quarn-dump in scripts/bench.sh
  g++-aarch64-linux-gnu        # cross build of the NEON backend (also the aarch64 tree clang-14 builds over)
  clang-14                     # the NEON backend built with clang (scripts/test.sh aarch64-clang)
  qemu-user                    # runs the aarch64 tests on this machine
  pkg-config                   # the packaging test builds a host through quarn_engine.pc
  # The Python binding and its tests, for Debian's /usr/bin/python3 (another
  # python3 first on PATH does not see these modules).
  python3 python3-numpy python3-pytest
  python3-pandas python3-tqdm  # Beatmap.frame and quarn.scan with its progress bar
  python3-dask python3-distributed   # the scaling recipe, on the local scheduler and on a cluster
  python3-build python3-setuptools python3-wheel python3-venv   # the wheel, built and installed into a venv
  python3-mypy                 # the type hints, checked as a user's type checker sees them
  lld-14 wasi-libc             # the wasm32 build: wasm-ld, the C library for WASI (clang-14 is above)
  libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32   # and its C++ runtime
  nodejs                       # runs the wasm32 programs and the JavaScript package's tests
  chromium                     # the package's browser example and the inspector (web/), headless
  fonts-droid-fallback         # CJK glyphs for the inspector's screenshots (Unicode titles)
  node-typescript              # tsc: checks the package's TypeScript declarations
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing Debian packages: ${missing[*]}" >&2
  echo "install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
