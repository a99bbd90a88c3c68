#!/usr/bin/env bash
# Demo of the host without screens: starts the search-manager service with the demo fixtures on a
# free port, loads an order and runs a name search through corvinel-cli, prints what came back
# and stops the service. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE=$BUILD_DIR/tools/service/corvinel-service
CLI=$BUILD_DIR/tools/cli/corvinel-cli
. scripts/lib/service.sh
require_built demo-cli "$SERVICE" "$CLI"

start_service demo-cli 100 --fixtures tests/fixtures/demo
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
