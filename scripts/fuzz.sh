#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) into build-fuzz and runs each on
# its seed corpus for FUZZ_SECONDS (20) seconds, as many at once as there are cores. New inputs
# go to a scratch folder, never into the repository. Any finding (a crash, a leak, an abort, a
# time-out of one input) fails the run; its input and log stay in build-fuzz/findings.
# --build-only builds the targets and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCORVINEL_FUZZ=ON -DCORVINEL_TESTS=OFF -DCORVINEL_GUI=OFF -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only"
cmake --build build-fuzz -j "$jobs" --target fuzzers
[ "${1:-}" = --build-only ] && exit 0

findings=build-fuzz/findings
rm -rf "$findings" build-fuzz/corpus
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local program=$1 seeds=$2 seconds=$3 findings=$4
  local name
  name=$(basename "$program")
  local scratch=build-fuzz/corpus/$name
  mkdir -p "$scratch"
  local dirs=("$scratch")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$name-" "${dirs[@]}" >"$findings/$name.log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs' "$findings/$name.log" | tail -n 1 || true)"
    rm -f "$findings/$name.log"
  else
    echo "$name: FINDING, see $findings/$name.log"
    tail -n 30 "$findings/$name.log"
    return 1
  fi
}
export -f run_one

if xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" '"$seconds $findings" < build-fuzz/fuzzers.txt
then
  echo "fuzzing: no findings"
else
  echo "fuzzing: findings in $findings" >&2
  exit 1
fi
