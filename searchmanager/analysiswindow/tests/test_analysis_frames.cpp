// The analysis window's frames and dialogs on an analysis of their own: the record grid's rows,
// colours, check boxes and mouse gestures, the list's row heights, and the dialogs' rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisDialogs.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel::testing {
namespace {

// The tests lean on these lines: MTG is a mortgage that REL releases, POL is a prior, and Manual0
// is the manual rule the tests clone through ManualExceptions.Items(0).
const char kSettings[] =
    "Conveyances=WD\r\n"
    "Assignment0_DocType=MTG\r\nAssignment0_Releases=REL\r\n"
    "Assignment0_Exception=Description=Open mortgage||Requirement=Release||Apply=0||Score=20\r\n"
    "Assignment0_AssType=1\r\n"
    "PriorTypes=POL\r\n"
    "Manual0_Exception=Description=Survey||Exception=Survey||Apply=1||Score=0\r\n"
    "PassScore=30\r\n";

// Every test gets its own analysis with kSettings loaded. Usually records are added first, then
// Analyze runs, then a grid or dialog is pointed at the result; the scripted responder answers the
// dialogs that a test opens modally.
class AnalysisFrames : public ::testing::Test {
 protected:
  void SetUp() override { analysis.LoadSettings(kSettings); }
  // Adds a record dated 1 January of year, owned by the analysis. Book and ImageID follow from id,
  // so id 1 shows as B1 and asks for image 701. Analyze may reorder Indexes, so later lookups by
  // position need the order it leaves.
  TAnalysisIndex* Add(int id, const char* type, int year, const char* doc, const char* rdoc = "") {
    auto r = std::make_unique<TAnalysisIndex>();
    r->iRecordID = id;
    r->DocType = type;
    r->Date = rtl::EncodeDate(year, 1, 1);
    r->Doc = doc;
    r->Book = "B" + std::to_string(id);
    r->RDoc = rdoc;
    r->ImageID = 700 + id;
    r->Grantors.Add("SMITH, JOHN");
    r->Grantees.Add("BANK");
    analysis.Indexes.push_back(std::move(r));
    return analysis.Indexes.back().get();
  }
  // The grid on every record of the analysis, as the Full Analysis tab.
  void ShowEveryRecord(TfraAnalysisGrid& grid) {
    // The pointers are taken in the present order of Indexes, so this must run after Analyze; the
    // grid keeps the address of all_, and the caller still has to call Fill.
    all_.clear();
    for (const auto& r : analysis.Indexes) all_.push_back(r.get());
    grid.Analysis = &analysis;
    grid.Items = &all_;
  }
  static std::vector<std::string> Column(const TfraAnalysisGrid& grid, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < grid.RowCount(); ++i)
      texts.push_back(ui::FromQString(grid.lvMain().topLevelItem(i)->text(column)));
    return texts;
  }
  // The colour row Row of View is drawn in at X.
  static QColor Drawn(const QTreeWidget& View, int Row, int X) {
    // Reads one pixel of a grab of the viewport, halfway down the row, so X must lie clear of text
    // and frames.
    const QRect row = View.visualItemRect(View.topLevelItem(Row));
    return View.viewport()->grab().toImage().pixelColor(row.left() + X, row.center().y());
  }
  // Which rows are drawn on cyan (the Book column, right of its text).
  static std::vector<bool> DrawnCyan(const TfraAnalysisGrid& grid) {
    std::vector<bool> cyan;
    for (int i = 0; i < grid.RowCount(); ++i)
      cyan.push_back(Drawn(grid.lvMain(), i, 55) == QColor(Qt::cyan));
    return cyan;
  }
  // The active highlight, give or take the shade of the current row's focus frame.
  static bool Highlighted(const QTreeWidget& View, const QColor& Colour) {
    // The three channel differences are summed: 2 off in each still passes, 3 off in each does
    // not.
    const QColor highlight = View.palette().color(QPalette::Active, QPalette::Highlight);
    return std::abs(Colour.red() - highlight.red()) + std::abs(Colour.green() - highlight.green()) +
               std::abs(Colour.blue() - highlight.blue()) <=
           6;
  }
  // Sends only the press, straight to the viewport where an item view takes its mouse events; the
  // handler has run by the time sendEvent returns.
  static void Click(TfraAnalysisGrid& grid, int row, Qt::KeyboardModifiers keys) {
    QWidget* viewport = grid.lvMain().viewport();
    const QPoint at = grid.lvMain().visualItemRect(grid.lvMain().topLevelItem(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &press);
  }

  // Declared before scoped, which refers to it, and so destroyed after it.
  TScriptedGuiResponder ui;
  ui::TScopedUi scoped{ui};
  TAnalysis analysis;
  TAnalysisIndexRefs all_;
};

TEST_F(AnalysisFrames, GridShowsRecordsNewestFirstWithReleasesAndCutoffColours) {
  // R1 names M1 in RDoc and so releases it, M2 stays open, and P1 of 2003 is the active prior.
  Add(1, "MTG", 2001, "M1");
  Add(2, "REL", 2002, "R1", "M1");
  Add(3, "POL", 2003, "P1")->IsActivePrior = true;
  Add(4, "MTG", 2004, "M2");
  analysis.Analyze(false);
  TfraAnalysisGrid grid(nullptr, "fraFull");
  ShowEveryRecord(grid);
  grid.Fill();
  // The release moved in front of its mortgage; the list shows the records backwards.
  EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"M2", "P1", "M1", "R1"}));
  // The dashes mark R1 as the release of the mortgage in the row above.
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"B4", "B3", "B1", "--B2"}));
  EXPECT_EQ(Column(grid, 6)[0], "01/01/2004");
  EXPECT_EQ(Column(grid, 7)[0], "0.00");
  // Before the active prior's date: cyan; the open mortgage in its finding's colour.
  const QTreeWidget& view = grid.lvMain();
  // Rows are M2, P1, M1, R1: only 2001 and 2002 lie before P1's 2003, and the prior itself stays
  // uncoloured.
  EXPECT_EQ(DrawnCyan(grid), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(view.topLevelItem(0)->foreground(3).color(), QColor(Qt::red));
}

