// The frame's Print action over the service program: a group node prints one report per search
// under it in one preview and one job, keeps its own filter and selection, and the
// "PRINTSCANLIST" usage event reaches the service.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

#include "platform/print/PrintDialogs.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Tree.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel {
namespace {

// Two searches with one record each: a name search with Soundex at 80 percent and Legacy on, and a
// book search with neither. Only record 7 is marked Selected, yet the group print is expected to
// show both records.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Body>
  <ORDER UID="u17" UserName="Jane Examiner">
    <ORDERINFO RecordID="77" OrderID="3003" Company="Acme Title"/>
    <SearchSets>
      <SearchSet DateRun="01/16/2024 14:30:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S1" SearchType="NAME">
          <SearchOptions UseSoundex="TRUE" SoundexMatchingPercent="80" UseLegacy="TRUE"/>
          <Indexes><Index><PartyFirst><Name Last="SMITH" First="JOHN" Full="SMITH, JOHN"/></PartyFirst></Index></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="7" DocNo="2023-000117" BookNo="812" PageNo="44" DocType="DEED" FiledDate="01/23/2023" Selected="TRUE"/>
        </Indexes>
      </SearchSet>
      <SearchSet DateRun="01/17/2024 09:00:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S2" SearchType="BOOK">
          <SearchOptions/>
          <Indexes><Index BookNo="812" PageNo="45"/></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="8" DocNo="2023-000118" BookNo="812" PageNo="45" DocType="MORTGAGE" FiledDate="01/24/2023"/>
        </Indexes>
      </SearchSet>
    </SearchSets>
  </ORDER>
</Body>)";

class PrintActionTest : public testing::SearchManagerTest {};

TEST_F(PrintActionTest, AllNodePrintsEverySearchInOneJob) {
  Answer("LOADORDER", kOrder);
  Display("3003");
  Frame().resize(1280, 800);
  Frame().show();
  ui::TTreeNode* all = Frame().AllNode;
  ASSERT_NE(all, nullptr);
  Frame().tvSearches().SetSelected(all);
  TfraSMResults& results = *TfraSearchManager::NodeObject(all)->Results;
  // Copied before printing, so the check at the end compares against the value the group node had
  // at the start.
  const uint8_t filter = results.Filter.Kind;
  testing::TPrintSpool spool;
  // Drops the requests made while the order loaded, so the usage event found below can only come
  // from printing.
  service_->ClearRequests();

  std::vector<std::string> names, titles;
  // The answers for all three dialogs are set up before the action is triggered, because each
  // dialog runs modally inside that one call. This one picks the report, presses OK and hands back
  // the result the dialog set itself.
  ui_.AnswerModal("frmPrint", [](QDialog& d) {
    d.findChild<QRadioButton*>("grpReport1")->click();
    d.findChild<QPushButton*>("btnOK")->click();
    return d.result();
  });
  // The report list is filled only while the preview is open and is expected to be empty after the
  // action, so names and titles are copied out here.
  ui_.AnswerModal(report::kPreviewName, [&](QDialog& d) {
    for (const auto& r : results.Reports) {
      names.push_back(r->Name);
      titles.push_back(r->Title);
    }
    d.findChild<QPushButton*>("btnPrint")->click();
    return int(ui::mrOK);
  });
  // Answers the dialog raised by the preview's Print button, so it must be in place before the
  // trigger even though it is used last.
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  Frame().Action("actPrint")->trigger();

  EXPECT_EQ(names, (std::vector<std::string>{"COF_Rep0", "COF_Rep1"}));
  // Stops the test here on a wrong count, since the next line reads the first title.
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "SearchManager Parties Search Results");
  EXPECT_EQ(Frame().tvSearches().Selected(), all);
  EXPECT_EQ(results.Filter.Kind, filter);
  EXPECT_TRUE(results.Reports.empty());

  // The text comes from the last job's PDF alone, so finding both document numbers in it shows
  // that the two searches shared one job. The 80% is the first search's SoundexMatchingPercent.
  const std::string text =
      testing::TPrintSpool::PdfText(testing::TPrintSpool::PdfOf(spool.LastJob()));
  for (const char* want : {"SearchManager Parties Search Results", "2023-000117", "2023-000118",
                           "Soundexed:", "80%", "Legacy:", "1 Records Found"})
    EXPECT_NE(text.find(want), std::string::npos) << want;

  bool logged = false;
  // The event name and the row count must stand in the same LOGEVENTS body.
  for (const auto& r : service_->Requests())
    if (r.Action == "LOGEVENTS" && r.Body.find("PRINTSCANLIST") != std::string::npos) {
      logged = true;
      EXPECT_NE(r.Body.find(": rowcount = "), std::string::npos);
    }
  EXPECT_TRUE(logged);
}

