# Shared by the demo scripts (sourced, after `set -euo pipefail`): checks the programs are built
# and runs corvinel-service ($SERVICE) on a free port for the length of the script.

# require_built NAME PROGRAM...: stops the script when a program is not built.
require_built() {
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$program" ] || { echo "$name: $program is not built" >&2; exit 1; }
  done
}

# start_service NAME TRIES ARG...: starts "$SERVICE" --port 0 ARG... recording its requests in
# $WORK/requests.jsonl, waits up to TRIES tenths of a second for its "listening on" line and sets
# WORK, SERVICE_PID and BASE. The service is stopped and $WORK removed when the script exits.
start_service() {
  local name=$1 tries=$2 port=""
  shift 2
  WORK=$(mktemp -d)
  "$SERVICE" --port 0 "$@" --record "$WORK/requests.jsonl" >"$WORK/service.out" 2>&1 &
  SERVICE_PID=$!
  trap stop_service EXIT
  for _ in $(seq 1 "$tries"); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
    [ -n "$port" ] && break
    kill -0 "$SERVICE_PID" 2>/dev/null || break  # it died: no use waiting
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "$name: the service did not start:" >&2
    cat "$WORK/service.out" >&2
    exit 1
  fi
  BASE="http://127.0.0.1:$port"
}

stop_service() {
  kill "$SERVICE_PID" 2>/dev/null || true
  wait "$SERVICE_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
