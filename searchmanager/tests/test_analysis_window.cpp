// The analysis window opened by the frame's Analyze against the service program: its tabs, the
// edits, the re-runs (also failing ones), the lien search, Save and Cancel, and the frame's
// legal actions.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>

#include "analysis/Analysis.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/analysiswindow/AnalysisDialogs.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "searchmanager/analysiswindow/AnalysisWindow.h"
#include "searchmanager/analysiswindow/LegalWindow.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel::testing {
namespace {

// The rules the expectations rest on. D1 and D2 are conveyances, D3 an open mortgage scoring 20
// and D4 a lis pendens scoring 50, against a PassScore of 30. Apply=0 puts a finding among the
// requirements, Apply=1 among the exceptions. {Doc #} and {Buyers} are filled in when a row is
// shown, and the two Manual entries are the templates offered by Add.
const char kSettings[] =
    "Conveyances=WD|QCD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing {Missing Parties}||Apply=1||Score=10\r\n"
    "ConveyanceOOO=Description=OOO||Requirement=Out of order||Apply=0||Score=3\r\n"
    "ConveyanceInexact=Description=Inexact||Requirement=Name differs||Apply=0||Score=1\r\n"
    "Assignment0_DocType=MTG\r\n"
    "Assignment0_Releases=REL\r\n"
    "Assignment0_Exception=Description=Open mortgage||Requirement=Release mortgage {Doc #} for {Buyers}||"
    "Apply=0||Score=20\r\n"
    "Assignment0_AssType=2\r\n"
    "Special0_DocType=LP\r\n"
    "Special0_Exception=Description=Lis pendens||Exception=Lis pendens {Doc #}||Apply=1||Score=50\r\n"
    "Manual0_Exception=Description=Survey||Exception=Survey exception||Apply=1||Score=0\r\n"
    "Manual1_Exception=Description=Taxes||Exception=Taxes for the year||Apply=1||Score=0\r\n"
    "PriorTypes=POL\r\n"
    "EnableLegals=TRUE\r\n"
    "Case=1\r\n"
    "PassScore=30\r\n";

// The id must be a number, as the image id is 500 plus it: record 4 gets image 504, book B4 and
// page P4. The values go into the XML unescaped, so they must hold no quotes, ampersands or angle
// brackets.
std::string Record(const char* id, const char* filed, const char* type, const char* doc,
                   const char* from, const char* to, const char* legal = "LOT 4 BLOCK 7") {
  return std::string("<Index ID=\"") + id + "\" FiledDate=\"" + filed + "\" DocType=\"" + type +
         "\" DocNo=\"" + doc + "\" BookNo=\"B" + id + "\" PageNo=\"P" + id + "\" ImageID=\"" +
         std::to_string(500 + std::stoi(id)) + "\" FullLegal=\"" + legal +
         "\" Selected=\"TRUE\"><PartyFirst><Name Last=\"" + from +
         "\" First=\"X\"/></PartyFirst><PartySecond><Name Last=\"" + to +
         "\" First=\"X\"/></PartySecond></Index>";
}

// The deeds run from ADAMS to BAKER to CLARK without a gap, so the chain itself yields no finding
// and CLARK is the owner. The mortgage has no REL record to release it. Record 4 alone has a legal
// differing from the order's, which the legal filter test relies on.
std::string Order() {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><ORDER>"
         "<ORDERINFO OrderID=\"3003\" Legal=\"LOT 4 BLOCK 7\"/>"
         "<USERINFO UserName=\"JOHN\" UID=\"u17\"/><SearchSets>"
         "<SearchSet DateRun=\"01/16/2024 14:30:00\"><SearchCriteria ID=\"S1\" SearchType=\"LEGAL\">"
         "<SearchOptions/><Indexes><Index BookNo=\"1\"/></Indexes><DisplayOptions/></SearchCriteria>"
         "<Indexes>" +
         Record("1", "03/01/2000", "WD", "D1", "ADAMS", "BAKER") +
         Record("2", "05/10/2005", "WD", "D2", "BAKER", "CLARK") +
         Record("3", "06/01/2005", "MTG", "D3", "CLARK", "BANK") +
         Record("4", "07/01/2006", "LP", "D4", "CLARK", "COURT", "LOT 9 BLOCK 2") +
         "</Indexes></SearchSet></SearchSets></ORDER></Body>";
}

// Texts of the top-level rows from top to bottom, so comparing them checks the order as well as
// the contents.
std::vector<std::string> Column(const QTreeWidget& view, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < view.topLevelItemCount(); ++i)
    texts.push_back(ui::FromQString(view.topLevelItem(i)->text(column)));
  return texts;
}

