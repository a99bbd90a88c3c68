// The Print tool button and Print Documents, driven by mouse clicks on the button, its arrow,
// the documents menu and the tool bar's overflow menu, over a service that answers each image
// request only once the window has processed messages after the one before. The prints are read
// back from the PDF spool.
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/print/PrintDialogs.h"
#include "platform/system/System.h"
#include "platform/ui/ToolBar.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "searchmanager/analysiswindow/AnalysisPrint.h"
#include "searchmanager/analysiswindow/AnalysisWindow.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/SearchManagerHarness.h"
#include "tests/support/UserInput.h"

namespace corvinel::testing {
namespace {

using namespace std::chrono_literals;

const char kSettings[] =
    "Conveyances=WD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing||Apply=1||Score=10\r\n"
    "PassScore=30\r\n";

// Two book searches: "Bk 1" with the images 10, 11 and 12, "Bk 2" with 13.
std::string Order() {
  auto record = [](int id) {
    const std::string n = std::to_string(id);
    return "<Index ID=\"" + n + "\" FiledDate=\"03/01/2000\" DocType=\"WD\" DocNo=\"D" + n +
           "\" ImageID=\"" + n +
           "\" Selected=\"TRUE\"><PartyFirst><Name Last=\"ADAMS\" First=\"X\"/></PartyFirst>"
           "<PartySecond><Name Last=\"BAKER\" First=\"X\"/></PartySecond></Index>";
  };
  auto set = [](const char* id, const char* book, const std::string& records) {
    return std::string("<SearchSet DateRun=\"01/16/2024 14:30:00\"><SearchCriteria ID=\"") + id +
           "\" SearchType=\"BOOK\"><SearchOptions/><Indexes><Index BookNo=\"" + book +
           "\"/></Indexes><DisplayOptions/></SearchCriteria><Indexes>" + records +
           "</Indexes></SearchSet>";
  };
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><ORDER><ORDERINFO OrderID=\"3003\"/>"
         "<SearchSets>" +
         set("S1", "1", record(10) + record(11) + record(12)) + set("S2", "2", record(13)) +
         "</SearchSets></ORDER></Body>";
}

// One bilevel page of Letter's proportions (8.5 x 11 at 50 dots per inch), as TIFF bytes.
std::string LetterPage(const std::filesystem::path& scratch) {
  std::filesystem::remove(scratch);
  {
    image::TTiffFile tiff(scratch);
    QImage page(425, 550, QImage::Format_Mono);
    page.fill(1);
    tiff.AppendPage(image::FromQImage(page), {});
  }
  std::ifstream in(scratch, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Counts the paints of a widget.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(Watched, Event);
  }
};

// Where a user clicks the arrow of a split tool button.
QPoint ArrowOf(QToolButton& Button) {
  QStyleOptionToolButton option;
  option.initFrom(&Button);
  option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
  option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
  option.toolButtonStyle = Button.toolButtonStyle();
  const QRect arrow = Button.style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                     QStyle::SC_ToolButtonMenu, &Button);
  return arrow.isValid() ? arrow.center() : QPoint(Button.width() - 4, Button.height() / 2);
}

void ClickItem(QMenu& Menu, const char* Name) {
  for (QAction* item : Menu.actions())
    if (item->objectName() == Name) {
      MouseClick(Menu, Qt::LeftButton, Menu.actionGeometry(item).center());
      return;
    }
  ADD_FAILURE() << "no item " << Name << " in " << Menu.objectName().toStdString();
}

// A press on the button's arrow: the menu it shows waits for the user (QMenu::exec), who clicks
// the item Name in it. The release lands on the menu, as a user's does. The menu shown is
// returned (null when none was).
QPointer<QMenu> ChooseFromArrow(QToolButton& Button, const char* Name) {
  auto shown = std::make_shared<QPointer<QMenu>>();
  QMetaObject::invokeMethod(
      qApp,
      [shown, name = std::string(Name)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        *shown = menu;
        if (!menu) return;
        ClickItem(*menu, name.c_str());
        if (*shown && (*shown)->isVisible()) (*shown)->hide();
      },
      Qt::QueuedConnection);
  const QPoint at = ArrowOf(Button);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Button.mapToGlobal(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Button, &press);
  QApplication::processEvents();  // a press that showed no menu: the call above runs now
  return *shown;
}

class PrintDocumentsTest : public SearchManagerTest {
 protected:
  void SetUp() override {
    SearchManagerTest::SetUp();
    served_ = acknowledged_ = 0;
    early_.clear();
    counts_.clear();
    paintsSeen_.clear();
    OnProcessed = nullptr;
    Answer("SASETTINGSLOAD", kSettings);
    Answer("SADATALOAD", "");
    Answer("LOADORDER", Order());
    page_ = LetterPage(root_->Path() / "page.tif");
    service_->SetHandler("GETIMAGEPAGE",
                         [this](const tools::TServiceRequest& r) { return Serve(r); });
    Display("3003");
    window_ = Frame().window();
    window_->resize(1280, 800);
    window_->show();
    window_->installEventFilter(&paints_);
    QApplication::processEvents();
    spool_ = std::make_unique<TPrintSpool>();
    folders_ = Entries(sys::TempFolder());
  }
  void TearDown() override {
    spool_.reset();
    SearchManagerTest::TearDown();
  }

