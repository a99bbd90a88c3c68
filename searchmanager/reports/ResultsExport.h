#pragma once
// The results grid written to a file, the format chosen by the file's extension.
#include <string>
#include <vector>

namespace corvinel {

class TResultsView;

// ".XLS" workbook, ".DOC" RTF, ".CSV", ".HTM"/".HTML" table, ".TXT" tab-separated, ".XML" the
// search set's own document; any other extension is reported to the user.
void ExportResults(const TResultsView& View, const std::string& FileName);
// The rows (their cells split by Separator) as an HTML table with every other row shaded.
void WriteHtmlTable(const std::string& FileName, const std::string& Separator,
                    const std::vector<std::string>& Rows);
// The heading and record rows of the visible layout columns (not the check-box and icon
// columns).
std::vector<std::vector<std::string>> VisibleCells(const TResultsView& View);

}  // namespace corvinel