TEST_F(AnalysisFrames, PriorsCheckOneActivePriorAtMost) {
  Add(1, "POL", 2001, "P1");
  Add(2, "POL", 2002, "P2");
  analysis.Analyze(false);
  TfraAnalysisGrid grid(nullptr, "fraPriors");
  grid.Analysis = &analysis;
  grid.Items = &analysis.PriorIndexes;
  grid.CheckBoxes = true;
  int refreshes = 0;
  grid.OnChange = [&](int32_t mode) {
    // Mode -1 is what hiding a record reports; a change of check must report another.
    EXPECT_NE(mode, -1);
    ++refreshes;
  };
  grid.Fill();
  auto check = [&](int row, bool on) {
    // Setting the state in code raises the same item change as a click on the box.
    grid.lvMain().topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  };
  auto active = [&] {
    std::vector<bool> flags;
    for (const auto& r : analysis.Indexes) flags.push_back(r->IsActivePrior);
    return flags;
  };
  check(1, true);  // P1 (rows are newest first)
  EXPECT_EQ(active(), (std::vector<bool>{true, false}));
  check(0, true);  // P2: P1 is unchecked
  EXPECT_EQ(active(), (std::vector<bool>{false, true}));
  EXPECT_EQ(grid.lvMain().topLevelItem(1)->checkState(0), Qt::Unchecked);
  check(0, false);  // no active prior
  EXPECT_EQ(active(), (std::vector<bool>{false, false}));
  // The second step unchecks P1 as part of checking P2 and must not count as a change of its own,
  // so three steps give 3 and not 4.
  EXPECT_EQ(refreshes, 3);
}

