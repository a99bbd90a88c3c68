#!/bin/sh
# Runs corvinel-host offscreen against corvinel-service with the sample county plant and checks
# the printed walk and the screenshots: the demo user's order list, order 1001 opened from it in
# the search manager, its searches, a new name search, a validated land search and a new book
# search run through the criteria editor, a plant document found by book and page, the tax report
# of the order's property and a sanctions screening of its name search, the image icon of a
# search's first result opened with all its pages and that document printed to a PDF through the
# viewer, OCR of page 2 of the quick search's document (one file of all its pages) and a page
# scanned into that file, OCR of the
# icon's document's first page and of page 2 from the host's OCR menu, one page and then two
# scanned into it, a page deleted in the scan window, the analysis printed and then all documents
# of a search, a column added to the grid layout, and the order mailed.
# Arguments: HOST SERVICE
set -eu
HOST=$1
SERVICE=$2
WORK=$(mktemp -d)
SERVICE_PID=""
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
OUT="$WORK/host.out"
fail() { echo "FAIL: $*" >&2; echo "--- host output:" >&2; cat "$OUT" >&2 2>/dev/null || true; exit 1; }

export CORVINEL_ROOT="$WORK/root"
"$SERVICE" --port 0 --sample --root "$CORVINEL_ROOT" --record "$WORK/requests.jsonl" >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
PORT=""
for _ in $(seq 1 300); do
  PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$WORK/service.out")
  [ -n "$PORT" ] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || break
  sleep 0.1
done
[ -n "$PORT" ] || { cat "$WORK/service.out" >&2; fail "the service did not start"; }
BASE="http://127.0.0.1:$PORT"

# A document of the plant by a page that is not its first (any page finds it): the second record.
set -- $(sed -n 's/.*<Index ID="2" .* BookNo="\([^"]*\)" PageNo="\([^"]*\)" .* ImageID="\([^"]*\)" .* Pages="\([^"]*\)".*/\1 \2 \3 \4/p' \
  "$CORVINEL_ROOT/service/plant/Kane.xml")
