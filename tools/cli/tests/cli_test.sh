#!/bin/sh
# Runs corvinel-cli against corvinel-service with small fixtures.
# usage: cli_test.sh CLI SERVICE FIXTURES
set -u
CLI=$1
SERVICE=$2
FIXTURES=$3
WORK=$(mktemp -d)
PIDS=""
failures=0

cleanup() {
  for pid in $PIDS; do kill "$pid" 2>/dev/null; done
  for pid in $PIDS; do wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# start_service NAME [--fail RULE]...: starts a service on $SERVED (default the fixtures),
# sets PORT.
start_service() {
  name=$1
  shift
  "$SERVICE" --fixtures "${SERVED:-$FIXTURES}" --record "$WORK/$name.jsonl" "$@" >"$WORK/$name.out" 2>&1 &
  PIDS="$PIDS $!"
  PORT=""
  for _ in $(seq 1 100); do
    PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/$name.out")
    [ -n "$PORT" ] && return 0
    sleep 0.1
  done
  echo "service $name did not start" >&2
  cat "$WORK/$name.out" >&2
  exit 1
}

# expect_run CODE NAME ARGS...: runs the client; stdout in $WORK/NAME.stdout, stderr in .stderr.
expect_run() {
  code=$1
  name=$2
  shift 2
  "$CLI" "$@" >"$WORK/$name.stdout" 2>"$WORK/$name.stderr"
  got=$?
  [ "$got" -eq "$code" ] || fail "$name: exit $got, expected $code; stderr: $(cat "$WORK/$name.stderr")"
}

contains() {  # contains NAME FILE-SUFFIX TEXT
  grep -qF -- "$3" "$WORK/$1.$2" || fail "$1: $2 lacks '$3'"
}

count() {  # count NAME TEXT EXPECTED: lines of stdout holding TEXT
  n=$(grep -cF -- "$2" "$WORK/$1.stdout")
  [ "$n" -eq "$3" ] || fail "$1: $n lines with '$2', expected $3"
}

start_service main
BASE="http://127.0.0.1:$PORT"
ARGS="--home $BASE/home --link $BASE/link --county Kane --user u1 --company Acme --order 1001"

# load: the order as its record XML document; one LOGEVENTS per stored search set.
expect_run 0 load $ARGS load
contains load stdout '<ORDERINFO RecordID="501" OrderID="1001"'
count load '<SearchSet ' 2
[ "$(grep -c '"action":"LOGEVENTS"' "$WORK/main.jsonl")" -eq 2 ] || fail "load: LOGEVENTS count"
# The client's URL: the order and company given, the user and county, compressed by default.
grep '"action":"LOADORDER"' "$WORK/main.jsonl" | tail -1 >"$WORK/load.sent"
contains load sent '"query":"OrderID=1001&Company=Acme&Action=LOADORDER&UserID=u1&County=Kane&Compression=COMPRESSION_UZIP&ImageID=0&PageNo=0"'

# Searches: options from the settings (the three settings requests, then the row limit).
expect_run 0 name $ARGS search-name SMITH JOHN
count name '<Index ' 3
contains name stdout 'DocNo="2023-000342"'
grep '"action":"SEARCH"' "$WORK/main.jsonl" | tail -1 >"$WORK/name.sent"
contains name sent 'Last=\"SMITH\" First=\"JOHN\"'
contains name sent 'MaxRows=\"500\"'
contains name sent 'SearchType=\"NAME\"'
for action in LOADCOUNTYMASTEROPTIONS GETCOMPANYID LOADCOUNTYOPTIONS THINCLIENTMAXROWS; do
  grep -q "\"action\":\"$action\"" "$WORK/main.jsonl" || fail "search-name: no $action"
done

expect_run 0 book $ARGS search-book 812 44
grep '"action":"SEARCH"' "$WORK/main.jsonl" | tail -1 >"$WORK/book.sent"
contains book sent 'BookNo=\"812\" PageNo=\"44\"'
contains book sent 'SearchType=\"BOOK\"'

expect_run 0 doc $ARGS --compression 0 search-doc 2023-000117
grep '"action":"SEARCH"' "$WORK/main.jsonl" | tail -1 >"$WORK/doc.sent"
contains doc sent '"compressed":false'
contains doc sent '&Compression=&'
contains doc sent 'DocNo=\"2023-000117\"'

# settings: the county options as the service sent them.
expect_run 0 settings $ARGS settings
contains settings stdout 'EffectiveDate=01/15/2024'
count settings '=' 8

# page: the bytes as served, and the file only after a complete download.
expect_run 0 page $ARGS page 7001 1 "$WORK/page.tif"
cmp -s "$WORK/page.tif" "$FIXTURES/GETIMAGEPAGE" || fail "page: bytes differ"
grep -q '"action":"LOGEVENTS".*VIEW' "$WORK/main.jsonl" || fail "page: no VIEW event"
expect_run 1 nopage $ARGS page 7001 1 "$WORK/missing/page.tif"
contains nopage stderr 'Could not create file'
[ ! -e "$WORK/missing" ] || fail "nopage: left something behind"

# A page that is no TIFF image (an error page answered with 200, another format) is refused:
# exit 1, the reason on stderr, an earlier FILE kept and nothing else left behind.
for kind in html png; do
  mkdir -p "$WORK/$kind"
  cp "$FIXTURES"/* "$WORK/$kind/"
done
printf '<html><body><h1>Image server busy</h1></body></html>' >"$WORK/html/GETIMAGEPAGE"
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\000\010' >"$WORK/png/GETIMAGEPAGE"
for kind in html png; do
  SERVED="$WORK/$kind"
  start_service "$kind"
  SERVED=""
  mkdir -p "$WORK/out-$kind"
  printf 'old page' >"$WORK/out-$kind/p.tif"
  expect_run 1 "page-$kind" --home "http://127.0.0.1:$PORT/home" --link "http://127.0.0.1:$PORT/link" \
    --county Kane --user u1 --company Acme --order 1001 page 7001 1 "$WORK/out-$kind/p.tif"
  [ "$(cat "$WORK/out-$kind/p.tif")" = "old page" ] || fail "page-$kind: FILE changed"
  [ "$(ls -A "$WORK/out-$kind")" = "p.tif" ] || fail "page-$kind: left $(ls -A "$WORK/out-$kind")"
  [ ! -s "$WORK/page-$kind.stdout" ] || fail "page-$kind: printed a file name"
done
contains page-html stderr 'The service answered with text instead of the page image'
contains page-png stderr 'The page is not a TIFF image: '

# Failures: the client's message on stderr, exit 1.
start_service failing --fail 'SEARCH=status:503:Search Desk Busy' --fail 'LOADORDER=status:500'
FBASE="http://127.0.0.1:$PORT"
FARGS="--home $FBASE/home --link $FBASE/link --county Kane --user u1 --company Acme --order 1001"
expect_run 1 busy $FARGS search-book 1 2
contains busy stderr 'Search Desk Busy (SEARCH)'
expect_run 1 county $FARGS load
contains county stderr 'This County is not available at this time.  Please try again later.'
[ ! -s "$WORK/county.stdout" ] || fail "county: printed an order"

# Usage.
expect_run 0 help --help
contains help stdout 'search-name LAST [FIRST]'
contains help stdout '--compression 0|1'
expect_run 2 nohome --link "$BASE" --county K --user u --company c --order 1 load
expect_run 2 badcmd $ARGS fly
expect_run 2 badcomp $ARGS --compression 2 load
expect_run 2 badpage $ARGS page x 1 "$WORK/p.tif"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "corvinel-cli: all checks passed"
