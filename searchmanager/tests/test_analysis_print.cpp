// The analysis lists printed: the window's choice of lists through "Select Pages to Print" as
// one job each with the PRINTSCANLIST event, read back from the PDF spool.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/Analysis.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/print/PrintDialogs.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "searchmanager/analysiswindow/AnalysisPrint.h"
#include "searchmanager/analysiswindow/AnalysisWindow.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel::testing {
namespace {

// One conveyance type and one mortgage rule: D1 is the conveyance, and D2, a mortgage that nothing
// releases, gives the "Open mortgage" finding looked for in the print.
const char kSettings[] =
    "Conveyances=WD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing||Apply=1||Score=10\r\n"
    "Assignment0_DocType=MTG\r\n"
    "Assignment0_Exception=Description=Open mortgage||Requirement=Release {Doc #}||Apply=0||Score=20\r\n"
    "Assignment0_AssType=1\r\n"
    "PassScore=30\r\n";

// Three searches: LEGAL lot 4 with D1, NAME with D2, and LEGAL lot 9 with no records. The second
// LEGAL search is there so that the printed criteria have two descriptions to join; the records
// still come to two.
std::string Order() {
  auto record = [](const char* id, const char* filed, const char* type, const char* doc) {
    return std::string("<Index ID=\"") + id + "\" FiledDate=\"" + filed + "\" DocType=\"" + type +
           "\" DocNo=\"" + doc +
           "\" Selected=\"TRUE\"><PartyFirst><Name Last=\"ADAMS\" "
           "First=\"X\"/></PartyFirst><PartySecond><Name Last=\"BAKER\" First=\"X\"/>"
           "</PartySecond></Index>";
  };
  auto set = [](const char* id, const char* type, const char* lot, const std::string& records) {
    return std::string("<SearchSet DateRun=\"01/16/2024 14:30:00\"><SearchCriteria ID=\"") + id +
           "\" SearchType=\"" + type + "\"><SearchOptions/><Indexes><Index><Legals><Legal Lots=\"" +
           lot + "\"/></Legals></Index></Indexes><DisplayOptions/></SearchCriteria><Indexes>" +
           records + "</Indexes></SearchSet>";
  };
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><ORDER><ORDERINFO OrderID=\"3003\"/>"
         "<SearchSets>" +
         set("S1", "LEGAL", "4", record("1", "03/01/2000", "WD", "D1")) +
         set("S2", "NAME", "", record("2", "06/01/2005", "MTG", "D2")) +
         set("S3", "LEGAL", "9", "") + "</SearchSets></ORDER></Body>";
}

class AnalysisPrintTest : public SearchManagerTest {
 protected:
  // The answers must stand before Display, which loads the order. Clearing the requests afterwards
  // leaves the tests with just the ones they cause.
  void SetUp() override {
    SearchManagerTest::SetUp();
    Answer("SASETTINGSLOAD", kSettings);
    Answer("LOADORDER", Order());
    Answer("SADATALOAD", "");
    Display("3003");
    service_->ClearRequests();
    spool_ = std::make_unique<TPrintSpool>();  // under the test's root
  }
  std::vector<tools::TServiceRequest> Events() {
    std::vector<tools::TServiceRequest> found;
    // Running Analyze logs an event of its own under LOGEVENTS, so the action alone isn't enough;
    // the body has to name PRINTSCANLIST.
    for (const auto& r : service_->Requests())
      if (r.Action == "LOGEVENTS" && r.Body.find("PRINTSCANLIST") != std::string::npos)
        found.push_back(r);
    return found;
  }
  std::pair<int, std::vector<std::string>> PrintDocuments(const std::string& secondPage);
  std::unique_ptr<TPrintSpool> spool_;
};

TEST_F(AnalysisPrintTest, ChosenListsPrintOneJobEachAndOneEvent) {
  std::string legals;
  for (int i = 0; i < Frame().Client()->Order->SearchSets().Count(); ++i) {
    const TCriteria& c = *Frame().Client()->Order->SearchSets().Items(i)->Criteria();
    // Joins the searches' own descriptions with "; ", so the expected line follows Describe rather
    // than a wording fixed here.
    if (c.SearchType() == "LEGAL") legals += (legals.empty() ? "" : "; ") + c.Describe();
  }
  ASSERT_NE(legals.find("; "), std::string::npos) << legals;  // two legal searches
  // Each dialog's answer is set before the step that opens it, because click and actAnalyzeExecute
  // return after their dialogs are done. The inner answers are therefore given inside the window's
  // own callback.
  ui_.AnswerModal("frmSearchAnalysis", [&](QDialog& d) {
    auto& w = static_cast<TfrmSearchAnalysis&>(d);
    // Two lines of notes, which become the two rows counted in the second job.
    w.fraNotes().memNotes().setPlainText("First note\nSecond note");
    ui_.AnswerModal("frmPrintOptions", [](QDialog& o) {
      auto& options = static_cast<TfrmPrintOptions&>(o);
      // Lists with rows are offered checked, empty ones and Not Applicable not.
      EXPECT_TRUE(options.Box("FullAnalysis").isChecked());
      EXPECT_TRUE(options.Box("ChainOfTitle").isChecked());
      EXPECT_FALSE(options.Box("Misc").isChecked());
      EXPECT_FALSE(options.Box("NotApplicable").isChecked());
      // Unchecking these leaves Full Analysis and the notes, hence two jobs.
      for (const char* off : {"ChainOfTitle", "OandE", "Encumberances"})
        options.Box(off).setChecked(false);
      return int(ui::mrOK);
    });
    ui_.Answer(print::kPrintDialogName, ui::mrOK);
    w.Button("btnPrint").click();
    // Cancelling either dialog prints nothing and sends nothing.
    ui_.Answer("frmPrintOptions", ui::mrCancel);
    // Second of three clicks: the options dialog is cancelled, so no answer is lined up for the
    // print dialog, which must not come up. The third click passes the options and cancels at the
    // print dialog.
    w.Button("btnPrint").click();
    ui_.Answer("frmPrintOptions", ui::mrOK);
    ui_.Answer(print::kPrintDialogName, ui::mrCancel);
    w.Button("btnPrint").click();
    return int(ui::mrAbort);
  });
  Frame().actAnalyzeExecute();
  // No answer left over means that each scripted dialog really appeared.
  EXPECT_EQ(ui_.Pending(), 0u);

  const auto jobs = spool_->Jobs();
  // Two lists from the first click and nothing from the cancelled ones. It must stop the test on
  // failure, as jobs[0] and jobs[1] are read below.
  ASSERT_EQ(jobs.size(), 2u);
  // ("Effective" is looked for without its "ff", which may come back as a ligature.)
  const std::string full = TPrintSpool::PdfText(TPrintSpool::PdfOf(jobs[0]));
  // The row total of 2 is D1 and D2 taken together from separate searches; the empty lot 9 search
  // adds its description to the criteria but no row.
  for (const std::string& wanted :
       {std::string("SEARCH ANALYSIS Du Page FULL ANALYSIS"), std::string("Order No.: 3003"),
        std::string("ective Date: 01/10/2024"), "Search Criteria: " + legals, std::string("Book"),
        std::string("Instr Type"), std::string("D1"), std::string("D2"),
        std::string("Open mortgage"), std::string("Total Rows: 2")})
    EXPECT_NE(full.find(wanted), std::string::npos) << wanted << " in\n" << full;
  EXPECT_EQ(jobs[0].Orientation, print::TOrientation::Landscape);
  // Jobs come in the order of the lists, the notes second. "Total Rows: 2" counts the note's lines
  // here, not records.
  const std::string notes = TPrintSpool::PdfText(TPrintSpool::PdfOf(jobs[1]));
  for (const char* wanted :
       {"SEARCH ANALYSIS Du Page NOTES", "First note", "Second note", "Total Rows: 2"})
    EXPECT_NE(notes.find(wanted), std::string::npos) << wanted << " in\n" << notes;
  // One event covers both lists, and the cancelled clicks add none.
  ASSERT_EQ(Events().size(), 1u);
  TEvents sent;
  sent.FromXMLString(Events()[0].Body);
  ASSERT_EQ(sent.Count(), 1);
  EXPECT_EQ(sent.Items(0)->Description(), "11");
  EXPECT_EQ(sent.Items(0)->OrderID(), "3003");
}

// The bytes of a TIFF file with Pages pages.
std::string TiffBytes(const std::filesystem::path& scratch, int pages) {
  // Starts without a file, so that the result has exactly the asked number of pages whatever an
  // earlier call left at this path.
  std::filesystem::remove(scratch);
  image::TTiffFile tiff(scratch);
  QImage page(200, 260, QImage::Format_Mono);
  // A new QImage holds uninitialised memory; filling it makes the page the same on each run.
  page.fill(1);
  for (int i = 0; i < pages; ++i) tiff.AppendPage(image::FromQImage(page), {});
  // Binary mode and a whole-buffer copy keep the bytes exact. The pages must be on disk by now,
  // since tiff is still open while the file is read.
  std::ifstream in(scratch, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Prints the tagged documents of a book search: image 10 of two pages (the second answered
// with `secondPage`, a TIFF page when empty), image 11 a three-page file, image 12 untagged.
// The sheets of the one job and the PRINT events' descriptions.
std::pair<int, std::vector<std::string>> AnalysisPrintTest::PrintDocuments(
    const std::string& secondPage) {
  // Tagging is the Selected attribute; the print command is expected to follow it.
  auto record = [](const char* id, const char* image, bool tagged) {
    return std::string("<Index ID=\"") + id + "\" DocType=\"WD\" ImageID=\"" + image +
           "\" Selected=\"" + (tagged ? "TRUE" : "FALSE") + "\"/>";
  };
  // The fourth record is tagged but has image 0. It must add no sheet, no page request and no
  // event, as the totals below show.
  Answer("LOADORDER",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><ORDER><ORDERINFO OrderID=\"3003\"/>"
         "<SearchSets><SearchSet DateRun=\"01/16/2024 14:30:00\"><SearchCriteria ID=\"S1\" "
         "SearchType=\"BOOK\"><SearchOptions/><Indexes><Index BookNo=\"1\"/></Indexes>"
         "<DisplayOptions/></SearchCriteria><Indexes>" +
             record("1", "10", true) + record("2", "11", true) + record("3", "12", false) +
             record("4", "0", true) + "</Indexes></SearchSet></SearchSets></ORDER></Body>");
  // Loads the order again, putting the book search in place of the one from SetUp.
  Display("3003");
  const std::string single = TiffBytes(root_->Path() / "single.tif", 1);
  const std::string multi = TiffBytes(root_->Path() / "multi.tif", 3);
  const std::string second = secondPage.empty() ? single : secondPage;
  service_->SetHandler("GETIMAGEPAGE", [&](const tools::TServiceRequest& r) {
    tools::TServiceAnswer a;
    const std::string id = r.Param("ImageID"), page = r.Param("PageNo");
    // Page -1 asks for the number of pages: 2 for image 10, 3 for the others. For a real page,
    // image 11 answers with its whole three-page file whatever page is asked, while page 2 of
    // another image gives the page under test.
    if (page == "-1") a.Body = id == "10" ? "2" : "3";
    else a.Body = id == "11" ? multi : page == "2" ? second : single;
    return a;
  });
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  // Cleared after the selection, so that what selecting a node may request isn't counted as
  // printing.
  service_->ClearRequests();
  // Counts the entries of the temporary folder, to be compared with the count after printing.
  const auto before = std::distance(std::filesystem::directory_iterator(sys::TempFolder()),
                                    std::filesystem::directory_iterator());
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  Frame().mnuPrintDocsClick(true);
  EXPECT_EQ(ui_.Pending(), 0u);

  const auto jobs = spool_->Jobs();
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. That is also why the
  // return below allows for there being no job.
  EXPECT_EQ(jobs.size(), 1u);
  std::vector<std::string> printed;
  for (const auto& r : service_->Requests()) {
    // A coarse filter, which other actions containing the word would pass too; the exact
    // comparison of Action below decides.
    if (r.Action != "LOGEVENTS" || r.Body.find("PRINT") == std::string::npos) continue;
    TEvents sent;
    sent.FromXMLString(r.Body);
    for (int i = 0; i < sent.Count(); ++i)
      if (sent.Items(i)->Action() == "PRINT") printed.push_back(sent.Items(i)->Description());
  }
  // The untagged record was not fetched; the multi-page file only once.
  int pageRequests = 0;
  for (const auto& r : service_->Requests())
    if (r.Action == "GETIMAGEPAGE" && r.Param("PageNo") != "-1") {
      EXPECT_NE(r.Param("ImageID"), "12");
      ++pageRequests;
    }
  // Pages 1 and 2 of image 10 and a single request for image 11. Questions for the page count,
  // PageNo -1, are left out of the sum.
  EXPECT_EQ(pageRequests, 3);
  // The same number of entries as before: the page files made for printing are gone again.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sys::TempFolder()),
                          std::filesystem::directory_iterator()),
            before);
  return {jobs.empty() ? 0 : jobs[0].Sheets, printed};
}

TEST_F(AnalysisPrintTest, PrintDocumentsPrintsTheTaggedPagesAsOneJobAndLeavesNoFiles) {
  const auto [sheets, printed] = PrintDocuments("");
  EXPECT_EQ(sheets, 5);  // two single pages and a three-page file
  // Image 11 is logged once and without a page number, although it takes three of the five sheets.
  EXPECT_EQ(printed,
            (std::vector<std::string>{"ImageId 10 Page 1", "ImageId 10 Page 2", "ImageId 11"}));
}

// A page the service sends in a format other than TIFF is no page to print: not on paper, no
// PRINT event; the others print as before.
TEST_F(AnalysisPrintTest, PrintDocumentsLeavesOutAPageThatIsNoTiff) {
  // The length is given because the bytes contain zeros: without it the string would end at the
  // first zero, after 8 of its 20 bytes.
  const auto [sheets, printed] =
      PrintDocuments(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x08", 20));
  // One page of image 10 and the three of image 11.
  EXPECT_EQ(sheets, 4);
  EXPECT_EQ(printed, (std::vector<std::string>{"ImageId 10 Page 1", "ImageId 11"}));
}

TEST(PrintDocuments, PageFileNamesStayInTheirFolder) {
  // Slash, backslash and colon turn into underscores. Dots stay when other characters are present,
  // as in ".._etc", but a county of ".." alone gives two underscores. Then come image 10 as eight
  // hexadecimal digits, 0000000A, and the page as 0001.
  const std::pair<const char*, const char*> cases[] = {
      {"Du Page", "Du Page_0000000A_0001.tif"},
      {"../etc", ".._etc_0000000A_0001.tif"},
      {"..", "___0000000A_0001.tif"},
      {"a\\b:c", "a_b_c_0000000A_0001.tif"},
  };
  const std::filesystem::path folder = "/tmp/pages";
  for (const auto& [county, expected] : cases) {
    const std::string name = TfraSearchManager::PageFileName(county, 10, 1);
    EXPECT_EQ(name, expected) << county;
    // lexically_normal resolves ".." in the text alone, so the folder needn't exist. A name that
    // climbed out or held a separator would give another parent.
    EXPECT_EQ((folder / name).lexically_normal().parent_path(), folder) << county;
  }
}

}  // namespace
}  // namespace corvinel::testing
