#!/usr/bin/env bash
# Reads a Word export of the results (".doc", an RTF table) with a real word processor:
# LibreOffice converts it to PDF, and every column heading of the table's first row must stand
# whole on the first page (pdftotext), each word of it unbroken. Prints the page's size and
# where the PDF and a picture of the page (pdftoppm) are.
#   usage: scripts/check-word-export.sh EXPORT.doc [OUT_DIR]
# Needs libreoffice-writer (apt-get install libreoffice-writer) and poppler-utils.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || "$1" == "--help" || "$1" == "-h" ]]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  [[ $# -ge 1 && ( "$1" == "--help" || "$1" == "-h" ) ]] && exit 0
  exit 2
fi
export_file="$1"
[[ -f "$export_file" ]] || { echo "check-word-export: no file $export_file" >&2; exit 2; }
for tool in soffice pdftotext pdfinfo pdftoppm python3; do
  command -v "$tool" >/dev/null ||
    { echo "check-word-export: $tool is not installed (libreoffice-writer, poppler-utils)" >&2; exit 2; }
done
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

pdftotext -f 1 -l 1 -layout "$pdf" "$out/$name.page1.txt"
pdftoppm -f 1 -l 1 -r 60 -png -singlefile "$pdf" "$out/$name.page1"
status=0
python3 - "$export_file" "$out/$name.page1.txt" <<'EOF' || status=$?
import re, sys
rtf = open(sys.argv[1], encoding="cp1252").read()
first = re.split(r"\\row(?![a-z])", rtf)[0]
headings = []
for cell in re.split(r"\\cell(?![a-z])", first)[:-1]:
    cell = cell[cell.rfind("\\intbl"):]
    cell = re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252"), cell)
    cell = re.sub(r"\\([{}\\])", r"\1", cell)
    cell = re.sub(r"\\[a-z]+-?\d* ?", " ", cell).strip()
    headings.append(cell)
page = open(sys.argv[2], encoding="utf-8").read()
tokens = set(page.split())
missing = [h for h in headings if h and not all(w in tokens for w in h.split())]
print("%d column headings, %d on the first page whole" % (len(headings), len(headings) - len(missing)))
for h in missing:
    print("  not whole on the page: %s" % h)
sys.exit(1 if missing or not headings else 0)
EOF
pdfinfo "$pdf" | grep -E '^(Pages|Page size):' | sed 's/^/  /'
echo "PDF: $pdf"
echo "first page: $out/$name.page1.png"
exit $status
