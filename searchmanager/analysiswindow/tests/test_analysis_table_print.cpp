// The table printer of the analysis lists: page header, rows, finding lines that break pages,
// the total, read back from the PDF spool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/Analysis.h"
#include "platform/print/Printer.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "searchmanager/analysiswindow/AnalysisPrint.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel::testing {
namespace {

// A record with many findings: every finding line is printed, on as many pages as it takes.
TEST(PrintGrid, FindingLinesBreakPagesAndEmptyListsPrintTheTotal) {
  const TTempRoot root;  // the spool lies under the root
  TScriptedGuiResponder responder;
  ui::TScopedUi scoped(responder);
  TPrintSpool spool;
  struct Case {
    int findings;
    int rows;
    int minSheets;
  } cases[] = {{0, 0, 1}, {3, 1, 1}, {150, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.findings);
    TAnalysisIndex record;
    record.Doc = "D7";
    for (int i = 0; i < c.findings; ++i) {
      record.Exceptions.push_back(std::make_unique<TExcept>());
      record.Exceptions.back()->Description = "Finding " + std::to_string(i + 1) + " end";
    }
    TfraAnalysisGrid grid(nullptr, "fraTest");
    TAnalysisIndexRefs items;
    if (c.rows) items.push_back(&record);
    grid.Items = &items;
    grid.Fill();
    TPrintGrid printer;
    printer.ListView = &grid.lvMain();
    printer.Title = "TEST";
    printer.Landscape = true;
    printer.Print();
    const print::TJobRecord job = spool.LastJob();
    EXPECT_GE(job.Sheets, c.minSheets);
    const std::string text = TPrintSpool::PdfText(TPrintSpool::PdfOf(job));
    EXPECT_NE(text.find("Total Rows: " + std::to_string(c.rows)), std::string::npos) << text;
    for (int i = 0; i < c.findings; ++i)
      EXPECT_NE(text.find("Finding " + std::to_string(i + 1) + " end"), std::string::npos) << i + 1;
  }
}

}  // namespace
}  // namespace corvinel::testing