// Keeps one stored analysis in stored_, which the save handler writes and the load handler
// returns. It starts empty, so each test begins without an earlier analysis.
class AnalysisWindowTest : public SearchManagerTest {
 protected:
  void SetUp() override {
    SearchManagerTest::SetUp();
    Answer("SASETTINGSLOAD", kSettings);
    Answer("LOADORDER", Order());
    Answer("SADATALOAD", stored_);
    // Reads stored_ at the time of the request, so a load after a save gets what was saved.
    service_->SetHandler("SADATALOAD", [this](const tools::TServiceRequest&) {
      tools::TServiceAnswer a;
      a.Body = stored_;
      return a;
    });
    // Keeps the body exactly as sent, for comparison with SaveToText.
    service_->SetHandler("SADATASAVE", [this](const tools::TServiceRequest& r) {
      stored_ = r.Body;
      return tools::TServiceAnswer{};
    });
    Display("3003");
    // Drops the requests made by loading the order, so tests can count from zero.
    service_->ClearRequests();
  }

  // Runs Analyze with Work answering the window; Work gives the window's modal result.
  void Analyze(const std::function<int(TfrmSearchAnalysis&)>& work) {
    // Set up before actAnalyzeExecute, which doesn't return until the window has closed; work runs
    // in between. The Pending check afterwards catches a dialog that was scripted but never
    // opened.
    ui_.AnswerModal("frmSearchAnalysis", [work](QDialog& dialog) {
      return work(static_cast<TfrmSearchAnalysis&>(dialog));
    });
    Frame().actAnalyzeExecute();
    EXPECT_EQ(ui_.Pending(), 0u);
  }
  // Looks the analysis up through the manager at each call, so a test that has caused a re-run
  // reads the present one.
  TAnalysis& Analysis() { return *Frame().AnalysisManager->Analysis; }

  std::string stored_;
};

