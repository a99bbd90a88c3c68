#!/usr/bin/env bash
# Demo of the host program: starts the search-manager service with the sample county plant (or,
# in a build without it, the demo fixtures) on a free port and starts corvinel-host at the order
# list of the demo user. Without a display the host runs offscreen: it opens order 1001 from the
# list, walks its searches, runs a new name search, a validated land search and a new book search,
# finds a plant document by book and page, writes a screenshot per step into ./screenshots (SHOTS
# overrides) and prints what it did.
# BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SHOTS=${SHOTS:-screenshots}
SERVICE=$BUILD_DIR/tools/service/corvinel-service
HOST=$BUILD_DIR/tools/host/corvinel-host
. scripts/lib/service.sh
require_built demo-host "$SERVICE" "$HOST"

# The sample store lives under the root, so what the demo saves is there on the next run.
export CORVINEL_ROOT=${CORVINEL_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/corvinel}
if "$SERVICE" --help 2>&1 | grep -q -- "--sample"; then
  SOURCE=(--sample --root "$CORVINEL_ROOT")
  WHAT="sample county plant"
else
  SOURCE=(--fixtures tests/fixtures/demo)
  WHAT="fixtures tests/fixtures/demo"
fi
start_service demo-host 300 "${SOURCE[@]}"
# The search manager's web pane runs Chromium, whose sandbox refuses to start as root (as in a
# container); an ordinary user keeps the sandbox.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
echo "Service: corvinel-service on $BASE ($WHAT)"
ARGS=(--home "$BASE/home" --link "$BASE/link" --user demo --company "Acme Title"
      --county Kane --order 1001)
# The walk's quick image search: a document of the plant by book and page.
WALK=()
PLANT=$CORVINEL_ROOT/service/plant/Kane.xml
if [ -f "$PLANT" ]; then
  read -r BOOK PAGE < <(sed -n 's/.*<Index ID="2" .* BookNo="\([^"]*\)" PageNo="\([^"]*\)" .*/\1 \2/p' \
    "$PLANT") || true
  [ -n "${BOOK:-}" ] && WALK=(--book "$BOOK" --page "$PAGE")
  # And a new name search for its first party.
  NAME=$(awk '/<Index ID="2" /{found=1} found && /<Name /{print; exit}' "$PLANT" |
    sed -n 's/.*Last="\([^"]*\)" First="\([^"]*\)".*/\1, \2/p') || true
  [ -n "${NAME:-}" ] && WALK+=(--name "$NAME")
  # And a new land search for its parcel.
  LAND=$(awk '/<Index ID="2" /{found=1} found && /<Legal /{print; exit}' "$PLANT" |
    sed -n 's/.*Lots="\([^"]*\)" Blocks="\([^"]*\)".* Subdivision="\([^"]*\)".*/\1|\2|\3/p') || true
  [ -n "${LAND:-}" ] && WALK+=(--land "$LAND")
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "\$ corvinel-host ${ARGS[*]}"
  "$HOST" "${ARGS[@]}"
else
  mkdir -p "$SHOTS"
  echo "No display: corvinel-host runs offscreen, screenshots into $SHOTS/"
  echo "\$ corvinel-host --offscreen --walk --shots $SHOTS ${ARGS[*]} ${WALK[*]}"
  # What the host did goes to the screen; what Qt and the web engine say on the way, to a log.
  LOG=$SHOTS/host-messages.log
  touch "$WORK/walk-started"
  rc=0
  "$HOST" --offscreen --walk --shots "$SHOTS" "${ARGS[@]}" "${WALK[@]}" 2>"$LOG" || rc=$?
fi
echo
echo "Requests the service received:"
sed -n 's/.*"base":"\([^"]*\)".*"action":"\([^"]*\)".*/  \2 (\1)/p' "$WORK/requests.jsonl"
if [ -n "${LOG:-}" ]; then
  echo
  SHOTS_N=$(find "$SHOTS" -maxdepth 1 -name '*.png' -newer "$WORK/walk-started" | wc -l)
  # Every print of the walk: the PDFs the print spool under the root kept.
  SPOOL=$CORVINEL_ROOT/spool/print
  PDFS_N=$(find "$SPOOL" -maxdepth 1 -name '*.pdf' -newer "$WORK/walk-started" 2>/dev/null | wc -l)
  if [ "$rc" -eq 0 ]; then
    echo "Done: the walk wrote $SHOTS_N screenshots into $SHOTS/ and printed $PDFS_N PDFs into" \
         "$SPOOL/; other messages of the host: $(wc -l <"$LOG") lines in $LOG."
  else
    echo "The walk failed (exit code $rc) after writing $SHOTS_N screenshots into $SHOTS/ and" \
         "printing $PDFS_N PDFs into $SPOOL/; the host's other messages are in $LOG."
    exit "$rc"
  fi
fi
