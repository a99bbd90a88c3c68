#!/usr/bin/env bash
# The comparisons for bench_imaging:
#  - curl fetching the 20 page answers of BM_FetchTwentyPagesAndShowTheFirst one by one into
#    files, from the same service (bench_imaging --serve);
#  - tiffcp -c none on the 2550 x 3300 G4 page of BM_ShowOneG4PageFitted (bench_imaging
#    --write-page).
#   bench/imaging_curl.sh [BUILD_DIR] [PASSES]     (defaults: build-bench, 10)
# Prints the mean milliseconds per pass of each.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-bench}
PASSES=${2:-10}
BENCH=$BUILD_DIR/bench/bench_imaging
[ -x "$BENCH" ] || { echo "imaging_curl: $BENCH is not built" >&2; exit 1; }
command -v tiffcp >/dev/null || { echo "imaging_curl: tiffcp (libtiff-tools) is missing" >&2; exit 1; }

WORK=$(mktemp -d)
QT_QPA_PLATFORM=offscreen "$BENCH" --serve >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
trap 'kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
PORT=""
for _ in $(seq 1 300); do
  PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "imaging_curl: the service did not start" >&2; exit 1; }

URL="http://127.0.0.1:$PORT/link/ZevazuVedararOrarir.dll?OrderID=1001&Company=&Action=GETIMAGEPAGE&UserID=bench&County=Kane&Compression=&ImageID=1234"
start=$(date +%s%N)
for _ in $(seq 1 "$PASSES"); do
  rm -f "$WORK"/page.*
  for page in $(seq 1 20); do
    curl -sS --fail -o "$WORK/page.$page" "$URL&PageNo=$page"
  done
done
end=$(date +%s%N)
echo "curl, 20 pages one by one into files ($(cat "$WORK"/page.* | wc -c) bytes):" \
     "$(( (end - start) / PASSES / 1000000 )) ms per pass"

"$BENCH" --write-page="$WORK/g4.tif" 2>/dev/null
start=$(date +%s%N)
for _ in $(seq 1 "$PASSES"); do
  tiffcp -c none "$WORK/g4.tif" "$WORK/plain.tif"
done
end=$(date +%s%N)
echo "tiffcp -c none of one 2550x3300 G4 page ($(stat -c %s "$WORK/g4.tif") bytes):" \
     "$(( (end - start) / PASSES / 1000000 )) ms per pass"