  // The image requests: request n (from 0) is answered once the window has processed messages
  // after request n - 1, or after 3 seconds with n noted as early.
  tools::TServiceAnswer Serve(const tools::TServiceRequest& r) {
    int n = 0;
    {
      std::unique_lock<std::mutex> hold(gate_);
      n = served_;
      if (n > 0 && !processed_.wait_for(hold, 3s, [&] { return acknowledged_ >= n; }))
        early_.push_back(n);
      ++served_;
      if (r.Param("PageNo") == "-1") counts_.push_back(r.Param("ImageID"));
    }
    QMetaObject::invokeMethod(
        &context_, [this, n] { Processed(n); }, Qt::QueuedConnection);
    tools::TServiceAnswer a;
    a.Body = r.Param("PageNo") == "-1" ? "1" : page_;
    return a;
  }
  // On the window's thread, when it processes messages after request n.
  void Processed(int n) {
    paintsSeen_.push_back(paints_.Paints);
    if (window_) window_->update();
    if (OnProcessed) OnProcessed(n);
    {
      std::lock_guard<std::mutex> hold(gate_);
      acknowledged_ = std::max(acknowledged_, n + 1);
    }
    processed_.notify_all();
  }
  int Served() {
    std::lock_guard<std::mutex> hold(gate_);
    return served_;
  }
  static int Entries(const std::filesystem::path& folder) {
    return int(std::distance(std::filesystem::directory_iterator(folder), {}));
  }
  QToolButton& PrintButton() { return *Frame().ToolBar1().Button("ToolButton12"); }
  // "All Documents" or "Tagged Documents" from the Print button's arrow.
  void PrintDocuments(const char* item = "mnuPrintAllDocs") {
    QPointer<QMenu> shown = ChooseFromArrow(PrintButton(), item);
    EXPECT_TRUE(shown.isNull() || shown == &Frame().mnuPrintDocs());
  }

  std::function<void(int)> OnProcessed;
  std::unique_ptr<TPrintSpool> spool_;
  QPointer<QWidget> window_;
  TPaintCounter paints_;
  QObject context_;  // the queued calls go with the test
  std::string page_;
  int folders_ = 0;
  std::mutex gate_;
  std::condition_variable processed_;
  int served_ = 0;
  int acknowledged_ = 0;
  std::vector<int> early_;
  std::vector<std::string> counts_;
  std::vector<int> paintsSeen_;
};

TEST_F(PrintDocumentsTest, TheWindowProcessesMessagesAndRepaintsBetweenPages) {
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  PrintDocuments();
  EXPECT_EQ(ui_.Pending(), 0u);
  EXPECT_EQ(Served(), 6);  // a page count and a page for each of three records
  EXPECT_TRUE(early_.empty()) << "asked before the window processed messages: request "
                              << early_.front();
  ASSERT_EQ(paintsSeen_.size(), 6u);
  EXPECT_GT(paintsSeen_.back(), paintsSeen_.front());  // painted while the pages came
  const auto jobs = spool_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Sheets, 3);
  EXPECT_FALSE(Frame().PrintingDocuments());
  EXPECT_EQ(Entries(sys::TempFolder()), folders_);
}

