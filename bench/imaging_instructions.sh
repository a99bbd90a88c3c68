#!/usr/bin/env bash
# Instructions per pass of each bench_imaging workload, counted by callgrind: each workload's
# pass is one call of a function of its own, collected alone (--toggle-collect), so the set-up,
# the service's thread and Google Benchmark's own work are not counted. Each workload runs twice,
# for MIN_TIME and for LONG_TIME seconds: the difference of the two counts over the difference
# of the calls is a pass without the first one's warming up (first use of fonts, code, caches).
#   bench/imaging_instructions.sh [BUILD_DIR] [MIN_TIME] [LONG_TIME]  (build-bench, 1, 20)
# Prints per workload: the calls and instructions of both runs, and the instructions per pass.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-bench}
MIN_TIME=${2:-1}
LONG_TIME=${3:-20}
BENCH=$BUILD_DIR/bench/bench_imaging
[ -x "$BENCH" ] || { echo "imaging_instructions: $BENCH is not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "imaging_instructions: valgrind is missing" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
run() {  # benchmark, function, seconds: "instructions calls"
  local out="$WORK/$1.$3.out"
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect="*$2*" "$BENCH" --benchmark_filter="^$1(/|$)" \
    --benchmark_min_time="$3" >/dev/null 2>&1
  callgrind_annotate --tree=caller --inclusive=yes "$out" | python3 -c '
import re, sys
fn = sys.argv[2]
lines = sys.stdin.read().splitlines()
total = calls = 0
for i, line in enumerate(lines):
    # The function itself ("*") with its callers ("<", "(Nx)") on the lines above it.
    if re.match(r"\s*[\d,]+ \([^)]*\)\s+\*\s", line) and ("::" + fn + "(") in line:
        total = int(line.split()[0].replace(",", ""))
        j = i - 1
        while j >= 0 and "<" in lines[j]:
            m = re.search(r"\((\d[\d,]*)x\)", lines[j])
            calls += int(m.group(1).replace(",", "")) if m else 0
            j -= 1
        break
print(total, calls)
' "$1" "$2"
}
count() {  # benchmark, function
  read -r i1 c1 <<<"$(run "$1" "$2" "$MIN_TIME")"
  read -r i2 c2 <<<"$(run "$1" "$2" "$LONG_TIME")"
  python3 -c '
import sys
n, i1, c1, i2, c2 = sys.argv[1], *map(int, sys.argv[2:])
per = (i2 - i1) // (c2 - c1) if c2 > c1 else i2 // max(c2, 1)
print(f"{n}: {c1} calls {i1:,} / {c2} calls {i2:,}: {per:,} instructions per pass")
' "$1" "$i1" "$c1" "$i2" "$c2"
}
count BM_FetchTwentyPagesAndShowTheFirst FetchAndShowOnce
count BM_SameExchangesBareWithLibcurl ReplayOnce
count BM_SameExchangesOfARepeatedFetchBareWithLibcurl ReplayOnce
count BM_ShowOneG4PageFitted ShowFittedOnce
count BM_DecodeG4PageWithLibtiff DecodeOnce
count BM_DecodeG4PageWithLibtiffUnmapped DecodeOnce
