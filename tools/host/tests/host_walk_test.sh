#!/bin/sh
# Runs corvinel-host offscreen against corvinel-service with the demo fixtures and checks the
# printed walk and the screenshots. Arguments: HOST SERVICE FIXTURES
set -eu
HOST=$1
SERVICE=$2
FIXTURES=$3
WORK=$(mktemp -d)
SERVICE_PID=""
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- host output:" >&2; cat "$WORK/host.out" >&2 2>/dev/null || true; exit 1; }

export CORVINEL_ROOT="$WORK/root"
"$SERVICE" --port 0 --fixtures "$FIXTURES" --record "$WORK/requests.jsonl" >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { cat "$WORK/service.out" >&2; fail "the service did not start"; }
BASE="http://127.0.0.1:$PORT"

rc=0
"$HOST" --offscreen --walk --shots "$WORK/shots" --home "$BASE/home" --link "$BASE/link" \
  --user demo --company "Acme Title" --county Kane --order 1001 >"$WORK/host.out" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "corvinel-host exited with $rc"

# The walk in order: created, properties set, Display, the tree, a step per node, unloaded.
expect_in_order() {
  last=0
  for pattern in "$@"; do
    line=$(grep -n -F -- "$pattern" "$WORK/host.out" | head -n 1 | cut -d: -f1)
    [ -n "$line" ] || fail "missing: $pattern"
    [ "$line" -gt "$last" ] || fail "out of order: $pattern"
    last=$line
  done
}
expect_in_order "created SearchManager {" "set HomeURI = $BASE/home" "set LinkURI = $BASE/link" \
  "set CompanyName = Acme Title" "call Display(1001, Kane)" "Display returned" \
  "tree: All" "tree:   Parties" "tree:   Properties" "tree:   Other" \
  "select All" "select Parties" "walk done:" "library unloaded"
grep -q "^tree:     Smith, John" "$WORK/host.out" || fail "the order's search is not in the tree"
# The order really came from the service.
grep -q '"action":"LOADORDER"' "$WORK/requests.jsonl" || fail "no LOADORDER request"

# One PNG per step, each a real image.
nodes=$(grep -c "^select " "$WORK/host.out")
shots=$(ls "$WORK/shots"/*.png | wc -l)
[ "$shots" -eq $((nodes + 1)) ] || fail "$shots screenshots for $nodes nodes"
for png in "$WORK/shots"/*.png; do
  head -c 8 "$png" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "$png is no PNG"
  [ "$(wc -c <"$png")" -gt 1000 ] || fail "$png is empty"
done
echo "host walk: $nodes nodes, $shots screenshots"
