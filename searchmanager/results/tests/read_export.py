#!/usr/bin/env python3
"""Reads an exported results file with a real reader of its format and prints its rows: one line
per row, cells joined by " | ", a line break inside a cell as "\\n", a no-break space as "~".
For HTML each line starts with the row's bgcolor ("-" when none) and " : "."""
import csv
import re
import sys
import zipfile
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


def show(cell):
    return cell.replace("\r\n", "\\n").replace("\n", "\\n").replace("\xa0", "~")


def xlsx(path):
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    with zipfile.ZipFile(path) as z:
        assert "[Content_Types].xml" in z.namelist()
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
                shared.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    rows = {}
    for c in sheet.iter("{%s}c" % ns["m"]):
        ref = c.get("r")
        col = 0
        letters = re.match(r"[A-Z]+", ref).group(0)
        for ch in letters:
            col = col * 26 + ord(ch) - 64
        row = int(ref[len(letters):])
        v = c.find("m:v", ns)
        value = shared[int(v.text)] if c.get("t") == "s" else (v.text if v is not None else "")
        rows.setdefault(row, {})[col] = value
    out = []
    width = max((max(r) for r in rows.values()), default=0)
    for r in range(1, max(rows, default=0) + 1):
        out.append([rows.get(r, {}).get(c, "") for c in range(1, width + 1)])
    return out


class Table(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.colours, self.cell = [], [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
            self.colours.append(dict(attrs).get("bgcolor", "-"))
        elif tag == "td":
            self.cell = ""
        elif tag == "br" and self.cell is not None:
            self.cell += "\n"
        elif self.cell is not None:
            raise SystemExit("markup inside a cell: <%s>" % tag)

    def handle_endtag(self, tag):
        if tag == "td":
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def rtf(path):
    text = open(path, encoding="cp1252").read()
    rows = []
    for chunk in re.split(r"\\row(?![a-z])", text)[:-1]:
        cells = []
        for cell in re.split(r"\\cell(?![a-z])", chunk)[:-1]:
            # A control word ends at its one delimiting blank, which is not text.
            cell = re.sub(r"^\\intbl ?", "", cell[cell.rfind("\\intbl"):])
            cell = cell.replace("\\line ", "\n")
            cell = re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252"), cell)
            cell = re.sub(r"\\([{}\\])", r"\1", cell)
            cell = re.sub(r"\\[a-z]+-?\d* ?", "", cell).strip("\r\n")
            cells.append(cell)
        rows.append(cells)
    return rows


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xlsx":
        rows = xlsx(path)
    elif kind == "csv":
        with open(path, newline="", encoding="cp1252") as f:
            rows = list(csv.reader(f))
    elif kind == "txt":
        rows = [line.split("\t") for line in open(path, newline="", encoding="cp1252").read().split("\r\n")[:-1]]
    elif kind == "rtf":
        rows = rtf(path)
    elif kind == "html":
        t = Table()
        t.feed(open(path, encoding="cp1252").read())
        for colour, row in zip(t.colours, t.rows):
            print(colour + " : " + " | ".join(show(c) for c in row))
        return
    for row in rows:
        print(" | ".join(show(c) for c in row))


main()