// The Legacy report's Doc Type column is as wide as the county's longest instrument type, even
// when the printed records carry short ones: the filed dates stand right of it.
TEST_F(PrintActionTest, LegacyDocTypeColumnFitsTheCountysLongestType) {
  Answer("LOADORDER", kOrder);
  // The longest type here belongs to neither printed record (they are DEED and MORTGAGE), so a
  // wide column can only come from this list.
  Answer("GETPICKLIST", R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Body><PickList><pi v="DEED"/><pi v="AFFIDAVIT OF HEIRSHIP AND SURVIVORSHIP"/><pi v="MORTGAGE"/></PickList></Body>)");
  Display("3003");
  Frame().tvSearches().SetSelected(Frame().AllNode);
  testing::TPrintSpool spool;
  ui_.AnswerModal("frmPrint", [](QDialog& d) {
    d.findChild<QRadioButton*>("grpReport1")->click();
    d.findChild<QPushButton*>("btnOK")->click();
    return d.result();
  });
  ui_.AnswerModal(report::kPreviewName, [](QDialog& d) {
    d.findChild<QPushButton*>("btnPrint")->click();
    return int(ui::mrOK);
  });
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  Frame().Action("actPrint")->trigger();

  // With -bbox, pdftotext writes each word as an element carrying its coordinates in points, here
  // for the first page only.
  const std::string boxes = testing::TPrintSpool::Run(
      "pdftotext -f 1 -l 1 -bbox " +
      testing::TPrintSpool::Quote(testing::TPrintSpool::PdfOf(spool.LastJob())) + " - 2>/dev/null");
  // The angle brackets match the date as a whole word element, not as part of a longer text.
  const size_t date = boxes.find(">01/23/2023<");
  ASSERT_NE(date, std::string::npos) << boxes;
  // Searching backwards from the date gives the nearest xMin, which is the one in that word's own
  // tag.
  const size_t xMin = boxes.rfind("xMin=\"", date);
  ASSERT_NE(xMin, std::string::npos);
  // Skips the six characters of xMin=" to reach the number; atof stops at the closing quote.
  const double left = std::atof(boxes.c_str() + xMin + 6);
  // The type is measured in 9 point bold, so the limit follows the font's real text width and not
  // a fixed number.
  report::TFontSpec bold;
  bold.Size = 9;
  bold.Bold = true;
  // The page's margin, then the column; the default column ends near 110 points.
  EXPECT_GT(left, 36 + report::TextWidth(bold, "AFFIDAVIT OF HEIRSHIP AND SURVIVORSHIP")) << left;
}

TEST_F(PrintActionTest, CancelPrintsNothingButLogs) {
  Answer("LOADORDER", kOrder);
  Display("3003");
  // A single search this time, not the group node.
  Frame().tvSearches().SetSelected(NodeNamed("Bk 812"));
  testing::TPrintSpool spool;
  // Cancelling the first dialog must end the action, so no answers are prepared for a preview or a
  // print dialog.
  ui_.Answer("frmPrint", ui::mrCancel);
  Frame().Action("actPrint")->trigger();
  EXPECT_TRUE(spool.Jobs().empty());
  // The requests are not cleared in this test, so the count also covers loading the order. Exactly
  // one means that loading logs no such event and that a cancelled print logs it once, not twice.
  int events = 0;
  for (const auto& r : service_->Requests())
    events += r.Action == "LOGEVENTS" && r.Body.find("PRINTSCANLIST") != std::string::npos;
  EXPECT_EQ(events, 1);
}

}  // namespace
}  // namespace corvinel
