#!/bin/sh
# Checks a program's help: --help and -h exit 0 with the same text on stdout and nothing on
# stderr, the text starts with "usage: NAME", and each TEXT (an option, an example address) is in
# it. An unknown option still fails with exit 2.
# usage: help_test.sh PROGRAM NAME TEXT...
set -u
PROGRAM=$1
NAME=$2
shift 2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for flag in --help -h; do
  "$PROGRAM" "$flag" >"$WORK/out$flag" 2>"$WORK/err$flag"
  code=$?
  [ "$code" -eq 0 ] || fail "$NAME $flag: exit $code; stderr: $(cat "$WORK/err$flag")"
  [ -s "$WORK/err$flag" ] && fail "$NAME $flag wrote to stderr: $(cat "$WORK/err$flag")"
done
cmp -s "$WORK/out--help" "$WORK/out-h" || fail "$NAME: --help and -h differ"
head -n 1 "$WORK/out--help" | grep -q "^usage: $NAME " || fail "$NAME --help: no \"usage: $NAME\" line first"
for text in "$@"; do
  grep -qF -- "$text" "$WORK/out--help" || fail "$NAME --help lacks '$text'"
done

"$PROGRAM" --no-such-option >/dev/null 2>&1
code=$?
[ "$code" -eq 2 ] || fail "$NAME --no-such-option: exit $code, expected 2"

if [ "$failures" -ne 0 ]; then
  echo "--- $NAME --help:" >&2
  cat "$WORK/out--help" >&2
  exit 1
fi
echo "$NAME --help: ok"
