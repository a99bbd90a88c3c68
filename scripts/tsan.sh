#!/usr/bin/env bash
# ThreadSanitizer run: builds the test programs of the code that runs threads (no GUI) into
# build-tsan with -fsanitize=thread and runs their tests. A data race, a lock-order inversion or a
# thread leak fails the run. Findings inside third-party libraries are suppressed in
# scripts/tsan.supp, each with its reason.
#   scripts/tsan.sh [CTEST ARGUMENTS...]   (--build-only: build the programs and stop)
set -euo pipefail
cd "$(dirname "$0")/.."

# The test programs and their ctest labels (program:label), one entry per program.
programs="test_client:client test_imaging_cache:imaging_cache test_service:service"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=$(nproc)

targets=() labels=()
for entry in $programs; do
  targets+=("${entry%%:*}")
  labels+=("${entry#*:}")
done
label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DCORVINEL_GUI=OFF -DCORVINEL_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
[ "${1:-}" = --build-only ] && exit 0

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
# Left out: the --help tests (they need the programs, which this build leaves out, and run no
# threads) and the tests of time limits, which do not hold at ThreadSanitizer's speed (they run in
# the ASan build).
ctest --test-dir build-tsan -j "$((jobs * 2))" -L "$label_regex" -E '_help$|^AnswerLimits\.HugeAnswersFailFastWithBoundedMemory$' \
      --output-on-failure "$@"