// Checking a prior with the mouse moves the cutoff: the other grids draw the rows before the
// new active prior's date cyan, and none once it is cleared.
TEST_F(AnalysisFrames, TheActivePriorDecidesTheCyanRowsWhenTheyAreDrawn) {
  Add(1, "WD", 2001, "D1");
  Add(2, "POL", 2003, "P1");
  Add(3, "WD", 2005, "D3");
  analysis.Analyze(false);
  // Both grids share one active window, since the highlight is compared with the active palette.
  QWidget window;
  window.resize(1000, 400);
  TfraAnalysisGrid full(&window, "fraFull");
  full.setGeometry(0, 0, 1000, 200);
  ShowEveryRecord(full);
  TfraAnalysisGrid priors(&window, "fraPriors");
  priors.setGeometry(0, 200, 1000, 200);
  priors.Analysis = &analysis;
  priors.Items = &analysis.PriorIndexes;
  priors.CheckBoxes = true;
  int refreshes = 0;
  // Only counts: the full grid is not filled again, so any change of colour must come from drawing
  // the rows.
  priors.OnChange = [&](int32_t) { ++refreshes; };
  full.Fill();
  priors.Fill();
  window.show();
  QApplication::setActiveWindow(&window);
  // Asks the style where the check box lies within the row, as that differs between styles; a
  // click on the row's centre would miss it.
  auto clickCheck = [&] {
    QTreeWidget& view = priors.lvMain();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualItemRect(view.topLevelItem(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint at = view.style()
                          ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view)
                          .center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  };
  // rows newest first: D3, P1, D1
  EXPECT_EQ(DrawnCyan(full), (std::vector<bool>{false, false, false}));
  clickCheck();
  ASSERT_TRUE(analysis.PriorIndexes[0]->IsActivePrior);
  // D1 of 2001 is the only record dated before P1 of 2003.
  EXPECT_EQ(DrawnCyan(full), (std::vector<bool>{false, false, true}));
  // Selected rows, cyan or not, are drawn in the highlight colour.
  QTreeWidget& rows = full.lvMain();
  QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                    rows.visualItemRect(rows.topLevelItem(2)).center());
  // Control adds D3 to the selection beside D1, so a row that is not cyan is tested along with one
  // that is.
  QTest::mouseClick(rows.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    rows.visualItemRect(rows.topLevelItem(0)).center());
  for (int row : {0, 2}) EXPECT_TRUE(Highlighted(rows, Drawn(rows, row, 55))) << row;
  EXPECT_EQ(DrawnCyan(full), (std::vector<bool>{false, false, false}));
  // D1 would otherwise still be drawn in the highlight, and the last check could not tell whether
  // its cyan had gone.
  rows.clearSelection();
  clickCheck();
  ASSERT_FALSE(analysis.PriorIndexes[0]->IsActivePrior);
  EXPECT_EQ(DrawnCyan(full), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(refreshes, 2);
}

TEST_F(AnalysisFrames, RuleGridDrawsItsSelectedRowHighlighted) {
  // The clones must outlive the grid, which gets plain pointers to them; being declared first,
  // they are destroyed last.
  auto first = analysis.ManualExceptions.Items(0)->CloneFor(nullptr);
  auto second = analysis.ManualExceptions.Items(0)->CloneFor(nullptr);
  TfraRuleGrid grid(nullptr, "fraRules");
  grid.resize(400, 200);
  grid.Items = {first.get(), second.get()};
  grid.Filled = true;
  grid.Fill();
  grid.show();
  QApplication::setActiveWindow(&grid);
  QTreeWidget& rows = grid.lvMain();
  const int x = rows.viewport()->width() - 10;  // past the text
  QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                    rows.visualItemRect(rows.topLevelItem(1)).center());
  EXPECT_TRUE(Highlighted(rows, Drawn(rows, 1, x)));
  EXPECT_EQ(Drawn(rows, 0, x), rows.palette().color(QPalette::Base));
}

TEST_F(AnalysisFrames, AltClickViewsAllPagesAndAltShiftClickHides) {
  Add(1, "WD", 2001, "D1");
  Add(2, "WD", 2002, "D2");
  analysis.Analyze(false);
  TfraAnalysisGrid grid(nullptr, "fraFull");
  ShowEveryRecord(grid);
  std::vector<std::string> asked;
  grid.OnViewImage = [&](void*, int32_t id, const std::string& pages) {
    asked.push_back(std::to_string(id) + " " + pages);
  };
  std::vector<int32_t> modes;
  grid.OnChange = [&](int32_t mode) { modes.push_back(mode); };
  grid.resize(800, 300);
  grid.show();
  grid.Fill();
  QApplication::processEvents();
  // Rows are newest first, so row 1 is record 1 of 2001, whose image is 701.
  Click(grid, 1, Qt::AltModifier);
  EXPECT_EQ(asked, std::vector<std::string>{"701 ALL"});
  grid.lvMain().topLevelItem(1)->setSelected(true);
  Click(grid, 1, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_TRUE(analysis.Indexes[0]->IsHidden);
  // A single entry also shows that viewing the image reported no change.
  EXPECT_EQ(modes, std::vector<int32_t>{-1});
}

TEST(AnalysisLists, RowsGrowWithTheirTextUpTo255Pixels) {
  TfraRE list(nullptr, "fraRE");
  list.resize(300, 400);
  TExcept shortItem, longItem;
  shortItem.SetText("One line");
  longItem.SetApply(0);
  std::string words;
  // 3000 characters in a list 300 wide need far more than 255 pixels, so the second row shows the
  // limit.
  for (int i = 0; i < 600; ++i) words += "word ";
  longItem.SetText(words);
  list.Fill({&shortItem, &longItem});
  QListWidget& rows = list.memRE();
  const QFontMetrics metrics(rows.font());
  const int first = rows.itemDelegate()->sizeHint({}, rows.model()->index(0, 0)).height();
  // Expected height is the wrapped text's plus one line of the font; the 1000 is just room enough
  // to wrap in.
  EXPECT_EQ(first, metrics.boundingRect(QRect(0, 0, rows.viewport()->width(), 1000),
                                        Qt::TextWordWrap, "One line")
                           .height() +
                       metrics.height());
  EXPECT_EQ(rows.itemDelegate()->sizeHint({}, rows.model()->index(1, 0)).height(), 255);
}

TEST_F(AnalysisFrames, ExceptionsDialogShowsTheRecordsItemsAndItsManualOnes) {
  TAnalysisIndex* record = Add(5, "MTG", 2001, "M1");
  analysis.Analyze(false);
  record = analysis.Indexes[0].get();
  record->Exceptions.push_back(analysis.ManualExceptions.Items(0)->CloneFor(record));
  analysis.AddedManually.push_back(analysis.ManualExceptions.Items(0)->CloneFor(record));
  // Belongs to no record, so the dialog must leave it out: one finding from Analyze, one clone in
  // Exceptions and one manual item for this record make the 3 rows.
  analysis.AddedManually.push_back(analysis.ManualExceptions.Items(0)->CloneFor(nullptr));
  TExceptRefs items;
  for (const auto& e : record->Exceptions) items.push_back(e.get());
  // Registered beforehand, because Execute blocks until this handler has run and returned the
  // dialog's result.
  ui.AnswerModal("frmExceptions", [&](QDialog& d) {
    auto& dialog = static_cast<TfrmExceptions&>(d);
    EXPECT_EQ(dialog.lstExceptions().count(), 3);
    EXPECT_FALSE(dialog.btnAdd().isHidden());
    // F3 finds the marker in any letter case.
    dialog.memReq().setPlainText("Pay the [special entry] now");
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f3);
    EXPECT_EQ(ui::FromQString(dialog.memReq().textCursor().selectedText()), "[special entry]");
    // Unchecking marks the item ignored and unplaces it.
    dialog.ItemOf(0)->Position = 4;
    dialog.lstExceptions().item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(dialog.ItemOf(0)->Ignore());
    EXPECT_EQ(dialog.ItemOf(0)->Position, 0);
    return int(ui::mrCancel);
  });
  TfrmExceptions dialog(nullptr);
  dialog.Analysis = &analysis;
  dialog.Index = record;
  // True although the dialog ended with mrCancel: the edited text has already gone into the item.
  EXPECT_TRUE(dialog.Execute(items));
  EXPECT_EQ(record->Exceptions[0]->GetText(), "Pay the [special entry] now");
}