TEST_F(AnalysisWindowTest, TabsShowTheAnalysisAndSaveStoresIt) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    // Newest first; a record without findings in the window colour.
    EXPECT_EQ(Column(w.Grid("fraFull").lvMain(), 2),
              (std::vector<std::string>{"D4", "D3", "D2", "D1"}));
    EXPECT_EQ(Column(w.Grid("fraFull").lvMain(), 6),
              (std::vector<std::string>{"07/01/2006", "06/01/2005", "05/10/2005", "03/01/2000"}));
    // The two deeds by themselves, the later one first.
    EXPECT_EQ(Column(w.Grid("fraChain").lvMain(), 2), (std::vector<std::string>{"D2", "D1"}));
    EXPECT_EQ(Column(w.Grid("fraEncumbrances").lvMain(), 2), std::vector<std::string>{"D3"});
    EXPECT_EQ(Column(w.Grid("fraSpecials").lvMain(), 2), std::vector<std::string>{"D4"});
    EXPECT_EQ(w.Grid("fraHidden").RowCount(), 0);
    // A tab with rows shows the image, an empty record grid's tab none.
    EXPECT_FALSE(w.tabMain().tabIcon(w.tabMain().indexOf(&w.Tab("tsFull"))).isNull());
    EXPECT_TRUE(w.tabMain().tabIcon(w.tabMain().indexOf(&w.Tab("tsHidden"))).isNull());
    // Row 0 is D4, which has the lis pendens finding.
    EXPECT_EQ(w.Grid("fraFull").lvMain().topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    // The last grantee of the chain: D2 went to CLARK.
    EXPECT_EQ(ui::FromQString(w.lblOwner().text()), "Current Owner(s): CLARK, X");
    // 20 for the mortgage, 50 for the lis pendens: not approved, so red.
    EXPECT_EQ(ui::FromQString(w.lblScore().text()), "Score: 70");
    // The colour is set through the style sheet, so that is where to look for it. The score of 70
    // is over the PassScore of 30.
    EXPECT_NE(w.lblScore().styleSheet().indexOf("red"), -1);
    EXPECT_EQ(w.fraRERequirements().memRE().count(), 1);
    // {Doc #} has become D3, but {Buyers} stays as written because no buyers have been entered.
    EXPECT_EQ(w.fraRERequirements().RowText(0), "Release mortgage D3 for {Buyers}");
    EXPECT_EQ(w.fraREExceptions().RowText(0), "Lis pendens D4");
    // No prior analysis: no Changes tab; the legals are enabled.
    EXPECT_FALSE(w.tabMain().isTabVisible(w.tabMain().indexOf(&w.Tab("tsChanges"))));
    EXPECT_TRUE(w.tabMain().isTabVisible(w.tabMain().indexOf(&w.Tab("tsLegal"))));
    EXPECT_EQ(ui::FromQString(w.memLegal().toPlainText()), "LOT 4 BLOCK 7");
    // Only the start is compared, so the test holds whatever follows the "v".
    EXPECT_EQ(ui::FromQString(w.windowTitle()).rfind("Search Analysis  v", 0), 0u);

    // The notes: the memo's lines, and F5 stamps the user and the time.
    rtl::SetClock([] { return rtl::EncodeDate(2004, 3, 2) + rtl::EncodeTime(14, 5, 0, 0); });
    w.fraNotes().memNotes().setPlainText("Checked");
    // setPlainText leaves the cursor at the start; the stamp is expected after the text.
    w.fraNotes().memNotes().moveCursor(QTextCursor::End);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // sendEvent delivers the key directly and at once, so the memo needs neither focus nor a shown
    // window.
    QApplication::sendEvent(&w.fraNotes().memNotes(), &f5);
    // Gives the clock back before leaving, or later code in the process would go on reading the
    // fixed time.
    rtl::SetClock({});
    // The fixed 14:05 appears as 2:05 pm, and the memo's line ends in CR LF.
    EXPECT_EQ(Analysis().Notes, "Checked--Jane Examiner 03/02/2004 2:05 pm--\r\n");
    return int(ui::mrOK);
  });
  // ASSERT, since the next line reads element 0. Leaving the window with mrOK saves exactly once.
  ASSERT_EQ(Requests("SADATASAVE").size(), 1u);
  EXPECT_EQ(Requests("SADATASAVE")[0].Body, Analysis().SaveToText());
  EXPECT_NE(stored_.find("Checked--Jane Examiner"), std::string::npos);
  const auto events = Requests("LOGEVENTS");
  ASSERT_EQ(events.size(), 1u);
  TEvents sent;
  sent.FromXMLString(events[0].Body);
  ASSERT_EQ(sent.Count(), 1);
  EXPECT_EQ(sent.Items(0)->Action(), "ANALYZE");
  EXPECT_EQ(sent.Items(0)->OrderID(), "3003");
  EXPECT_EQ(sent.Items(0)->User(), "Jane Examiner");
}

// On a 1024x768 screen the window fits, and whichever tab is chosen stands whole in sight.
TEST_F(AnalysisWindowTest, FitsASmallScreenWithEveryTabInReach) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    w.resize(1024, 768);
    w.show();
    // Lets the layout take the new size before it is measured.
    QApplication::processEvents();
    // A window can't be resized below its minimum size, so a wider result would mean that its
    // contents need more room.
    EXPECT_LE(w.width(), 1024);
    EXPECT_LE(w.height(), 768);
    QTabBar& tabs = *w.tabMain().tabBar();
    for (int i = 0; i < tabs.count(); ++i) {
      // Hidden tabs, such as Changes without a prior analysis, can't be scrolled to and are passed
      // over.
      if (!tabs.isTabVisible(i)) continue;
      SCOPED_TRACE(ui::FromQString(tabs.tabText(i)));
      w.tabMain().setCurrentIndex(i);
      QApplication::processEvents();
      // Both rectangles are in the tab bar's coordinates. A tab cut off at an edge or scrolled out
      // fails, as it isn't wholly contained.
      EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(i)));
    }
    w.hide();
    return int(ui::mrCancel);
  });
}

