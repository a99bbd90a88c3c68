#!/usr/bin/env bash
# The comparison for bench_road: the same 5 MB body compressed with zlib (level 9, python3's
# zlib module) and posted with curl, once per loop pass, to a corvinel-service started here.
#   bench/road_curl.sh [BUILD_DIR] [PASSES]     (defaults: build-bench, 10)
# Prints the mean milliseconds per pass; compare with bench_road's BM_RoadFiveMegabytes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-bench}
PASSES=${2:-10}
SERVICE=$BUILD_DIR/tools/service/corvinel-service
BENCH=$BUILD_DIR/bench/bench_road
for program in "$SERVICE" "$BENCH"; do
  [ -x "$program" ] || { echo "road_curl: $program is not built" >&2; exit 1; }
done

WORK=$(mktemp -d)
"$SERVICE" --port 0 >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
trap 'kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "road_curl: the service did not start" >&2; exit 1; }

"$BENCH" --write-body="$WORK/body"
URL="http://127.0.0.1:$PORT/link/ZevazuVedararOrarir.dll?OrderID=1001&Company=&Action=SADATASAVE&UserID=bench&County=Kane&Compression=COMPRESSION_UZIP&ImageID=0&PageNo=0"

start=$(date +%s%N)
for _ in $(seq 1 "$PASSES"); do
  python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), 9))' \
    <"$WORK/body" >"$WORK/body.z"
  curl -sS -o /dev/null --fail -H 'Content-Type: application/octet-stream' \
    --data-binary "@$WORK/body.z" "$URL"
done
end=$(date +%s%N)
echo "zlib (python3, level 9) + curl POST of $(stat -c %s "$WORK/body") bytes" \
     "($(stat -c %s "$WORK/body.z") compressed): $(( (end - start) / PASSES / 1000000 )) ms per pass"