TEST_F(PrintDocumentsTest, ASecondPrintDocumentsWhileOneRunsIsIgnored) {
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  int beeps = -1;
  OnProcessed = [&](int n) {
    if (n != 2) return;
    EXPECT_TRUE(Frame().PrintingDocuments());
    const int before = ui_.BeepCount();
    PrintDocuments("mnuPrintTagDocs");
    beeps = ui_.BeepCount() - before;
  };
  PrintDocuments();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(counts_, (std::vector<std::string>{"10", "11", "12"}));  // one run
  EXPECT_EQ(ui_.Pending(), 0u);
  EXPECT_TRUE(ui_.Messages().size() == 1u &&
              ui_.Messages()[0].ObjectName == print::kPrintDialogName)
      << "one print dialog and nothing else";
  const auto jobs = spool_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Sheets, 3);
  // Afterwards the menu prints again.
  OnProcessed = nullptr;
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  PrintDocuments();
  EXPECT_EQ(spool_->Jobs().size(), 2u);
}

// What the user (or the host) does while the pages come, after the second record's page: the
// run goes on while its node is there and ends, printing the pages it has, when the node or the
// whole window goes.
TEST_F(PrintDocumentsTest, WhatHappensMeanwhileNeverFreesWhatTheRunWalks) {
  struct Case {
    const char* name;
    const char* node;           // printed
    std::function<void()> act;  // after the second record's page
    int served;                 // image requests in all
    int sheets;
  };
  const Case cases[] = {
      {"the search removed", "Bk 1",
       [this] {
         Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
         Frame().Action("actRemoveSearch")->trigger();
       },
       4, 2},
      {"another search under the printed group removed", "All",
       [this] {
         Frame().tvSearches().SetSelected(NodeNamed("Bk 2"));
         Frame().Action("actRemoveSearch")->trigger();
       },
       8, 4},
      {"the order loaded again", "Bk 1", [this] { Display("3003"); }, 4, 2},
      {"the order closed", "Bk 1", [this] { control_.reset(); }, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      TearDown();
      SetUp();
    }
    Frame().tvSearches().SetSelected(NodeNamed(c.node));
    ui_.Answer(print::kPrintDialogName, ui::mrOK);
    OnProcessed = [&](int n) {
      if (n == 3) c.act();
    };
    PrintDocuments();
    OnProcessed = nullptr;
    EXPECT_EQ(Served(), c.served);
    const auto jobs = spool_->Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Sheets, c.sheets);
    EXPECT_EQ(Entries(sys::TempFolder()), folders_);
    if (control_) {
      EXPECT_FALSE(Frame().PrintingDocuments());
    }
  }
}

// The analysis prints its notes landscape under its own title on the process-wide printer; the
// documents printed next start from the printer's defaults: portrait, the pages not stretched,
// no title of the analysis.
TEST_F(PrintDocumentsTest, DocumentsAfterTheAnalysisPrintComeOutPortraitAndUntitled) {
  ui_.AnswerModal("frmSearchAnalysis", [&](QDialog& d) {
    auto& w = static_cast<TfrmSearchAnalysis&>(d);
    w.fraNotes().memNotes().setPlainText("A note");
    ui_.AnswerModal("frmPrintOptions", [](QDialog& o) {
      for (QCheckBox* box : o.findChildren<QCheckBox*>())
        box->setChecked(box->objectName() == "Notes");
      return int(ui::mrOK);
    });
    ui_.Answer(print::kPrintDialogName, ui::mrOK);
    w.Button("btnPrint").click();
    return int(ui::mrAbort);
  });
  Frame().actAnalyzeExecute();
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  PrintDocuments();
  EXPECT_EQ(ui_.Pending(), 0u);

  const auto jobs = spool_->Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].Orientation, print::TOrientation::Landscape);
  EXPECT_NE(jobs[0].Title.find("NOTES"), std::string::npos) << jobs[0].Title;
  const print::TJobRecord& documents = jobs[1];
  EXPECT_EQ(documents.Orientation, print::TOrientation::Portrait);
  EXPECT_EQ(documents.Title.find("SEARCH ANALYSIS"), std::string::npos) << documents.Title;
  const std::filesystem::path pdf = TPrintSpool::PdfOf(documents);
  ASSERT_EQ(TPrintSpool::PdfPageCount(pdf), 3);
  const QSizeF size = TPrintSpool::PdfPageSize(pdf);
  EXPECT_NEAR(size.width(), 612, 1);  // Letter, portrait
  EXPECT_NEAR(size.height(), 792, 1);
  ASSERT_EQ(documents.Placements.size(), 3u);
  for (const print::TPlacement& placed : documents.Placements)
    EXPECT_NEAR(double(placed.Rect.width()) / placed.Rect.height(), 425.0 / 550.0, 0.01)
        << "stretched: " << placed.Rect.width() << " x " << placed.Rect.height();
}

// ---- the Print button

