#!/usr/bin/env bash
# Reads a Word export of the results (".doc", an RTF table) with a real word processor:
# LibreOffice converts it to PDF in Arial or its metric twin Liberation Sans, and every word of
# every cell, headings and values, must stand whole on the pages (pdftotext): a word the reader
# broke inside a cell shows as two pieces. Prints the words not whole, the page's size and where
# the PDF and a picture of the first page (pdftoppm) are.
#   usage: scripts/check-word-export.sh [--no-install] EXPORT.doc [OUT_DIR]
# Installs libreoffice-writer and fonts-liberation2 when they are missing, unless --no-install
# is given: then it exits with 3, having checked nothing, where either is missing.
# Exit status: 0 every word whole, 1 a word broken (or no PDF), 2 usage, 3 cannot check here.
set -euo pipefail

install=1
if [[ "${1:-}" == "--no-install" ]]; then
  install=0
  shift
fi
if [[ $# -lt 1 || $# -gt 2 || "$1" == "--help" || "$1" == "-h" ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  [[ $# -ge 1 && ( "$1" == "--help" || "$1" == "-h" ) ]] && exit 0
  exit 2
fi
export_file="$1"
[[ -f "$export_file" ]] || { echo "check-word-export: no file $export_file" >&2; exit 2; }

# Arial itself or Liberation Sans, whose every letter is as wide as Arial's: the widths the
# export sizes its columns by. Another face in its place breaks words no export could keep whole.
arial_twin() { fc-list ':family=Arial' family | grep -q . || fc-list ':family=Liberation Sans' family | grep -q .; }
missing=()
command -v soffice >/dev/null || missing+=(libreoffice-writer)
command -v fc-list >/dev/null && arial_twin || missing+=(fonts-liberation2)
for tool in pdftotext pdfinfo pdffonts pdftoppm; do
  command -v "$tool" >/dev/null || { missing+=(poppler-utils); break; }
done
command -v python3 >/dev/null || missing+=(python3)
if ((${#missing[@]})); then
  if ((install == 0)); then
    echo "check-word-export: cannot check here, not installed: ${missing[*]}" >&2
    exit 3
  fi
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "check-word-export: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

out="${2:-$(mktemp -d)}"
mkdir -p "$out"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT

name="$(basename "${export_file%.*}")"
# As the file is saved: ".doc", which the reader recognises as RTF by its content.
[[ "$export_file" -ef "$out/$name.doc" ]] || cp "$export_file" "$out/$name.doc"
soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir "$out" \
  "$out/$name.doc" >"$out/$name.convert.log" 2>&1
pdf="$out/$name.pdf"
[[ -s "$pdf" ]] || { echo "check-word-export: no PDF (see $out/$name.convert.log)" >&2; exit 1; }

# The faces the reader set the text in (subset prefixes dropped).
faces="$(pdffonts "$pdf" | tail -n +3 | awk '{print $1}' | sed 's/^[A-Z]\{6\}+//' | sort -u)"
others="$(grep -v -E '^(Arial|LiberationSans)' <<<"$faces" || true)"
if [[ -n "$others" ]]; then
  echo "check-word-export: cannot check here, the reader set the text in $(echo $others)" \
       "in place of Arial (install fonts-liberation2)" >&2
  exit 3
fi

pdftotext -layout "$pdf" "$out/$name.txt"
pdftoppm -f 1 -l 1 -r 60 -png -singlefile "$pdf" "$out/$name.page1"
status=0
python3 - "$export_file" "$out/$name.txt" <<'EOF' || status=$?
import collections, re, sys
rtf = open(sys.argv[1], encoding="cp1252").read()
cells = []  # (row, column, text)
for r, chunk in enumerate(re.split(r"\\row(?![a-z])", rtf)[:-1], 1):
    for c, cell in enumerate(re.split(r"\\cell(?![a-z])", chunk)[:-1], 1):
        cell = cell[cell.rfind("\\intbl"):]
        cell = re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252"), cell)
        cell = re.sub(r"\\([{}\\])", r"\1", cell)
        cell = re.sub(r"\\[a-z]+-?\d* ?", " ", cell)
        cells.append((r, c, cell))
# Every word as often as the cells hold it; the heading row repeats on each page, so more is fine.
wanted = collections.Counter(w for _, _, text in cells for w in text.split())
found = collections.Counter(open(sys.argv[2], encoding="utf-8").read().split())
broken = sorted(w for w in wanted if found[w] < wanted[w])
print("%d rows, %d cells, %d words: %s" % (
    len({r for r, _, _ in cells}), len(cells), sum(wanted.values()),
    "every word whole" if not broken else "%d not whole" % len(broken)))
for w in broken:
    where = next((r, c) for r, c, text in cells if w in text.split())
    print("  not whole: %s (row %d, column %d)" % (w, where[0], where[1]))
sys.exit(1 if broken or not cells else 0)
EOF
pdfinfo "$pdf" | grep -E '^(Pages|Page size):' | sed 's/^/  /'
echo "  text in: $(echo $faces)"
echo "PDF: $pdf"
echo "first page: $out/$name.page1.png"
exit $status
