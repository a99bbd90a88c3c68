/*
 * Turns the results grid into a file whose format follows the extension of the name. The grid
 * formats share one table of text cells taken from the visible layout columns, while XML comes
 * from the search set and ignores the grid. HTML takes a second step: cells are escaped and joined
 * with tabs, then split again into table cells.
 */
#include "searchmanager/reports/ResultsExport.h"

#include <filesystem>

#include "core/Criteria.h"
#include "platform/report/TableExport.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/reports/ResultsView.h"

namespace corvinel {

std::vector<std::vector<std::string>> VisibleCells(const TResultsView& View) {
  const ui::TUiGridModel& grid = View.Grid();
  std::vector<int> columns;
  for (int c = View.FirstLayoutColumn(); c < grid.ColCount(); ++c)
    if (grid.Column(c).Visible) columns.push_back(c);
  std::vector<std::vector<std::string>> table;
  // Row 0 is the heading row, so the table starts with the column captions.
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c : columns) row.push_back(grid.Cell(c, r));
    table.push_back(std::move(row));
  }
  return table;
}

void ExportResults(const TResultsView& View, const std::string& FileName) {
  const std::string ext = text::UpperCase(std::filesystem::path(FileName).extension().string());
  if (ext == ".XLS") {
    report::WriteWorkbook(FileName, VisibleCells(View), true);
  } else if (ext == ".DOC") {
    rtl::WriteFileAtomic(FileName, report::RtfTable(VisibleCells(View), true));
  } else if (ext == ".CSV") {
    rtl::WriteFileAtomic(FileName, report::CsvText(VisibleCells(View)));
  } else if (ext == ".TXT") {
    rtl::WriteFileAtomic(FileName, report::TabText(VisibleCells(View)));
  } else if (ext == ".XML") {
    // Without a search set the file is still written, with no content.
    rtl::WriteFileAtomic(FileName,
                         View.SearchSet() ? View.SearchSet()->ToXMLString() : std::string());
  } else if (ext == ".HTM" || ext == ".HTML") {
    std::vector<std::string> rows;
    for (const auto& cells : VisibleCells(View)) {
      std::string row;
      bool any = false;
      for (size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) row += '\t';
        any = any || !cells[c].empty();
        // Escaped first: the substitutions below add markup of their own.
        row += cells[c].empty() ? "&nbsp"
                                : text::StringReplace(report::HtmlEscape(cells[c]), "\r\n", "<br>");
      }
      // A row is kept only if some cell has text, so blank rows do not upset the shading, which
      // alternates by position in rows.
      if (any) rows.push_back(std::move(row));
    }
    WriteHtmlTable(FileName, "\t", rows);
  } else {
    ui::Ui().MessageDlg(
        "Cannot export to \"" + FileName +
            "\": the file name must end in .xls, .doc, .csv, .htm, .html, .txt or .xml.",
        ui::TMsgDlgType::mtWarning, ui::mbOK);
  }
}

void WriteHtmlTable(const std::string& FileName, const std::string& Separator,
                    const std::vector<std::string>& Rows) {
  std::string line = "<table  border=1 cellspacing=0 cellpadding=0>";
  for (size_t i = 0; i < Rows.size(); ++i) {
    // Spaces go first because the cell markup put in for Separator contains spaces itself. Nothing
    // is escaped here, so Rows must arrive as valid HTML.
    std::string row = text::StringReplace(Rows[i], " ", "&nbsp;");
    row = text::StringReplace(row, Separator, "</td><td valign=\"top\">", true);
    // Even positions are shaded, starting with row 0.
    line += std::string("<tr") + (i % 2 == 0 ? " bgcolor=\"#E5E5E5\" " : "") +
            "><td valign=\"top\">" + row + "</td></tr>";
  }
  rtl::WriteFileAtomic(FileName, line + "</table>\r\n");
}

}  // namespace corvinel
