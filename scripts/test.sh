#!/usr/bin/env bash
# The test command: install what is missing, configure, build (ASan + UBSan), run every test,
# then build the fuzz targets with clang and run each 20 s on its seed corpus (FUZZ_SECONDS=0
# leaves the fuzzing out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The cache is shared between clones of this repository on one machine.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVINEL_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
cmake --build build -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build -j "$jobs" --output-on-failure "$@"
if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  bash scripts/fuzz.sh
fi