// "&Add" cancelled still checks the selected row: an ignored item that comes back (and loses
// its place) is a change the caller must hear of; an item already in use is none.
TEST_F(AnalysisFrames, ExceptionsDialogReportsTheRowThatAddBringsBack) {
  // An ignored item at place 3 comes back and reports a change; one in use at place 0 has nothing
  // to change. Both end alike, so only Execute's result tells them apart.
  const struct {
    bool ignored;
    int position;
    bool modified;
  } cases[] = {{true, 3, true}, {false, 0, false}};
  Add(5, "MTG", 2001, "M1");
  analysis.Analyze(false);
  TAnalysisIndex* record = analysis.Indexes[0].get();
  ASSERT_EQ(record->Exceptions.size(), 1u);
  TExcept& item = *record->Exceptions[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ignored);
    item.SetIgnore(c.ignored);
    item.Position = c.position;
    int manualsShown = 0;
    // Opened by btnAdd while frmExceptions is still up, so both answers must be in place before
    // Execute.
    ui.AnswerModal("frmManuals", [&](QDialog&) {
      ++manualsShown;
      return int(ui::mrCancel);
    });
    ui.AnswerModal("frmExceptions", [&](QDialog& d) {
      auto& dialog = static_cast<TfrmExceptions&>(d);
      QListWidget& rows = dialog.lstExceptions();
      // Add acts on the selected row, hence the click on it first.
      QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                        rows.visualItemRect(rows.item(0)).center());
      QTest::mouseClick(&dialog.btnAdd(), Qt::LeftButton);
      EXPECT_EQ(rows.item(0)->checkState(), Qt::Checked);
      return int(ui::mrCancel);
    });
    TfrmExceptions dialog(nullptr);
    dialog.Analysis = &analysis;
    dialog.Index = record;
    EXPECT_EQ(dialog.Execute({&item}), c.modified);
    EXPECT_EQ(manualsShown, 1);
    EXPECT_FALSE(item.Ignore());
    EXPECT_EQ(item.Position, 0);
    EXPECT_TRUE(analysis.AddedManually.empty());
  }
}

TEST(AnalysisDialogs, MessageShowsItsAmpersandAndCaption) {
  TfrmMessage message;
  message.ShowText("Searching SMITH & JONES", "Lien Searching");
  // The ampersand must come through unchanged, neither doubled nor escaped, and the next check
  // rules out rich text, where & starts an entity.
  EXPECT_EQ(ui::FromQString(message.lblMessage().text()), "Searching SMITH & JONES");
  EXPECT_EQ(message.lblMessage().textFormat() == Qt::RichText, false);
  EXPECT_EQ(ui::FromQString(message.windowTitle()), "Lien Searching");
}

}  // namespace
}  // namespace corvinel::testing