TEST_F(AnalysisWindowTest, TheCloseBoxAsksAndCancelStoresNothing) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    ui_.Answer("any", ui::mrNo);
    // The close box of a QDialog ends in reject, so calling it takes the same path. With No as the
    // answer the window stays, and the callback ends it itself with mrAbort.
    w.reject();
    EXPECT_EQ(ui_.Texts().back(), "Cancel and lose changes?");
    return int(ui::mrAbort);
  });
  EXPECT_TRUE(Requests("SADATASAVE").empty());
  // The run is logged even though nothing is saved.
  EXPECT_EQ(Requests("LOGEVENTS").size(), 1u);
}

// Every grid's rows refer to records of the analysis as it is now.
void ExpectRowsOfTheAnalysis(TfrmSearchAnalysis& w, TAnalysis& a) {
  // findChildren searches all levels, so grids inside the tabs are covered without being listed by
  // name.
  for (TfraAnalysisGrid* grid : w.findChildren<TfraAnalysisGrid*>()) {
    for (int i = 0; i < grid->RowCount(); ++i) {
      TAnalysisIndex* record = TfraAnalysisGrid::RecordOf(grid->lvMain().topLevelItem(i));
      bool found = false;
      // Compares addresses without reading through the row's pointer, so a row left over from
      // before a re-run shows up as a failed expectation.
      for (const auto& r : a.Indexes) found = found || r.get() == record;
      EXPECT_TRUE(found) << ui::FromQString(grid->objectName()) << " row " << i;
    }
  }
}

TEST_F(AnalysisWindowTest, RemoveIndexAndRestoreReRunAndEveryGridTakesTheNewRecords) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    w.resize(1280, 800);
    QTreeWidget& full = w.Grid("fraFull").lvMain();
    full.setCurrentItem(full.topLevelItem(3));  // D1
    full.topLevelItem(3)->setSelected(true);
    // Ticked so that the reset made by the re-run can be seen further down.
    w.chkSortByDate().setChecked(true);
    w.Grid("fraFull").RemoveIndex();
    EXPECT_TRUE(ui_.Texts().empty());
    EXPECT_EQ(Column(w.Grid("fraFull").lvMain(), 2), (std::vector<std::string>{"D4", "D3", "D2"}));
    // The removed record isn't lost: it moves to the hidden grid, from where it can be restored.
    EXPECT_EQ(Column(w.Grid("fraHidden").lvMain(), 2), std::vector<std::string>{"D1"});
    EXPECT_FALSE(w.chkSortByDate().isChecked());
    ExpectRowsOfTheAnalysis(w, Analysis());
    w.grab();  // paints every row of the shown tab
    // Rows are looked up again after the re-run, which refills the grids; items fetched earlier
    // may no longer exist.
    QTreeWidget& hidden = w.Grid("fraHidden").lvMain();
    hidden.setCurrentItem(hidden.topLevelItem(0));
    hidden.topLevelItem(0)->setSelected(true);
    EXPECT_EQ(ui::FromQString(w.Grid("fraHidden").MenuItem("mnuRemoveIndex")->text()), "Restore");
    // The same method works the other way on the hidden grid, in line with its menu item reading
    // "Restore".
    w.Grid("fraHidden").RemoveIndex();
    EXPECT_EQ(w.Grid("fraFull").RowCount(), 4);
    EXPECT_EQ(w.Grid("fraHidden").RowCount(), 0);
    ExpectRowsOfTheAnalysis(w, Analysis());
    // Filling each row again reads its record, which would go wrong if a row still pointed to one
    // from before the re-runs.
    for (TfraAnalysisGrid* grid : w.findChildren<TfraAnalysisGrid*>())
      for (int i = 0; i < grid->RowCount(); ++i) grid->FillItem(*grid->lvMain().topLevelItem(i));
    return int(ui::mrOK);
  });
  EXPECT_EQ(stored_, Analysis().SaveToText());
}