[ $# -eq 4 ] || fail "no second document in the sample plant"
BOOK=$1; PAGE=$(($2 + $4 - 1)); IMAGE=$3; PAGES=$4
# The plant's back file (recorded in 2004) comes a document to a file.
FILED=$(sed -n 's/.*<Index ID="2" .* FiledDate="\([^"]*\)" .*/\1/p' "$CORVINEL_ROOT/service/plant/Kane.xml")
# Its first party, for a new name search.
NAME=$(awk '/<Index ID="2" /{found=1} found && /<Name /{print; exit}' "$CORVINEL_ROOT/service/plant/Kane.xml" |
  sed -n 's/.*Last="\([^"]*\)" First="\([^"]*\)".*/\1, \2/p')
[ -n "$NAME" ] || fail "no party on the second document of the sample plant"
# And its parcel, for a new land search.
LAND=$(awk '/<Index ID="2" /{found=1} found && /<Legal /{print; exit}' "$CORVINEL_ROOT/service/plant/Kane.xml" |
  sed -n 's/.*Lots="\([^"]*\)" Blocks="\([^"]*\)".* Subdivision="\([^"]*\)".*/\1|\2|\3/p')
[ -n "$LAND" ] || fail "no land on the second document of the sample plant"
LOT=${LAND%%|*}

run_host() {
  "$HOST" --offscreen --home "$BASE/home" --link "$BASE/link" --user demo --company "Acme Title" \
    --county Kane "$@" >"$OUT" 2>&1
}

# The order a list does not hold cannot be opened from it.
rc=0
run_host --walk --order 9999 || rc=$?
[ "$rc" -ne 0 ] || fail "a walk to an order not in the list succeeded"
grep -q "^walk: order 9999 is not in the order list" "$OUT" || fail "no word of the missing order"
grep -q "^call Display" "$OUT" && fail "the search manager was asked to open a missing order"

rc=0
run_host --walk --shots "$WORK/shots" --order 1001 --book "$BOOK" --page "$PAGE" --name "$NAME" --land "$LAND" || rc=$?
[ "$rc" -eq 0 ] || fail "corvinel-host exited with $rc"

# The walk in order: the controls, the order list loaded, the order opened from it by its
# request, the tree, a step per node, the quick image search and its request, unloaded.
expect_in_order() {
  last=0
  for pattern in "$@"; do
    # The first match after the previous pattern's line (a line may come more than once).
    line=$(tail -n "+$((last + 1))" "$OUT" | grep -n -F -- "$pattern" | head -n 1 | cut -d: -f1)
    [ -n "$line" ] || fail "missing or out of order: $pattern"
    last=$((last + line))
  done
}
expect_in_order "created OrderForm {" "created SearchManager {" \
  "set CompanyName = Acme Title" "set Company = Acme Title" "set County = Kane" \
  "orders: 1001" "screenshot $WORK/shots/00-orders.png" "open 1001 from the order list" \
  "OrderForm event OnDblClick" "  open order 1001" "call Display(1001, Kane)" "Display returned" \
  "screenshot $WORK/shots/01-order_1001.png" \
  "tree: All" "tree:   Parties" "tree:   Properties" "tree:   Other" "tree: Tax Status:" \
  "select All" "select Parties" "searches walked:" \
  "new search: name $NAME" "screenshot $WORK/shots/11-criteria_name_" "new node: " \
  "new search: land $LAND" "acreage_selector.png" "new node: Pid " \
  "new search: book $BOOK page $PAGE" "new node: Bk $BOOK Pg $PAGE: " \
  "quick image search book $BOOK page $PAGE" "OrderForm event OnDblClick" "  view image $IMAGE" \
  "tax report shown: Tax Status:" "screenshot $WORK/shots/" "screened: " \
  "click the image icon of the first result of " \
  "page menu: All Pages, First Page, First and Last Page, Select Page" "choose All Pages" \
  "SearchManager event OnDblClick" "  view image " \
  "properties of SearchManager" "property sheet rows: " "sheet wrote 1: UserName = demo (sheet)" \
  "layout: add " "layout: Layout Saved." "reply address asked: " "mail: From: " \
  "walk done" "library unloaded"
grep -q "^new node: Pid .* Lt $LOT " "$OUT" || fail "the land search's node does not name lot $LOT"
grep -q "^property sheet rows: [0-9]*, HomeURI = $BASE/home\$" "$OUT" || fail "the sheet does not show HomeURI"
# The icon's request: the row's image with all its pages.
ICON_IMAGE=$(sed -n '/^choose All Pages$/,$s/^  view image \([0-9][0-9]*\) pages ALL$/\1/p' "$OUT" | head -n 1)
[ -n "$ICON_IMAGE" ] && [ "$ICON_IMAGE" -gt 0 ] || fail "the image icon sent no ALL request with an image"
# The demo order's stored searches: a name, a legal, an address and a book and page.
grep -q "^tree:     Bk [0-9]* Pg [0-9]*" "$OUT" || fail "the order's book search is not in the tree"
[ "$(grep -c '^tree:     ' "$OUT")" -ge 4 ] || fail "the order's searches are not all in the tree"
# The image goes to the viewer when the library has one.
if grep -q "^created VelmorTiffViewer {" "$OUT"; then
  grep -q "^  VelmorTiffViewer.Display done" "$OUT" || fail "the viewer did not show the image"
  grep -q '"action":"GETIMAGEPAGE"' "$WORK/requests.jsonl" || fail "the viewer fetched no page"
  expect_in_order "choose All Pages" "  view image $ICON_IMAGE pages ALL" \
    "  VelmorTiffViewer.Display done" "viewer in front" "walk done"
  grep -q "\"action\":\"GETIMAGEPAGE\".*\"ImageID\":\"$ICON_IMAGE\"" "$WORK/requests.jsonl" ||
    fail "the viewer fetched no page of image $ICON_IMAGE"
  # OCR of the page shown: the first grantee, selected on the page and copied as a name, is the
  # plant's name of that party (last name first).
  GRANTEE=$(awk -v image="ImageID=\"$ICON_IMAGE\"" '
    index($0, image) { found = 1 }
    found && /<PartySecond>/ { second = 1; next }
    second && /<Name / { match($0, /Full="[^"]*"/); print substr($0, RSTART + 6, RLENGTH - 7); exit }' \
    "$CORVINEL_ROOT/service/plant/Kane.xml")
  [ -n "$GRANTEE" ] || fail "image $ICON_IMAGE has no grantee in the plant"
  expect_in_order "viewer OCR on" "OCR the page shown" "copied as a name: $GRANTEE" \
    "next page" "OCR page 2" "page 2 reads: PAGE 2 OF" "walk done"
  # The quick search's document, when it came as one file, is read on its page 2 from that
  # file: the viewer recognises the page shown, not the file's first.
  if [ "${FILED##*/}" = 2004 ] && grep -q "^viewer OCR on" "$OUT"; then
    expect_in_order "  view image $IMAGE" \
      "the document shown came as one file: D$(printf '%07d' "$IMAGE").001, $PAGES pages" \
      "next page" "OCR page 2 of the one file" "page 2 of the one file reads: PAGE 2 OF $PAGES" \
      "click the image icon of the first result of "
  fi
  # A page scanned into that document joins its one file as its last page: the scan window's
  # list, its viewer and the file count it at once.
  if [ "${FILED##*/}" = 2004 ] && grep -q "^viewer Scan and Redaction on" "$OUT"; then
    ONE=$((PAGES + 1))
    expect_in_order "  view image $IMAGE" "open the scan window on the one file" \
      "scan window on the one file: $PAGES pages" "scan one page into the one file from the flatbed" \
      "after one page into the one file: $ONE pages, line $ONE selected, the viewer on $ONE/$ONE" \
      "D$(printf '%07d' "$IMAGE").001 holds $ONE pages" "click the image icon of the first result of "
  fi
  # Scanning: one page and then two from the test device's flatbed join the document shown, a
  # two-page TIFF written under the root is imported after them, the one page scanned first is
  # selected and deleted, and one area of the first page is redacted with a backup of the page
  # file beside it.
  SHOWN=$(sed -n 's/^scan window: \([0-9][0-9]*\) pages$/\1/p' "$OUT")
  [ -n "$SHOWN" ] && [ "$SHOWN" -gt 0 ] || fail "the scan window did not list the document's pages"
  expect_in_order "viewer Scan and Redaction on" "copied as a name: " "open the scan window" \
    "scan window: $SHOWN pages" "scan one page from the flatbed" \
    "the scanner's own settings: OK" "after one page: $((SHOWN + 1)) pages" \
    "scan 2 pages from the flatbed" \
    "the scanner's own settings: OK" "after the scan: $((SHOWN + 3)) pages" \
    "import $CORVINEL_ROOT/import-" "after the import: $((SHOWN + 5)) pages" \
    "delete page $((SHOWN + 1)) of the list: " "after the delete: $((SHOWN + 4)) pages" \
    "open Redaction" "drag a rectangle over the page" "redacted $CORVINEL_ROOT/" "walk done"
  # The backup keeps the page file's name behind "original_", in the same folder.
  REDACTED=$(sed -n 's/^redacted \(.*\), backup .*$/\1/p' "$OUT")
  BACKUP=$(sed -n 's/^redacted .*, backup \(.*\)$/\1/p' "$OUT")
  [ "$BACKUP" = "$(dirname "$REDACTED")/original_$(basename "$REDACTED")" ] ||
    fail "the backup of $REDACTED is $BACKUP"
  [ -f "$BACKUP" ] || fail "the redaction's backup $BACKUP is not there"
else
  grep -q "^  no image viewer to show it" "$OUT" || fail "the image request went nowhere"
fi
grep -q "^message: " "$OUT" && fail "the walk raised a message: $(grep '^message: ' "$OUT" | head -n 1)"
# Everything came from the service.
for action in GETORDERS LOADORDER SEARCH GETPICKLIST GETLFOPTIONS VALIDATELAND QUICKIMAGESEARCH \
    SAVELAYOUT MAIL; do
  grep -q "\"action\":\"$action\"" "$WORK/requests.jsonl" || fail "no $action request"
done

# The mail went through its thread, and the service's usage event of it was logged.
grep -q '"action":"LOGEVENTS".*EMAIL.*[1-9][0-9]* documents\{0,1\} mailed to closer@example.com' \
  "$WORK/requests.jsonl" ||
  fail "the mail's usage event was not logged"

# A PNG per step: the list, the opened order, each node, each new search with its criteria
# editor (and the acreage selector before the land search), the image, the icon's image, each tool bar; each a real image.
nodes=$(grep -c "^select " "$OUT")
# Each tool bar at the window's width: every button shown on purpose is on the bar or in its
# overflow menu, and a screenshot shows it.
grep -q "^tool bar of the search manager: on the bar: .*; unreachable: none\$" "$OUT" ||
  fail "the search manager's tool bar is not all reachable"
if grep -q "^created VelmorTiffViewer {" "$OUT"; then
  grep -q "^tool bar of the viewer: on the bar: .*; unreachable: none\$" "$OUT" ||
    fail "the viewer's tool bar is not all reachable"
fi
grep "^tool bar of the " "$OUT" | grep -v "; unreachable: none\$" && fail "unreachable tool buttons"
toolbars=$(grep -c "^tool bar of the " "$OUT")
# The analysis window: the order analysed with the county's settings and looked at on two tabs
# at two sizes, then cancelled (nothing stored).
grep -q "^analysis: Score: [0-9][0-9]*\$" "$OUT" || fail "the analysis window did not show a score"
for action in SASETTINGSLOAD SADATALOAD; do
  grep -q "\"action\":\"$action\"" "$WORK/requests.jsonl" || fail "no $action request"
done
grep -q '"action":"SADATASAVE"' "$WORK/requests.jsonl" && fail "a cancelled analysis was stored"
analysis_shots=$(ls "$WORK/shots"/*-analysis-*.png | wc -l)
[ "$analysis_shots" -eq 4 ] || fail "$analysis_shots screenshots of the analysis window"
shots=$(ls "$WORK/shots"/*.png | wc -l)
# Print of the "All" node: the print dialog and the report preview, and a PDF in the spool.
grep -q "^printed: .*\.pdf\$" "$OUT" || fail "Print left no PDF"
ls "$WORK/shots"/*-report_preview.png >/dev/null 2>&1 || fail "no screenshot of the report preview"
grep -q "^print the analysis\$" "$OUT" || fail "the analysis was not printed"
grep -q "^printed the analysis: [1-9][0-9]* sheets, " "$OUT" || fail "the analysis print left no PDF"
# Print > All Documents after the analysis: the drop-down, its print, the PDF.
expect_in_order "print the analysis" "printed the analysis: " "print all documents of " \
  "choose All Documents" "printed the documents: " "walk done"
# The documents come out as they are, not under the analysis's landscape and job title.
grep -q "^printed the documents: [1-9][0-9]* sheets, portrait, " "$OUT" ||
  fail "the documents were not printed portrait: $(grep '^printed the documents: ' "$OUT")"
grep "^printed the documents: " "$OUT" | grep -q "SEARCH ANALYSIS" &&
  fail "the documents were printed under the analysis's title"
# The OCR step adds its menu and its selection, and the menu again and page 2, when the library
# has a viewer.
ocr_shots=0
grep -q "^viewer OCR on" "$OUT" && ocr_shots=4
# And its menu and page 2 of the quick search's document when that came as one file, before the
# tax report.
one_file_shots=0
grep -q "^the document shown came as one file: " "$OUT" && one_file_shots=2
# And the scan window before and after a page scanned into that file.
grep -q "^scan window on the one file: " "$OUT" && one_file_shots=$((one_file_shots + 2))
# The scan step adds the scan window, after one page, the scanner's own settings, after the scan
# of two, the import dialog and the window after it, the page selected and deleted, and the
# redaction window marked and saved.
scan_shots=0
grep -q "^viewer Scan and Redaction on" "$OUT" && scan_shots=10
# The analysis's print options and its PDF; the documents' menu and their PDF.
[ "$shots" -eq $((nodes + 23 + ocr_shots + one_file_shots + scan_shots + analysis_shots + toolbars)) ] ||
  fail "$shots screenshots for $nodes nodes and $toolbars tool bars"
for png in "$WORK/shots"/*.png; do
  head -c 8 "$png" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "$png is no PNG"
  [ "$(wc -c <"$png")" -gt 1000 ] || fail "$png is empty"
done
IMAGE_SHOT="$WORK/shots/$(printf '%02d' $((nodes + 9)))-image_${BOOK}_${PAGE}.png"
[ -f "$IMAGE_SHOT" ] || fail "no screenshot of the image step"
cmp -s "$WORK/shots/00-orders.png" "$IMAGE_SHOT" && fail "the image step shows the same window as the list"
TAX_SHOT="$WORK/shots/$(printf '%02d' $((nodes + 10 + one_file_shots)))-tax_report.png"
PATRIOT_SHOT="$WORK/shots/$(printf '%02d' $((nodes + 11 + one_file_shots)))-patriot_report.png"
[ -f "$TAX_SHOT" ] && [ -f "$PATRIOT_SHOT" ] || fail "no screenshots of the report pages"
cmp -s "$TAX_SHOT" "$PATRIOT_SHOT" && fail "the tax report and the screening look the same"
# The sample collector and sanctions search were asked.
grep -q '"action":"getData"' "$WORK/requests.jsonl" || fail "no tax request"
grep -q '"action":"Search"' "$WORK/requests.jsonl" || fail "no sanctions search"
ICON_SHOT="$WORK/shots/$(printf '%02d' $((nodes + 12 + one_file_shots)))-image_icon_ALL.png"
[ -f "$ICON_SHOT" ] || fail "no screenshot of the image icon step"
# The icon's document is another one than the quick search's: the viewer shows something else.
if [ "$ICON_IMAGE" != "$IMAGE" ]; then
  cmp -s "$IMAGE_SHOT" "$ICON_SHOT" && fail "the image icon step shows the quick search's image"
fi
# The viewer's Print: the options dialog confirmed, one job in the spool, a PDF a person can open
# with as many pages as the job had sheets, and a screenshot of its first sheet.
PRINTED=$(sed -n 's/^printed .*: \([0-9][0-9]*\) sheets on .*, PDF \(.*\) ([0-9]* bytes)$/\1 \2/p' "$OUT")
[ -n "$PRINTED" ] || fail "the viewer's Print wrote no PDF"
SHEETS=${PRINTED%% *}; PDF=${PRINTED#* }
[ "$(head -c 5 "$PDF")" = "%PDF-" ] || fail "$PDF is no PDF"
if command -v pdfinfo >/dev/null 2>&1; then
  [ "$(pdfinfo "$PDF" | sed -n 's/^Pages: *//p')" = "$SHEETS" ] || fail "$PDF does not hold $SHEETS pages"
fi
[ -f "$WORK/shots/$(printf '%02d' $((nodes + 14 + ocr_shots + one_file_shots + scan_shots)))-printed_pdf.png" ] || fail "no screenshot of the printed PDF"
echo "host walk: $nodes nodes, $shots screenshots"
