// The results grid written to a file, the format chosen by the file's extension.
#include <filesystem>

#include "core/Criteria.h"
#include "platform/report/TableExport.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ResultsFrame.h"

namespace corvinel {

// Copies the grid as shown, so the current filter and hidden columns shape the export. Starting at
// FirstLayoutColumn leaves out the check box and icon columns, which hold no text of the record.
// Row 0 is included, which makes the headings the first row of the table. A record that takes
// three grid rows gives three table rows.
std::vector<std::vector<std::string>> TfraSMResults::VisibleCells() const {
  const ui::TUiGridModel& grid = grdResults().Grid();
  std::vector<int> columns;
  for (int c = FirstLayoutColumn; c < grid.ColCount(); ++c)
    if (grid.Column(c).Visible) columns.push_back(c);
  std::vector<std::vector<std::string>> table;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c : columns) row.push_back(grid.Cell(c, r));
    table.push_back(std::move(row));
  }
  return table;
}

void TfraSMResults::ExportToFile(const std::string& FileName) {
  // Upper-casing makes the choice ignore case, and just the last extension counts: "list.old.csv"
  // is written as CSV.
  const std::string ext = text::UpperCase(std::filesystem::path(FileName).extension().string());
  if (ext == ".XLS") {
    report::WriteWorkbook(FileName, VisibleCells(), true);
  } else if (ext == ".DOC") {
    rtl::WriteFileAtomic(FileName, report::RtfTable(VisibleCells(), true));
  } else if (ext == ".CSV") {
    rtl::WriteFileAtomic(FileName, report::CsvText(VisibleCells()));
  } else if (ext == ".TXT") {
    rtl::WriteFileAtomic(FileName, report::TabText(VisibleCells()));
  } else if (ext == ".XML") {
    // Unlike the other formats this writes the search set itself, so the row filter and hidden
    // columns have no effect on it.
    rtl::WriteFileAtomic(FileName, SearchSet ? SearchSet->ToXMLString() : std::string());
  } else if (ext == ".HTM" || ext == ".HTML") {
    std::vector<std::string> rows;
    for (const auto& cells : VisibleCells()) {
      std::string row;
      // Tested on the cell texts, not on the built row, which is non-empty even for blank cells
      // because of their placeholders. Rows with no text at all are left out.
      bool any = false;
      for (size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) row += '\t';
        any = any || !cells[c].empty();
        // Escaped first: the substitutions below add markup of their own.
        row += cells[c].empty() ? "&nbsp" : text::StringReplace(report::HtmlEscape(cells[c]), "\r\n", "<br>");
      }
      if (any) rows.push_back(std::move(row));
    }
    WriteHtmlTable(FileName, "\t", rows);
  } else {
    ui::Ui().MessageDlg("Cannot export to \"" + FileName +
                            "\": the file name must end in .xls, .doc, .csv, .htm, .html, .txt or .xml.",
                        ui::TMsgDlgType::mtWarning, ui::mbOK);
  }
}

void TfraSMResults::WriteHtmlTable(const std::string& FileName, const std::string& Separator,
                                   const std::vector<std::string>& Rows) {
  std::string line = "<table  border=1 cellspacing=0 cellpadding=0>";
  for (size_t i = 0; i < Rows.size(); ++i) {
    // Spaces go first, because the cell markup put in for the separator contains a space that must
    // survive. With a tab as separator, "a b", tab, "c" becomes two cells, the first holding a
    // non-breaking space.
    std::string row = text::StringReplace(Rows[i], " ", "&nbsp;");
    row = text::StringReplace(row, Separator, "</td><td valign=\"top\">", true);
    // Rows 0, 2, 4 and so on are shaded, counted after blank rows were dropped, so the stripes
    // stay regular.
    line += std::string("<tr") + (i % 2 == 0 ? " bgcolor=\"#E5E5E5\" " : "") + "><td valign=\"top\">" + row +
            "</td></tr>";
  }
  rtl::WriteFileAtomic(FileName, line + "</table>\r\n");
}

}  // namespace corvinel