TEST_F(AnalysisWindowTest, AFailingReRunKeepsTheAnalysisAsItWas) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    const std::string before = Analysis().SaveToText();
    std::vector<TAnalysisIndex*> records;
    // Plain pointers, kept to check identity later: a failed run must leave these very objects,
    // not equal copies.
    for (const auto& r : Analysis().Indexes) records.push_back(r.get());
    // Removing normally unticks this box, so it is set first to show that a failure brings it
    // back.
    w.chkSortByDate().setChecked(true);

    // Remove Index whose re-run fails: the flags and the sort come back, the error is shown.
    TfraAnalysisGrid& full = w.Grid("fraFull");
    // Stands in for the re-run and fails, which forces RemoveIndex to undo what it had already
    // changed.
    full.OnChange = [](int32_t) { throw Exception("The run failed."); };
    full.lvMain().topLevelItem(0)->setSelected(true);
    // Two rows, so that more than one record's flag has to be put back.
    full.lvMain().topLevelItem(1)->setSelected(true);
    full.RemoveIndex();
    EXPECT_EQ(ui_.Texts().back(), "The run failed.");
    EXPECT_TRUE(Analysis().SortByDate);
    EXPECT_EQ(Analysis().SaveToText(), before);

    // A lien search the service refuses: the same records, lists and texts as before.
    service_->SetFailure("SEARCH", tools::ParseFailRule("status:500:Busy"));
    w.Button("btnLienSearch").click();
    EXPECT_EQ(ui_.Texts().back(), "Busy (SEARCH)");
    EXPECT_EQ(Analysis().SaveToText(), before);
    // A prior analysis is what brings up the Changes tab, so a failed search must not leave one
    // behind.
    EXPECT_TRUE(Analysis().PriorAnalysis.empty());
    EXPECT_EQ(Analysis().Indexes.size(), records.size());
    // Bounded by both sizes, because the size check above records a mismatch without stopping the
    // test.
    for (size_t i = 0; i < records.size() && i < Analysis().Indexes.size(); ++i)
      EXPECT_EQ(Analysis().Indexes[i].get(), records[i]);
    EXPECT_EQ(Column(w.Grid("fraFull").lvMain(), 2),
              (std::vector<std::string>{"D4", "D3", "D2", "D1"}));
    ExpectRowsOfTheAnalysis(w, Analysis());
    return int(ui::mrAbort);
  });
}

TEST_F(AnalysisWindowTest, LienSearchAddsWhatItFindsAndShowsTheChanges) {
  // The service finds one more mortgage from the owner CLARK. Filed in 2007, it is newer than the
  // order's records and so belongs at the top.
  Answer("SEARCH", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><SearchSet><Indexes>" +
                       Record("9", "08/01/2007", "MTG", "D9", "CLARK", "LENDER") +
                       "</Indexes></SearchSet></Body>");
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    w.Button("btnLienSearch").click();
    EXPECT_FALSE(Requests("SEARCH").empty());
    EXPECT_EQ(Column(w.Grid("fraFull").lvMain(), 2),
              (std::vector<std::string>{"D9", "D4", "D3", "D2", "D1"}));
    // Checks the total over the two grids and leaves open how the rows are divided between them.
    EXPECT_EQ(Column(w.Grid("fraLeins").lvMain(), 2).size() +
                  Column(w.Grid("fraJudgements").lvMain(), 2).size(),
              2u);
    // The search has kept the earlier analysis for comparison, so the tab is now shown and lists
    // D9 as new.
    EXPECT_TRUE(w.tabMain().isTabVisible(w.tabMain().indexOf(&w.Tab("tsChanges"))));
    EXPECT_EQ(Column(w.Grid("fraIndexesNew").lvMain(), 2), std::vector<std::string>{"D9"});
    ExpectRowsOfTheAnalysis(w, Analysis());
    return int(ui::mrOK);
  });
  EXPECT_NE(stored_.find("IsAddedByLienSearch"), std::string::npos);
}

