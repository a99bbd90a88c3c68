#!/usr/bin/env bash
# Demo of the host without screens: starts the search-manager service with the demo fixtures on a
# free port, loads an order and runs a name search through corvinel-cli, prints what came back
# and stops the service. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE=$BUILD_DIR/tools/service/corvinel-service
CLI=$BUILD_DIR/tools/cli/corvinel-cli
for program in "$SERVICE" "$CLI"; do
  [ -x "$program" ] || { echo "demo-cli: $program is not built" >&2; exit 1; }
done

WORK=$(mktemp -d)
"$SERVICE" --port 0 --fixtures tests/fixtures/demo --record "$WORK/requests.jsonl" \
  >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
stop() {
  kill "$SERVICE_PID" 2>/dev/null || true
  wait "$SERVICE_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap stop EXIT

PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
  [ -n "$PORT" ] && break
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "demo-cli: the service did not start:" >&2
  cat "$WORK/service.out" >&2
  exit 1
fi
BASE="http://127.0.0.1:$PORT"
echo "Service: corvinel-service on $BASE (fixtures tests/fixtures/demo)"
ARGS=(--home "$BASE/home" --link "$BASE/link" --county "Kane" --user demo
      --company "Acme Title" --order 1001)

echo
echo "\$ corvinel-cli ... load"
"$CLI" "${ARGS[@]}" load
echo
echo "\$ corvinel-cli ... search-name SMITH JOHN"
"$CLI" "${ARGS[@]}" search-name SMITH JOHN
echo
echo "Requests the service received:"
sed -n 's/.*"base":"\([^"]*\)".*"action":"\([^"]*\)".*"parts":\([0-9]*\).*/  \2 (\1)/p' \
  "$WORK/requests.jsonl"