class PrintButtonTest : public PrintDocumentsTest {
 protected:
  // The print and export dialog was asked for (and cancelled) that many times.
  int ResultsPrints() {
    int n = 0;
    for (const ui::TUiMessage& m : ui_.Messages()) n += m.ObjectName == "frmPrint";
    return n;
  }
};

TEST_F(PrintButtonTest, AClickPrintsTheResultsAndTheArrowOpensTheDocumentsMenu) {
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  QToolButton& button = PrintButton();
  ASSERT_TRUE(button.isVisible());
  EXPECT_EQ(button.popupMode(), QToolButton::MenuButtonPopup);
  ui_.Answer("frmPrint", ui::mrCancel);
  bool menuShown = false;  // a menu that waits for the user is closed again
  QMetaObject::invokeMethod(
      qApp,
      [&menuShown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
          menuShown = true;
          menu->hide();
        }
      },
      Qt::QueuedConnection);
  MouseClick(button, Qt::LeftButton, QPoint(20, button.height() / 2));
  QApplication::processEvents();
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(ResultsPrints(), 1);
  EXPECT_EQ(Served(), 0);

  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  QPointer<QMenu> shown = ChooseFromArrow(button, "mnuPrintTagDocs");
  EXPECT_EQ(shown, &Frame().mnuPrintDocs());
  EXPECT_EQ(ResultsPrints(), 1);
  EXPECT_EQ(spool_->Jobs().size(), 1u);
  EXPECT_EQ(ui_.Pending(), 0u);
}

TEST_F(PrintButtonTest, WithoutThePrintAllMenuThePrintButtonIsPlain) {
  countySettings_ = "ShowPrintAllMenu=false\r\n";
  Display("3003");
  QApplication::processEvents();
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  QToolButton& button = PrintButton();
  EXPECT_EQ(button.menu(), nullptr);
  // Where the arrow would be, a click prints the results as well; no menu opens.
  ui_.Answer("frmPrint", ui::mrCancel);
  ui_.Answer("frmPrint", ui::mrCancel);
  MouseClick(button, Qt::LeftButton, QPoint(20, button.height() / 2));
  MouseClick(button, Qt::LeftButton, QPoint(button.width() - 4, button.height() / 2));
  EXPECT_EQ(ResultsPrints(), 2);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The next order with the menu gets it back.
  countySettings_.clear();
  Display("3003");
  EXPECT_EQ(PrintButton().menu(), &Frame().mnuPrintDocs());
  EXPECT_EQ(PrintButton().popupMode(), QToolButton::MenuButtonPopup);
}

TEST_F(PrintButtonTest, NarrowTheOverflowMenuOffersThePrintAndTheDocuments) {
  window_->resize(640, 600);
  QApplication::processEvents();
  Frame().tvSearches().SetSelected(NodeNamed("Bk 1"));
  ui::TUiToolBar& bar = Frame().ToolBar1();
  ASSERT_TRUE(PrintButton().isHidden());
  QToolButton* more = bar.OverflowButton();
  ASSERT_TRUE(more && more->isVisible());
  auto overflow = [&]() -> QMenu& {
    MouseClick(*more);
    QMenu* shown = nullptr;  // an earlier one may wait for its deletion
    for (QMenu* menu : bar.findChildren<QMenu*>("mnuOverflow"))
      if (menu->isVisible()) shown = menu;
    EXPECT_NE(shown, nullptr);
    return *shown;
  };
  // The Print item prints the results.
  ui_.Answer("frmPrint", ui::mrCancel);
  ClickItem(overflow(), "actPrint");
  EXPECT_EQ(ResultsPrints(), 1);
  // Its "Print" submenu holds the documents' items.
  QMenu& menu = overflow();
  QAction* documents = nullptr;
  for (QAction* item : menu.actions())
    if (item->menu() && item->text() == "Print") documents = item;
  ASSERT_NE(documents, nullptr);
  MouseClick(menu, Qt::LeftButton, menu.actionGeometry(documents).center());
  KeyClick(menu, Qt::Key_Right);
  QMenu& sub = *documents->menu();
  ASSERT_TRUE(sub.isVisible());
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  ClickItem(sub, "mnuPrintAllDocs");
  QApplication::processEvents();  // the run starts from the event loop
  EXPECT_EQ(Served(), 6);
  ASSERT_EQ(spool_->Jobs().size(), 1u);
  EXPECT_EQ(spool_->Jobs()[0].Sheets, 3);
  EXPECT_EQ(ResultsPrints(), 1);
}

}  // namespace
}  // namespace corvinel::testing