TEST_F(AnalysisWindowTest, ListsEditReorderAndCopy) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    TfraRE& req = w.fraRERequirements();
    TfraRE& exc = w.fraREExceptions();
    // The editor of a list row: one row, no Add; switching it to an exception moves it.
    ui_.AnswerModal("frmExceptions", [](QDialog& d) {
      auto& e = static_cast<TfrmExceptions&>(d);
      EXPECT_EQ(e.lstExceptions().count(), 1);
      // isHidden tells whether the button itself was hidden; isVisible would also be false
      // whenever its window isn't on screen.
      EXPECT_TRUE(e.btnAdd().isHidden());
      // The editor works on the template with its placeholders, not on the expanded text of the
      // row.
      EXPECT_EQ(ui::FromQString(e.memReq().toPlainText()), "Release mortgage {Doc #} for {Buyers}");
      // Switching to an exception leaves the text box empty, and what is typed next becomes the
      // exception's text.
      e.chkApplyExcept().click();
      EXPECT_EQ(ui::FromQString(e.memReq().toPlainText()), "");
      e.memReq().setPlainText("Mortgage {Doc #} for {Buyers}");
      // The edits stand despite mrCancel: they take effect as they are made, not when the editor
      // closes.
      return int(ui::mrCancel);
    });
    req.EditRow(0);
    EXPECT_EQ(req.memRE().count(), 0);
    // ASSERT can't be used in a lambda returning int, so a wrong count is reported and the window
    // left before row 1 is read.
    if (exc.memRE().count() != 2) {
      ADD_FAILURE() << "the exceptions list has " << exc.memRE().count() << " rows";
      return int(ui::mrAbort);
    }
    // The moved row goes to the end, after the lis pendens, and carries the text typed in the
    // editor.
    EXPECT_EQ(exc.RowText(1), "Mortgage D3 for {Buyers}");

    // Buyers: one per line in the dialog, joined, re-cased and put into the rows (each name
    // part as the placeholder expansion gives it).
    ui_.AnswerModal("frmBuyers", [](QDialog& d) {
      auto& b = static_cast<TfrmBuyers&>(d);
      b.memBuyers().setPlainText("SMITH\nJONES");
      b.btnOK().click();
      return int(ui::mrOK);
    });
    w.findChild<QPushButton*>("btnBuyers")->click();
    // Two lines, SMITH and JONES, become one text joined by "; " with only the initials in
    // capitals.
    EXPECT_EQ(Analysis().Buyers, "Smith; Jones");
    EXPECT_EQ(ui::FromQString(w.lblBuyers().text()), "Smith; Jones");
    EXPECT_EQ(exc.RowText(1), "Mortgage D3 for Smith;  Jones");

    // Up, then drag the first row onto the second: positions follow the rows.
    exc.memRE().setCurrentRow(1);
    // The frame gives no access to the Up button here, so it is found by name beside the Copy
    // button.
    exc.btnCopy().parentWidget()->findChild<QPushButton*>("btnUp")->click();
    EXPECT_EQ(exc.RowText(0), "Mortgage D3 for Smith;  Jones");
    // Positions count from 1 and are renumbered to match the rows, so row 0 has position 1.
    EXPECT_EQ(exc.ItemOf(0)->Position, 1);
    EXPECT_EQ(exc.ItemOf(1)->Position, 2);
    w.resize(1280, 800);
    // The drag uses points taken from the rows' rectangles, which need the tab to be current,
    // shown and laid out.
    w.tabMain().setCurrentWidget(&w.Tab("tsRE"));
    w.show();
    QApplication::processEvents();
    exc.memRE().setCurrentRow(0);
    const QPoint onFirst = exc.memRE().visualItemRect(exc.memRE().item(0)).center();
    const QPoint onSecond = exc.memRE().visualItemRect(exc.memRE().item(1)).center();
    // The current row, 0, is the one being dragged.
    exc.StartDrag();
    EXPECT_FALSE(exc.DragOver(onFirst));  // not onto itself
    EXPECT_EQ(exc.Drag()->ScrollDirection, 0);
    // A point 10 pixels above the list is no place to drop, but it asks for scrolling upwards,
    // direction -1.
    EXPECT_FALSE(exc.DragOver(QPoint(5, -10)));
    EXPECT_EQ(exc.Drag()->ScrollDirection, -1);
    // Dropping row 0 on row 1 swaps the two, undoing the earlier move up.
    exc.DragDrop(onSecond);
    exc.EndDrag();
    EXPECT_EQ(exc.RowText(1), "Mortgage D3 for Smith;  Jones");
    EXPECT_EQ(exc.ItemOf(0)->Position, 1);
    EXPECT_EQ(exc.ItemOf(1)->Position, 2);

    // Rows are copied in list order, each followed by an empty line, the last one too.
    exc.btnCopy().click();
    EXPECT_EQ(ui::FromQString(QApplication::clipboard()->text()),
              "Lis pendens D4\r\n\r\nMortgage D3 for Smith;  Jones\r\n\r\n");

    // Add: a manual exception picked from the templates joins the list.
    ui_.AnswerModal("frmManuals", [](QDialog& d) {
      auto& manuals = static_cast<TfrmManuals&>(d);
      EXPECT_EQ(manuals.lstManuals().count(), 2);
      // Templates are listed by their Description, "Taxes", while the row they add shows the
      // Exception text, "Taxes for the year".
      for (int i = 0; i < manuals.lstManuals().count(); ++i)
        manuals.lstManuals().item(i)->setSelected(manuals.lstManuals().item(i)->text() == "Taxes");
      return int(ui::mrOK);
    });
    exc.btnAdd().click();
    EXPECT_EQ(exc.memRE().count(), 3);
    EXPECT_EQ(exc.RowText(2), "Taxes for the year");
    w.hide();
    return int(ui::mrOK);
  });
  EXPECT_NE(stored_.find("Smith; Jones"), std::string::npos);
  EXPECT_NE(stored_.find("Taxes for the year"), std::string::npos);
}

