#!/usr/bin/env bash
# Formats the C++ files with clang-format and the root .clang-format.
#   scripts/format.sh [FILE...]          formats in place
#   scripts/format.sh --check [FILE...]  changes nothing; lists the files whose formatting differs
#                                        and fails when there is one
# Without files: every tracked *.h and *.cpp. Given files that are not C++ are passed over.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      clang_format=$candidate
      break
    fi
  done
fi
[ -n "$clang_format" ] || { echo "format: clang-format is not installed" >&2; exit 2; }

files=()
if (($#)); then
  for f in "$@"; do
    case $f in *.h | *.cpp) [ -f "$f" ] && files+=("$f") ;; esac
  done
else
  mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
fi
((${#files[@]})) || exit 0

if ((check == 0)); then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$clang_format" -i --style=file
  exit 0
fi

# clang-format reports every place that would change as "FILE:LINE:COL: error: ...
# [-Wclang-format-violations]"; each batch boils its report down to file names (or "FAILED: ..."
# when clang-format itself fails, e.g. on a broken .clang-format) so that parallel batches do not
# mix their lines.
batch='out=$("$0" --dry-run --Werror --style=file "$@" 2>&1) && exit 0
  names=$(printf "%s\n" "$out" |
    sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p" | sort -u)
  if [ -n "$names" ]; then printf "%s\n" "$names"
  else printf "FAILED: %s\n" "$(printf "%s\n" "$out" | head -n 1)"; fi'
differ=$(printf '%s\0' "${files[@]}" |
  { xargs -0 -P "$(nproc)" -n 16 sh -c "$batch" "$clang_format" || true; } | sort -u)
if grep -q '^FAILED: ' <<<"$differ"; then
  echo "format: clang-format failed:" >&2
  grep '^FAILED: ' <<<"$differ" | sort -u | head -n 3 >&2
  exit 2
fi
if [ -n "$differ" ]; then
  echo "format: these files differ from .clang-format (run scripts/format.sh FILE... to fix):" >&2
  echo "$differ" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
