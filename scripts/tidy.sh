#!/usr/bin/env bash
# clang-tidy (the root .clang-tidy) over the C++ files a change touches:
#   scripts/tidy.sh [BASE_REF]   the .cpp files changed since BASE_REF (default HEAD~1, working
#                                tree included), and for a changed header the .cpp of its name
#   scripts/tidy.sh FILE...      those files (a header: the .cpp of its name)
# Needs the compile commands of a configured build (BUILD_DIR, default build); a file that build
# does not compile is passed over. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/compile_commands.json" ] ||
  { echo "tidy: $build/compile_commands.json is missing; configure $build first" >&2; exit 2; }

clang_tidy=${CLANG_TIDY:-}
if [ -z "$clang_tidy" ]; then
  for candidate in clang-tidy-14 clang-tidy; do
    if command -v "$candidate" >/dev/null; then
      clang_tidy=$candidate
      break
    fi
  done
fi
[ -n "$clang_tidy" ] || { echo "tidy: clang-tidy is not installed" >&2; exit 2; }

changed=()
if (($# == 0)) || { (($# == 1)) && [ ! -e "$1" ]; }; then
  base=${1:-HEAD~1}
  if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    echo "tidy: no commit $base here (a shallow clone?); nothing to check"
    exit 0
  fi
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.h' '*.cpp')
else
  changed=("$@")
fi

# The .cpp files: those changed, and the one beside each changed header; only what the build
# compiles (so not the moc files, which are not in the tree).
mapfile -t files < <(
  for f in "${changed[@]}"; do
    case $f in
      *.cpp) echo "$f" ;;
      *.h) [ -f "${f%.h}.cpp" ] && echo "${f%.h}.cpp" ;;
    esac
  done | sort -u |
    python3 -c '
import json, os, sys
known = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for line in sys.stdin:
    f = line.strip()
    if f and os.path.realpath(f) in known:
        print(f)
' "$build/compile_commands.json")
if ((${#files[@]} == 0)); then
  echo "tidy: no compiled C++ file changed"
  exit 0
fi

# Findings in the project's own headers count; the system's, Qt's and the generated ones do not.
folders=$(git ls-files -- '*.h' | cut -d/ -f1 | sort -u | paste -sd'|')
header_filter="^$PWD/($folders)/"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The compile commands without the precompiled headers of the GUI targets: gcc's are nothing
# clang reads, and each file includes what it uses itself.
mkdir "$out/db"
python3 -c '
import json, re, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    e["command"] = re.sub(r" -Winvalid-pch| -include \S*cmake_pch\.hxx", "", e["command"])
json.dump(entries, open(sys.argv[2], "w"))
' "$build/compile_commands.json" "$out/db/compile_commands.json"
# gcc's own warning flags in the compile commands mean nothing to clang: not a finding.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  '"$0" -p "$1" --quiet --header-filter="$2" --extra-arg=-Wno-unknown-warning-option "$3" \
     >"$4/$(echo "$3" | tr / _).log" 2>&1 || echo "$3" >>"$4/failed"' \
  "$clang_tidy" "$out/db" "$header_filter" {} "$out"
if [ -f "$out/failed" ]; then
  cat "$out"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2 || true
  echo "tidy: findings in $(sort -u "$out/failed" | paste -sd' ')" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files, no findings"