TEST_F(AnalysisWindowTest, EditNamesReRunsWithTheNewNames) {
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    TfraAnalysisGrid& chain = w.Grid("fraChain");
    chain.lvMain().setCurrentItem(chain.lvMain().topLevelItem(0));  // D2
    chain.EditNames();
    // The names form isn't run through a scripted answer. It stays open beside the window, which
    // is disabled until the form is done.
    EXPECT_FALSE(w.isEnabled());
    TfrmEditNames* names = nullptr;
    // Looks through the application's top-level widgets for the form, and takes a visible one so
    // that a closed form still in memory isn't mistaken for it.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<TfrmEditNames*>(top); found && found->isVisible())
        names = found;
    if (!names) {
      ADD_FAILURE() << "no Edit Names form";
      return int(ui::mrAbort);
    }
    EXPECT_EQ(ui::FromQString(names->memGrantors().toPlainText()), "BAKER, X\n");
    // The blanks around the name and the empty lines are to be dropped and the name re-cased,
    // giving "O'Neil Mary".
    names->memGrantees().setPlainText("  o'neil mary  \n\n");
    names->btnOK().click();
    // Lets events queued by closing the form run before the result is looked at.
    QApplication::processEvents();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(Column(w.Grid("fraChain").lvMain(), 5)[0], "O'Neil Mary");
    ExpectRowsOfTheAnalysis(w, Analysis());
    return int(ui::mrAbort);
  });
}

