#pragma once
// Tables of 8-bit cell texts written as files: a spreadsheet workbook, a word-processor table,
// comma-separated and tab-separated text and an HTML table. The results export and the report
// preview's save filters share them. Every file is written atomically.
#include <string>
#include <vector>

namespace corvinel::report {

using TTableRow = std::vector<std::string>;
using TTable = std::vector<TTableRow>;

// An xlsx workbook (one sheet, every cell a text, the first row bold when HeadingRow) written to
// exactly Path, whatever its extension. Throws Exception when it cannot be written.
void WriteWorkbook(const std::string& Path, const TTable& Table, bool HeadingRow);
// An RTF document holding the table (the first row bold when HeadingRow).
std::string RtfTable(const TTable& Table, bool HeadingRow);
// RFC 4180: CR LF between records; a field holding a comma, quote, CR or LF is quoted with its
// quotes doubled.
std::string CsvText(const TTable& Table);
// Cells separated by a tab, records by CR LF; a cell's own line breaks become blanks.
std::string TabText(const TTable& Table);
// "&", "<", ">" and the double quote as entities.
std::string HtmlEscape(const std::string& Text);

}  // namespace corvinel::report
