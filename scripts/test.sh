#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and UBSan and runs
# every test with CTest, then the checks: formatting, layering, clang-tidy on the latest commit's
# files, the ThreadSanitizer tests, and fuzzing (each fuzz target FUZZ_SECONDS, default 20, or 10
# on two cores or fewer; as many at once as there are cores; FUZZ_SECONDS=0 leaves it out).
# Arguments go to the first ctest. Every check runs even when one before it failed; the command
# fails when any did, and ends with the time of each step.
#   scripts/test.sh --release [CTEST ARGUMENTS...]   instead: builds everything optimised
#   (RelWithDebInfo, -O2) in build-release and runs the whole suite there, where code runs many
#   times faster than under the sanitizers (e.g. --repeat until-fail:2); no other check.
set -euo pipefail
cd "$(dirname "$0")/.."
release=0
if [ "${1:-}" = --release ]; then
  release=1
  shift
fi
bash scripts/setup.sh

# The cache is shared between clones of this repository on one machine.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
# The GUI targets build with precompiled headers, which ccache caches only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=$(nproc)
# On two cores or fewer each fuzz target runs 10 seconds, so that the command keeps within its
# time there too.
if [ -z "${FUZZ_SECONDS:-}" ] && [ "$jobs" -le 2 ]; then export FUZZ_SECONDS=10; fi

if ((release)); then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-release -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-release -j "$((jobs * 2))" --output-on-failure "$@"
  echo "test: all passed in the Release build"
  exit 0
fi

failed=() times=()
# step NAME COMMAND...: runs one step under a heading and keeps its time and outcome.
step() {
  local name=$1 start=$SECONDS
  shift
  echo
  echo "==== $name"
  if "$@"; then
    times+=("$(printf '%-28s %5d s' "$name" $((SECONDS - start)))")
  else
    times+=("$(printf '%-28s %5d s  FAILED' "$name" $((SECONDS - start)))")
    failed+=("$name")
  fi
}

asan_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVINEL_SANITIZE=ON \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" &&
    cmake --build build -j "$jobs"
}

# Twice as many tests as cores: most of a test's time is its process starting and waiting on the
# in-process service, so the cores stay busy and a two-core machine keeps within its hour.
asan_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$((jobs * 2))" --output-on-failure "$@"
}

step "build (ASan + UBSan)" asan_build
if ((${#failed[@]})); then
  echo "test: the build failed" >&2
  exit 1
fi
# The ThreadSanitizer programs and the fuzz targets build at the lowest priority while the ASan
# tests run: they take only what the tests leave idle. Their steps below wait for them.
mkdir -p build
nice -n 19 bash scripts/tsan.sh --build-only >build/tsan-build.log 2>&1 &
tsan_build=$!
fuzz_build=
if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  nice -n 19 bash scripts/fuzz.sh --build-only >build/fuzz-build.log 2>&1 &
  fuzz_build=$!
fi
# waited NAME PID LOG COMMAND...: waits for a background build, shows its log if it failed, then
# runs the step.
waited() {
  local pid=$2 log=$3
  if ! wait "$pid"; then
    cat "$log"
    echo "test: building for $1 failed" >&2
    return 1
  fi
  shift 3
  "$@"
}
step "tests (ASan + UBSan)" asan_tests "$@"
step "formatting" bash scripts/format.sh --check
step "layering" bash scripts/check-layers.sh build
step "clang-tidy (latest commit)" bash scripts/tidy.sh HEAD~1
step "ThreadSanitizer tests" waited tsan "$tsan_build" build/tsan-build.log bash scripts/tsan.sh
if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  step "fuzzing" waited fuzz "$fuzz_build" build/fuzz-build.log bash scripts/fuzz.sh
fi

echo
echo "==== times"
printf '%s\n' "${times[@]}"
if ((${#failed[@]})); then
  echo "test: failed: $(printf '%s; ' "${failed[@]}")" >&2
  exit 1
fi
echo "test: all passed"