TEST_F(AnalysisWindowTest, AFWSendsWhatItsMenuItemSays) {
  countySettings_ = "AFWLinkEnabled=TRUE\r\nAFWLinkHost=afw.example\r\nAFWLinkPort=8080\r\n";
  // The order is displayed again because the county settings are read during loading; the load in
  // SetUp came before this change.
  Display("3003");
  service_->ClearRequests();
  Analyze([&](TfrmSearchAnalysis& w) -> int {
    EXPECT_FALSE(w.Button("btnAFW").isHidden());
    auto send = [&](const char* caption) {
      // Picks the menu item by its caption, so a changed caption would show up as nothing being
      // sent.
      for (QAction* item : w.mnuAFW().actions())
        if (item->text() == caption) item->trigger();
      std::vector<std::string> sent;
      for (const auto& r : service_->Requests())
        if (r.Action.rfind("AFWSEND", 0) == 0) sent.push_back(r.Action);
      // Cleared on each call, so a result holds just the actions of its own click.
      service_->ClearRequests();
      return sent;
    };
    EXPECT_EQ(send("Send Requirements"), std::vector<std::string>{"AFWSENDREQ"});
    EXPECT_EQ(send("Send All"),
              (std::vector<std::string>{"AFWSENDREQ", "AFWSENDEXCEPT", "AFWSENDLEGAL"}));
    // Without an order number nothing goes.
    Frame().Client()->Order->OrderInfo().OrderID() = "";
    EXPECT_TRUE(send("Send All").empty());
    // Put back so that the window closes with the order it was opened for.
    Frame().Client()->Order->OrderInfo().OrderID() = "3003";
    return int(ui::mrAbort);
  });
}

// ---- the frame's legal actions ----

TEST_F(AnalysisWindowTest, OrderLegalIsEditedAndIndexLegalCopiesIntoIt) {
  ui_.AnswerModal("frmLegal", [](QDialog& d) {
    auto& legal = static_cast<TfrmLegal&>(d);
    EXPECT_EQ(ui::FromQString(legal.windowTitle()), "Order Legal");
    // The trailing empty lines are dropped and the line break is stored as CR LF: "LOT 5", CR LF,
    // "BLOCK 8".
    legal.memLegal().setPlainText("LOT 5\nBLOCK 8\n\n");
    return int(ui::mrOK);
  });
  Frame().actLegalViewExecute();
  EXPECT_EQ(Frame().Client()->Order->OrderInfo().Legal(), "LOT 5\r\nBLOCK 8");

  // With no node chosen there is no index to take a legal from, and the action ends with a
  // message.
  Frame().tvSearches().SetSelected(nullptr);
  Frame().actLegalIndexViewExecute();
  EXPECT_EQ(ui_.Texts().back(), "No index selected.");
}

TEST_F(AnalysisWindowTest, LegalFilterDeselectsEveryCopyOfARecordOnce) {
  // The cases run in this order on one order. The first two stop with a message and the third does
  // the filtering. It counts record 4, with its LOT 9 BLOCK 2, once although several nodes hold
  // it.
  struct Case {
    std::string legal;
    std::string message;
  } cases[] = {
      {"  ", "No legal entered."},
      {"NO NUMBERS HERE", "Legal not detailed enough for filtering."},
      {"LOT 4 BLOCK 7", "Legal filtering complete.\r\n1 indexes deselected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legal);
    Frame().Client()->Order->OrderInfo().Legal() = c.legal;
    Frame().actLegalFilterExecute();
    EXPECT_EQ(ui_.Texts().back(), c.message);
  }
  // Record 4 is in the search's node and in the group nodes: unselected everywhere.
  for (ui::TTreeNode* node : Frame().tvSearches().Nodes()) {
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    TSearchSet* set = object ? object->GetSearchSet() : nullptr;
    // A node without an object or a search set gives a null set, which ends the loop at once.
    // Elsewhere each record but number 4 must still be selected.
    for (int i = 0; set && i < set->Indexes().Count(); ++i)
      EXPECT_EQ(set->Indexes().Items(i)->Selected, set->Indexes().Items(i)->ID() != "4")
          << node->Text();
  }
}

}  // namespace
}  // namespace corvinel::testing
