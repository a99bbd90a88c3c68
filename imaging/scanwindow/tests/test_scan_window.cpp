// The scan window: its page list following the frame's page events and moves and deletes, the
// options it reads and writes back, the layout with the scanner's own interface, and the frame's
// Scan action opening it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/ScanWindows.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/scan/ScanOptions.h"
#include "imaging/scanwindow/ScanControls.h"
#include "imaging/scanwindow/ScanWindow.h"
#include "imaging/scanwindow/ScanWindowExtension.h"
#include "imaging/scanwindow/ScannerSettings.h"
#include "imaging/scanwindow/tests/ClickMark.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/scan/Sane.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/ImageFrameFixture.h"
#include "tests/support/UserInput.h"

namespace corvinel::testing {
namespace {

// The black rows at the top of a page of a file (its first by default): its BarPage mark.
int MarkOf(const image::TTiffFile& file, int index = 0) {
  const QImage page = image::ToQImage(file.ReadPage(index));
  int rows = 0;
  while (rows < page.height() && page.pixelIndex(0, rows) == 1) ++rows;
  return rows;
}
int MarkOf(const std::string& file) { return MarkOf(image::TTiffFile(file)); }

// The look of a page: its size, and where its first column is black (the first such row and
// how many there are), which tells the test pages apart.
std::string Look(const QImage& page) {
  int first = -1, black = 0;
  for (int y = 0; y < page.height(); ++y)
    if (qGray(page.pixel(0, y)) < 128) {
      if (first < 0) first = y;
      ++black;
    }
  return std::to_string(page.width()) + "x" + std::to_string(page.height()) + "/" +
         std::to_string(first) + "+" + std::to_string(black);
}

// A look at the maximized window on screens of 1280x800 and 1024x768 when CORVINEL_GRAB_DIR
// names a folder. Not a check.
void GrabMaximized(QWidget& window, const std::string& name) {
  const char* dir = std::getenv("CORVINEL_GRAB_DIR");
  if (!dir) return;
  const QSize before = window.size();
  for (QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
    window.resize(size);
    QApplication::processEvents();
    window.grab().save(QString::fromStdString(std::string(dir) + "/" + name + "-" +
                                              std::to_string(size.width()) + ".png"));
  }
  window.resize(before);
  QApplication::processEvents();
}

// Number of Pages: N, typed into the spin edit; the flatbed.
void CountedPagesFromTheFlatbed(TfrmScan& w, int N) {
  ClickMark(*w.rgpNumberPages->Button(2));
  w.spnNumberPages->setFocus();
  KeyClick(*w.spnNumberPages, Qt::Key_A, {}, Qt::ControlModifier);
  KeyClicks(*w.spnNumberPages, QString::number(N));
  ClickMark(*w.rgpPaperSource->Button(1));
}

// The scan options of a run from SANE's test device, with the test device as the default source.
void TestDeviceOptions(const fs::path& Ini) {
  scan::SetDefaultSource("test");
  sys::WriteFileAtomic(Ini.string(),
                       "[Scan Settings]\r\nScannerType=0\r\nUseTwainInterface=0\r\n"
                       "DPI=100\r\nUseADF=0\r\nPages=1\r\n");
}

class ScanWindow : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetRoot(Root.Path()); }
  void TearDown() override { sys::SetRoot({}); }

  // Single-page files with the marks given, the frame's page list; page Current is current.
  void Pages(TfrmScan& window, const std::vector<int>& marks, int current = 0) {
    window.fraImage->PageFiles.clear();
    for (size_t i = 0; i < marks.size(); ++i)
      window.fraImage->PageFiles.push_back(PageFile(i, marks[i]));
    window.fraImage->CurrentPage = current;
    window.IniFileName = Ini();
  }
  std::string PageFile(size_t index, int mark) {
    const fs::path file = Root / ("D0000042.00" + std::to_string(index + 1));
    image::TTiffFile(file).AppendPage(image::FromQImage(BarPage(200, 300, mark)), {});
    return file.string();
  }
  std::vector<int> Marks(const TfrmScan& window) const {
    std::vector<int> marks;
    for (const std::string& f : window.fraImage->PageFiles) marks.push_back(MarkOf(f));
    return marks;
  }
  // Runs the window with Inside acting on it as shown; Inside's last click closes it or not.
  int Open(TfrmScan& window, const std::function<void(TfrmScan&)>& Inside,
           const std::string& file = {}) {
    Ui.AnswerModal("frmScan", [&](QDialog& d) {
      d.resize(1024, 740);
      d.show();
      QApplication::processEvents();
      Inside(window);
      return d.result() ? d.result() : int(ui::mrOK);
    });
    return window.Execute(file, "Scan Images");
  }
  std::string Ini() const { return (Root / "scan.ini").string(); }

  static std::vector<std::string> Lines(const TfrmScan& w) {
    std::vector<std::string> lines;
    for (int i = 0; i < w.lstPages->count(); ++i)
      lines.push_back(w.lstPages->item(i)->text().toStdString());
    return lines;
  }
  static std::vector<int> Selected(const TfrmScan& w) {  // 1-based, as the user reads them
    std::vector<int> lines;
    for (int i = 0; i < w.lstPages->count(); ++i)
      if (w.lstPages->item(i)->isSelected()) lines.push_back(i + 1);
    return lines;
  }
  // A click on a line (1-based), with Ctrl or Shift held as given.
  static void ClickLine(TfrmScan& w, int line, Qt::KeyboardModifiers held = Qt::NoModifier) {
    QListWidgetItem* item = w.lstPages->item(line - 1);
    ASSERT_NE(item, nullptr) << line;
    QTest::mouseClick(w.lstPages->viewport(), Qt::LeftButton, held,
                      w.lstPages->visualItemRect(item).center());
  }
  // Leaves exactly the lines given selected, clicking as a user would: the first line, then
  // the others with Ctrl held.
  static void SelectLines(TfrmScan& w, const std::vector<int>& lines) {
    ASSERT_FALSE(lines.empty());
    ClickLine(w, lines.front());
    for (size_t i = 1; i < lines.size(); ++i) ClickLine(w, lines[i], Qt::ControlModifier);
  }

  // One file D0000042.001 of pages with the marks given, the window's document; page Current
  // is current.
  void OneFile(TfrmScan& window, const std::vector<int>& marks, int current = 0) {
    const fs::path file = Root / "D0000042.001";
    fs::remove(file);
    image::TTiffFile tiff(file);
    for (int mark : marks) tiff.AppendPage(image::FromQImage(BarPage(200, 300, mark)), {});
    window.fraImage->PageFiles = {file.string()};
    window.fraImage->MultiPage = true;
    window.fraImage->CurrentPage = current;
    window.IniFileName = Ini();
  }

  // The import dialog, when it opens, is given the mask *.tif and OK.
  void ChooseTheTifsOfTheFolder() {
    Ui.AnswerModal("frmImageImportSelect", [&](QDialog& d) {
      auto& dialog = static_cast<TfrmImageImportSelect&>(d);
      d.show();
      QApplication::setActiveWindow(&d);
      QApplication::processEvents();
      QTest::mouseClick(dialog.edtMask, Qt::LeftButton);
      KeyClicks(*dialog.edtMask, "*.tif");
      KeyClick(*dialog.edtMask, Qt::Key_Tab);  // leaving the mask selects what it lists
      MouseClick(*dialog.btnOK);
      return d.result();
    });
  }

  TTempRoot Root{"corvinel-scanwindow"};
  TScriptedGuiResponder Ui;
  ui::TScopedUi Scoped{Ui};
};

TEST_F(ScanWindow, OpensWithOneNumberedLinePerPageAndTheCurrentOneSelected) {
  TfrmScan window;
  Pages(window, {1, 2, 3}, 1);
  Open(window, [&](TfrmScan& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Scan Images");
    EXPECT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Selected(w), std::vector<int>{2});
    EXPECT_EQ(w.lstPages->currentRow(), 1);
    EXPECT_TRUE(w.fraImage->HasImage());
    EXPECT_TRUE(w.btnDelete->isEnabled());
    EXPECT_TRUE(w.btnClear->isEnabled());
    EXPECT_FALSE(w.fraImage->panProgress->isVisible());
    GrabMaximized(w, "scan-window");
  });

  // A document without a page: its one blank entry is a line, and there is nothing to delete.
  TfrmScan empty;
  empty.IniFileName = Ini();
  Open(empty, [&](TfrmScan& w) {
    EXPECT_EQ(Lines(w), std::vector<std::string>{"1"});
    EXPECT_FALSE(w.btnDelete->isEnabled());
    EXPECT_FALSE(w.btnClear->isEnabled());
  });
}

TEST_F(ScanWindow, TheLinesFollowPagesAddedAndDeleted) {
  TfrmScan window;
  Pages(window, {1, 2, 3});
  Open(window, [&](TfrmScan& w) {
    TfraImage& frame = *w.fraImage;
    frame.OnPageAdd(frame, 3);
    frame.OnPageAdd(frame, 4);
    EXPECT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

    SelectLines(w, {1, 3, 5});
    ASSERT_EQ(Selected(w), (std::vector<int>{1, 3, 5}));
    frame.OnPageDelete(frame, 1);
    // Line 5 goes; lines 3 to 5 hand their selection one line up.
    EXPECT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Selected(w), (std::vector<int>{1, 2, 4}));
  });
}

TEST_F(ScanWindow, ClickingALineShowsItsPage) {
  TfrmScan window;
  Pages(window, {1, 2, 3});
  Open(window, [&](TfrmScan& w) {
    ClickLine(w, 3);
    EXPECT_EQ(w.fraImage->CurrentPage, 2);
    EXPECT_EQ(w.fraImage->CurrentFile(), w.fraImage->PageFiles[2]);
  });
}

TEST_F(ScanWindow, MovingLinesMovesTheirPagesAndTheSelectionWithThem) {
  struct TCase {
    const char* Button;
    std::vector<int> Select;
    std::vector<int> Marks;  // the pages' marks afterwards, in page order
    std::vector<int> SelectedAfter;
  };
  const TCase cases[] = {
      {"btnUp", {2, 3}, {2, 3, 1}, {1, 2}},
      {"btnDown", {1, 2}, {3, 1, 2}, {2, 3}},
      {"btnUp", {1, 3}, {1, 2, 3}, {1, 3}},    // the first line selected: nothing moves
      {"btnDown", {2, 3}, {1, 2, 3}, {2, 3}},  // the last line selected: nothing moves
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Button) + " " + std::to_string(c.Select.front()));
    TfrmScan window;
    Pages(window, {1, 2, 3});
    Open(window, [&](TfrmScan& w) {
      SelectLines(w, c.Select);
      MouseClick(*w.findChild<QPushButton*>(c.Button));
      EXPECT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_EQ(Selected(w), c.SelectedAfter);
      EXPECT_EQ(Marks(w), c.Marks);
    });
    for (const std::string& f : window.fraImage->PageFiles) fs::remove(f);
  }
}

TEST_F(ScanWindow, DeleteTakesExactlyTheSelectedPages) {
  struct TCase {
    std::vector<int> Select;    // lines, 1-based
    int ScanFile;               // the page whose file the opener names (0: none, as in a host)
    std::vector<int> Kept;      // the marks of the pages left, in order
    std::vector<int> Selected;  // afterwards
  };
  const TCase cases[] = {
      {{1}, 3, {2, 3}, {1}},  // the scan file is another page: it stays
      {{3}, 3, {1, 2}, {2}}, {{1, 3}, 0, {2}, {1}}, {{2}, 0, {1, 3}, {2}}, {{1, 2, 3}, 0, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Select) + " " + std::to_string(c.ScanFile));
    TfrmScan window;
    Pages(window, {1, 2, 3});
    const std::vector<std::string> files = window.fraImage->PageFiles;
    std::vector<int> thumbs;
    Open(
        window,
        [&](TfrmScan& w) {
          MouseClick(*w.fraImage->ToolBar->Button("btnShowThumbs"));
          ASSERT_TRUE(w.uthThumbs->isVisible());
          SelectLines(w, c.Select);
          MouseClick(*w.btnDelete);
          EXPECT_EQ(Lines(w).size(), c.Kept.size());
          EXPECT_EQ(Selected(w), c.Selected);
          EXPECT_EQ(w.fraImage->PageCount(), int(c.Kept.size()));
          EXPECT_EQ(w.uthThumbs->Count(), int(c.Kept.size()));
          EXPECT_EQ(w.btnDelete->isEnabled(), !c.Kept.empty());
          if (!c.Kept.empty()) {
            EXPECT_EQ(w.fraImage->CurrentFile(), w.fraImage->PageFiles[size_t(c.Selected[0] - 1)]);
            GrabMaximized(w, "scan-window-deleted");
          }
        },
        c.ScanFile ? files[size_t(c.ScanFile - 1)] : std::string());
    EXPECT_EQ(Marks(window), c.Kept);
    for (size_t i = 0; i < files.size(); ++i) {
      const bool selected = std::count(c.Select.begin(), c.Select.end(), int(i + 1)) > 0;
      EXPECT_EQ(fs::exists(files[i]), !selected) << files[i];
      fs::remove(files[i]);
    }
  }
}

// The line the window opened on and one added with Ctrl: Delete takes both in one step. What
// was queued before the click (the user's next input, a host's timer) runs after the whole
// delete, never between its pages, and the page shown is a page of the list.
TEST_F(ScanWindow, DeleteOfTwoSelectedLinesIsOneStep) {
  TfrmScan window;
  Pages(window, {1, 2, 3, 4, 5, 6, 7, 8}, 1);
  const std::vector<std::string> files = window.fraImage->PageFiles;
  Open(window, [&](TfrmScan& w) {
    ASSERT_EQ(Selected(w), std::vector<int>{2});
    ClickLine(w, 4, Qt::ControlModifier);
    ASSERT_EQ(Selected(w), (std::vector<int>{2, 4}));
    struct TSeen {
      bool Ran = false;
      size_t Lines = 0;
      std::vector<int> Selected;
      bool NoImage = false;
    } seen;
    QMetaObject::invokeMethod(
        &w,
        [&] {
          seen = {true, Lines(w).size(), Selected(w), w.fraImage->lblMessage->isVisible()};
        },
        Qt::QueuedConnection);
    MouseClick(*w.btnDelete);
    QApplication::processEvents();
    ASSERT_TRUE(seen.Ran);
    EXPECT_EQ(seen.Lines, 6u);
    EXPECT_EQ(seen.Selected, std::vector<int>{3});
    EXPECT_FALSE(seen.NoImage);
    EXPECT_EQ(Lines(w).size(), 6u);
    EXPECT_EQ(Selected(w), std::vector<int>{3});
    // The page shown is the one line 3 names, read from its file; no caption over it.
    EXPECT_TRUE(w.fraImage->HasImage());
    EXPECT_EQ(w.fraImage->CurrentFile(), w.fraImage->PageFiles[2]);
    EXPECT_TRUE(fs::exists(w.fraImage->CurrentFile()));
    EXPECT_FALSE(w.fraImage->lblMessage->isVisible());
    GrabMaximized(w, "scan-window-deleted-two");
  });
  EXPECT_EQ(Marks(window), (std::vector<int>{1, 3, 5, 6, 7, 8}));
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_FALSE(fs::exists(files[3]));
}

// A page inside a file of several pages is taken out of that file; the file goes with its last
// page. Clear takes every page.
TEST_F(ScanWindow, APageOfAMultiPageFileLeavesTheFile) {
  TfrmScan window;
  window.IniFileName = Ini();
  window.fraImage->MultiPage = true;
  const std::string file = (Root / "multi.tif").string();
  {
    image::TTiffFile tiff(file);
    for (int mark : {1, 2, 3}) tiff.AppendPage(image::FromQImage(BarPage(200, 300, mark)), {});
  }
  window.fraImage->PageFiles = {file};
  std::vector<int> marks;
  std::vector<std::string> afterDelete, afterClear;
  Open(window, [&](TfrmScan& w) {
    ASSERT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3"}));
    SelectLines(w, {2});
    MouseClick(*w.btnDelete);
    afterDelete = Lines(w);
    const image::TTiffFile tiff(file);
    for (int p = 0; p < tiff.PageCount(); ++p) {
      const QImage page = image::ToQImage(tiff.ReadPage(p));
      int rows = 0;
      while (rows < page.height() && page.pixelIndex(0, rows) == 1) ++rows;
      marks.push_back(rows);
    }
    EXPECT_EQ(Selected(w), std::vector<int>{2});
    EXPECT_TRUE(w.fraImage->HasImage());
    MouseClick(*w.btnClear);
    afterClear = Lines(w);
    EXPECT_FALSE(w.fraImage->HasImage());
    EXPECT_FALSE(w.btnClear->isEnabled());
  });
  EXPECT_EQ(afterDelete, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(marks, (std::vector<int>{1, 3}));
  EXPECT_TRUE(afterClear.empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(window.fraImage->PageFiles.empty());
}

// A list entry that is a file of several pages: Delete takes its first page (the one shown),
// Clear the whole file; the single-page files go with theirs.
TEST_F(ScanWindow, ClearTakesEveryPageOfEveryFile) {
  TfrmScan window;
  Pages(window, {1, 2});
  const std::vector<std::string> files = window.fraImage->PageFiles;
  image::TTiffFile(files[1]).AppendPage(image::FromQImage(BarPage(200, 300, 4)), {});
  std::vector<std::string> afterDelete, afterClear;
  int pagesLeft = 0;
  Open(window, [&](TfrmScan& w) {
    SelectLines(w, {2});
    MouseClick(*w.btnDelete);
    afterDelete = Lines(w);
    pagesLeft = image::TTiffFile(files[1]).PageCount();
    EXPECT_EQ(MarkOf(files[1]), 4);
    MouseClick(*w.btnClear);
    afterClear = Lines(w);
  });
  EXPECT_EQ(afterDelete, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(pagesLeft, 1);
  EXPECT_TRUE(afterClear.empty());
  for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(window.fraImage->PageFiles.empty());
}

TEST_F(ScanWindow, ScanLocationIsNotLoadedAndEveryControlIsStoredAtClose) {
  sys::WriteFileAtomic(Ini(),
                       "[Scan Settings]\r\nPages=2\r\nNumberPages=7\r\nSimulatedDuplex=1\r\n"
                       "UseTwainInterface=0\r\nPaperSize=1\r\nDPI=200\r\nUseADF=0\r\nScanTo=1\r\n");
  TfrmScan window;
  Pages(window, {1});
  Open(window, [&](TfrmScan& w) {
    EXPECT_EQ(w.rgpScanLocation->ItemIndex(), 0);
    EXPECT_TRUE(w.rgpScanLocation->Button(0)->isChecked());
    EXPECT_EQ(w.rgpNumberPages->ItemIndex(), 2);
    EXPECT_EQ(w.spnNumberPages->value(), 7);
    EXPECT_TRUE(w.chkSimulatedDuplex->isChecked());
    EXPECT_EQ(w.spnDPI->value(), 200);
    EXPECT_EQ(w.rgpPaperSize->ItemIndex(), 1);
    EXPECT_EQ(w.rgpPaperSource->ItemIndex(), 1);
    EXPECT_TRUE(w.rgpPaperSource->isVisible());

    ClickMark(*w.rgpScanLocation->Button(2));
    ClickMark(*w.rgpNumberPages->Button(1));
    ClickMark(*w.chkSimulatedDuplex);
    w.spnDPI->setFocus();
    KeyClick(*w.spnDPI, Qt::Key_Up);
    KeyClick(*w.spnDPI, Qt::Key_Up);
    w.spnNumberPages->setFocus();
    KeyClick(*w.spnNumberPages, Qt::Key_Down);
    ClickMark(*w.rgpPaperSize->Button(0));
    ClickMark(*w.rgpPaperSource->Button(0));
    MouseClick(*w.btnClose);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.fraImage->HasImage());  // the page was let go on closing
  });
  std::string text;
  ASSERT_TRUE(sys::ReadFile(Ini(), text));
  // The keys that were there keep their places; the others follow.
  EXPECT_EQ(text,
            "[Scan Settings]\r\nPages=1\r\nNumberPages=6\r\nSimulatedDuplex=0\r\n"
            "UseTwainInterface=0\r\nPaperSize=0\r\nDPI=400\r\nUseADF=1\r\nScanTo=2\r\n"
            "AutoDeskew=0\r\nAutoInvert=0\r\nSimulatedDuplexOrder=0\r\nBlankPageDetection=0\r\n"
            "BlankPageThreshold=20\r\nScannerType=0\r\nUseOwnSettings=0\r\n"
            "DisplayWhileScan=0\r\nScanAndPrint=0\r\n");
}

TEST_F(ScanWindow, WithoutAnIniFileNameTheOptionsGoToTheFramesIniFile) {
  TfrmScan window;
  Pages(window, {1});
  window.IniFileName.clear();
  Open(window, [&](TfrmScan& w) {
    ClickMark(*w.rgpScanLocation->Button(1));
    KeyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  });
  std::string text;
  ASSERT_TRUE(sys::ReadFile(sys::WindowsFolder() / "corvnl.ini", text));
  EXPECT_NE(text.find("[Scan Settings]\r\nPages=0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nScanTo=1\r\n"), std::string::npos) << text;
}

TEST_F(ScanWindow, TheScannersOwnInterfaceHidesPaperAndResolution) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    sys::WriteFileAtomic(
        Ini(), std::string("[Scan Settings]\r\nUseTwainInterface=") + (own ? "1" : "0") + "\r\n");
    TfrmScan window;
    Pages(window, {1});
    Open(window, [&](TfrmScan& w) {
      for (QWidget* c : std::initializer_list<QWidget*>{w.grpDPI, w.rgpPaperSize, w.rgpPaperSource})
        EXPECT_EQ(c->isVisible(), !own) << c->objectName().toStdString();
      const QWidget& last = own ? static_cast<QWidget&>(*w.grpPages) : *w.rgpPaperSource;
      EXPECT_EQ(w.panControls->height(), last.y() + last.height() + 12);
      GrabMaximized(w, own ? "scan-window-own-ui" : "scan-window-paper");
    });
    for (const std::string& f : window.fraImage->PageFiles) fs::remove(f);
  }
}

TEST_F(ScanWindow, TheSettingsDialogEditsTheWindowsOptionsAndTheLayoutFollows) {
  TfrmScan window;
  Pages(window, {1});
  Open(window, [&](TfrmScan& w) {
    ASSERT_FALSE(w.rgpPaperSource->isVisible());  // the scanner's own interface by default
    Ui.AnswerModal("frmScannerSettings", [&](QDialog& d) {
      d.show();
      auto& settings = dynamic_cast<TfrmScannerSettings&>(d);
      ClickMark(*settings.chkUseTwainInterface);  // checked -> unchecked
      ClickMark(*settings.chkAutoDeskew);
      MouseClick(*settings.btnOK);
      return d.result();
    });
    MouseClick(*w.btnSettings);
    EXPECT_TRUE(w.rgpPaperSource->isVisible());
    EXPECT_EQ(w.panControls->height(), w.rgpPaperSource->y() + w.rgpPaperSource->height() + 12);
    KeyClick(w, Qt::Key_Escape);
  });
  const TScanOptions stored(Ini());
  EXPECT_FALSE(stored.UseTwainInterface);
  EXPECT_TRUE(stored.AutoDeskew);
}

// The frame's Scan action, as a host that switches it on has it.
class FrameScanAction : public FrameTest {
 protected:
  TImageFrameExtensions Extensions() override {
    TImageFrameExtensions e = OutputExtensions();
    e.push_back(std::make_unique<TScanWindowExtension>());
    return e;
  }
  // Scan on, as a host that offers it switches it; the tool button a user clicks.
  QToolButton& ScanButton() {
    Frame->ScanVisible = Frame->CanScan = true;
    Frame->Action("actScan")->setVisible(true);
    Frame->ToolBar->SetButtonVisible("btnScan", true);
    Frame->UpdateActions();
    QToolButton* button = Frame->ToolBar->Button("btnScan");
    EXPECT_TRUE(button && button->isEnabled());
    return *button;
  }
};

TEST_F(FrameScanAction, OpensTheScanWindowOnTheFramesPagesAndReportsTheChange) {
  ShowThreePages(1);
  Frame->IniFileName = (Root / "frame.ini").string();
  Frame->ScanFileName = Frame->PageFiles[2];
  std::vector<std::string> events;
  Frame->OnPageDelete = [&](TfraImage&, int32_t i) {
    events.push_back("delete " + std::to_string(i));
  };
  Frame->OnPageAdd = [&](TfraImage&, int32_t i) { events.push_back("add " + std::to_string(i)); };
  std::vector<std::string> lines;
  Ui.AnswerModal("frmScan", [&](QDialog& d) {
    auto& w = dynamic_cast<TfrmScan&>(d);
    d.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "Scan Images");
    EXPECT_EQ(w.IniFileName, Frame->IniFileName);
    EXPECT_EQ(w.fraImage->ScanFileName, Frame->ScanFileName);
    for (int i = 0; i < w.lstPages->count(); ++i)
      lines.push_back(w.lstPages->item(i)->text().toStdString());
    // The window's frame drops its last page: the opening frame gets the shorter list.
    w.fraImage->PageFiles.pop_back();
    MouseClick(*w.btnClose);
    return int(ui::mrCancel);
  });
  MouseClick(ScanButton());
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Frame->PageFiles.size(), 2u);
  EXPECT_EQ(events, std::vector<std::string>{"delete 2"});
  EXPECT_TRUE(fs::exists(Root / "frame.ini"));  // the window wrote its options there
  EXPECT_TRUE(Frame->HasImage());
}

TEST_F(FrameScanAction, ScannedPagesReachTheHostThroughOnPageAdd) {
  ShowThreePages(1);
  Frame->IniFileName = (Root / "frame.ini").string();
  TestDeviceOptions(Frame->IniFileName);
  Frame->ScanFileName = Frame->PageFiles[2];
  std::vector<int32_t> added;
  Frame->OnPageAdd = [&](TfraImage&, int32_t i) { added.push_back(i); };
  Ui.AnswerModal("frmScan", [&](QDialog& d) {
    auto& w = dynamic_cast<TfrmScan&>(d);
    d.show();
    CountedPagesFromTheFlatbed(w, 2);
    MouseClick(*w.btnScan);
    MouseClick(*w.btnClose);
    return int(ui::mrCancel);
  });
  MouseClick(ScanButton());
  EXPECT_EQ(added, (std::vector<int32_t>{3, 4})) << ::testing::PrintToString(Ui.Texts());
  ASSERT_EQ(Frame->PageFiles.size(), 5u);
  for (int32_t i : {3, 4}) EXPECT_TRUE(fs::exists(Frame->PageFiles[size_t(i)])) << i;
}

TEST_F(FrameScanAction, APageCountOfAMultiPageFileIsReadFromTheFile) {
  Frame->MultiPage = true;
  Frame->PageFiles = {WritePages(Root / "multi.tif", {1, 2, 3})};
  Frame->DisplayPage();
  ASSERT_EQ(Frame->PageCount(), 3);
  Frame->ScanFileName = Frame->PageFiles[0];
  std::vector<std::string> events;
  Frame->OnPageDelete = [&](TfraImage&, int32_t i) {
    events.push_back("delete " + std::to_string(i));
  };
  Ui.AnswerModal("frmScan", [&](QDialog& d) {
    auto& w = dynamic_cast<TfrmScan&>(d);
    d.show();
    EXPECT_EQ(w.lstPages->count(), 3);  // one line per page of the file
    MouseClick(*w.btnDelete);           // the selected first page leaves the file
    EXPECT_EQ(w.lstPages->count(), 2);
    MouseClick(*w.btnClose);
    return int(ui::mrCancel);
  });
  MouseClick(ScanButton());
  ASSERT_TRUE(fs::exists(Root / "multi.tif"));
  EXPECT_EQ(image::TTiffFile(Root / "multi.tif").PageCount(), 2);
  EXPECT_EQ(events, std::vector<std::string>{"delete 2"});
  EXPECT_TRUE(Frame->HasImage());
}

// After pages were deleted in the scan window, the opening viewer shows a page the document
// still has, and its label counts the pages left.
TEST_F(FrameScanAction, TheViewerShowsAPageLeftAfterPagesWereDeleted) {
  struct TCase {
    bool OneFile;
    int Current;              // the viewer's page before, 0-based
    std::vector<int> Delete;  // lines clicked (Shift held from the second), then Delete
    std::string Label;        // the viewer's label afterwards
  };
  const TCase cases[] = {{false, 2, {3}, "2/2"},
                         {false, 1, {2, 3}, "1/1"},
                         {true, 2, {3}, "2/2"},
                         {true, 1, {2, 3}, "1/1"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.OneFile) + " " + c.Label);
    for (const auto& entry : fs::directory_iterator(Root.Path()))
      if (entry.is_regular_file() && entry.path().extension() != ".ini") fs::remove(entry.path());
    Frame->MultiPage = c.OneFile;
    if (c.OneFile) {
      Frame->PageFiles = {WritePages(Root / "D0001234.001", {1, 2, 3})};
      Frame->CurrentPage = 0;
      Frame->DisplayPage();
      Frame->GotoPage(c.Current);
    } else {
      ShowThreePages(c.Current);
    }
    ASSERT_EQ(Frame->lblPage->text().toStdString(), std::to_string(c.Current + 1) + "/3");
    Frame->IniFileName = (Root / "frame.ini").string();
    Ui.AnswerModal("frmScan", [&](QDialog& d) {
      auto& w = dynamic_cast<TfrmScan&>(d);
      d.show();
      for (size_t i = 0; i < c.Delete.size(); ++i) {
        QListWidgetItem* item = w.lstPages->item(c.Delete[i] - 1);
        QTest::mouseClick(w.lstPages->viewport(), Qt::LeftButton,
                          i == 0 ? Qt::NoModifier : Qt::ShiftModifier,
                          w.lstPages->visualItemRect(item).center());
      }
      MouseClick(*w.btnDelete);
      MouseClick(*w.btnClose);
      return int(ui::mrCancel);
    });
    MouseClick(ScanButton());
    EXPECT_EQ(Frame->PageCount(), 3 - int(c.Delete.size()));
    EXPECT_EQ(Frame->lblPage->text().toStdString(), c.Label);
    EXPECT_TRUE(Frame->HasImage());
    EXPECT_FALSE(Frame->lblMessage->isVisible());
    // The page shown is the page the label names.
    const int shown = std::stoi(c.Label) - 1;
    const std::string file = c.OneFile ? Frame->PageFiles[0] : Frame->PageFiles[size_t(shown)];
    EXPECT_EQ(Look(Frame->ImageHandler->PageImage()),
              Look(image::ToQImage(image::TTiffFile(file).ReadPage(c.OneFile ? shown : 0))));
  }
}

// "One page" in a host: no scan file is named, so the page takes the next number and joins the
// document; a page scanned into the document's own file of several pages grows that file.
TEST_F(FrameScanAction, OnePageJoinsTheShownDocument) {
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    for (const auto& entry : fs::directory_iterator(Root.Path()))
      if (entry.path().extension() != ".ini") fs::remove_all(entry.path());
    Frame->MultiPage = multi;
    if (multi) {
      Frame->PageFiles = {WritePages(Root / "multi.tif", {1, 2, 3})};
      Frame->CurrentPage = 0;
      Frame->DisplayPage();
      Frame->ScanFileName = Frame->PageFiles[0];
    } else {
      ShowThreePages(1);
      Frame->ScanFileName.clear();
    }
    ASSERT_EQ(Frame->PageCount(), 3);
    Frame->IniFileName = (Root / "frame.ini").string();
    TestDeviceOptions(Frame->IniFileName);
    const std::vector<std::string> before = Frame->PageFiles;
    std::vector<int32_t> added;
    Frame->OnPageAdd = [&](TfraImage&, int32_t i) { added.push_back(i); };
    Ui.Clear();
    std::vector<std::string> lines;
    Ui.AnswerModal("frmScan", [&](QDialog& d) {
      auto& w = dynamic_cast<TfrmScan&>(d);
      d.show();
      ClickMark(*w.rgpNumberPages->Button(1));
      ClickMark(*w.rgpPaperSource->Button(1));
      MouseClick(*w.btnScan);
      for (int i = 0; i < w.lstPages->count(); ++i)
        lines.push_back(w.lstPages->item(i)->text().toStdString());
      GrabMaximized(w, multi ? "scan-one-page-multi" : "scan-one-page");
      MouseClick(*w.btnClose);
      return int(ui::mrCancel);
    });
    MouseClick(ScanButton());
    // No message at all, an empty one least of all.
    for (const ui::TUiMessage& m : Ui.Messages())
      EXPECT_EQ(m.Kind, ui::TUiMessage::TKind::Modal) << "said: \"" << m.Text << "\"";
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(added, std::vector<int32_t>{3});
    EXPECT_EQ(Frame->PageCount(), 4);
    if (multi) {
      EXPECT_EQ(Frame->PageFiles, before);
      EXPECT_EQ(image::TTiffFile(before[0]).PageCount(), 4);
    } else {
      std::vector<std::string> expected = before;
      expected.push_back((Root / "D0001234.004").string());
      EXPECT_EQ(Frame->PageFiles, expected);
      EXPECT_EQ(image::TTiffFile(expected.back()).PageCount(), 1);
    }
  }
}

// Scanning from the window on SANE's test device: the source the default TWAIN source names, its
// flatbed at 100 dpi, the scanner's own interface off.
class ScanWindowScanning : public ScanWindow {
 protected:
  void SetUp() override {
    ScanWindow::SetUp();
    TestDeviceOptions(Ini());
  }
  std::string Key(const std::string& Section, const std::string& Name) const {
    return sys::TIniFile(Ini()).ReadString(Section, Name, "(none)");
  }
  // Each case starts from no file of the document: what the case before scanned goes.
  void RemoveDocumentFiles() const {
    for (const auto& entry : fs::directory_iterator(Root.Path()))
      if (entry.path().filename().string().rfind("D0000042", 0) == 0) fs::remove(entry.path());
  }
};

TEST_F(ScanWindowScanning, ScanStoresTheControlsAndPlacesThePagesWhereChosen) {
  struct TCase {
    int Location;       // Append to End, Insert Before Current, Insert After Current
    std::string Pages;  // the marks of the page list afterwards; S a scanned page
  };
  for (const TCase& c : {TCase{0, "123SS"}, TCase{1, "1SS23"}, TCase{2, "12SS3"}}) {
    SCOPED_TRACE(c.Location);
    RemoveDocumentFiles();
    TfrmScan window;
    Pages(window, {1, 2, 3}, 1);
    std::vector<std::string> stored, lines;
    Open(
        window,
        [&](TfrmScan& w) {
          ClickMark(*w.rgpScanLocation->Button(c.Location));
          CountedPagesFromTheFlatbed(w, 2);
          MouseClick(*w.btnScan);
          // The run took the controls as they stood.
          const TScanOptions& o = *w.Options;
          for (int v : {int(o.ScanTo), int(o.Pages), int(o.NumberPages), int(o.UseADF)})
            stored.push_back(std::to_string(v));
          lines = Lines(w);
          MouseClick(*w.btnClose);
        },
        (Root / "D0000042.tif").string());
    EXPECT_EQ(stored, (std::vector<std::string>{std::to_string(c.Location), "2", "2", "0"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The device's pages are wider than the document's.
    std::string pages;
    for (const std::string& f : window.fraImage->PageFiles)
      pages += image::TTiffFile(f).PageInfo(0).Width == 200 ? char('0' + MarkOf(f)) : 'S';
    EXPECT_EQ(pages, c.Pages);
  }
}

// The pages of the window's document in order: the BarPage marks, S for a page of the device.
std::string DocumentPages(const TfraImage& f) {
  std::string pages;
  const auto add = [&](const image::TTiffFile& file, int page) {
    const image::TTiffPageInfo info = file.PageInfo(page);
    pages += info.Width == 200 ? char('0' + MarkOf(file, page)) : 'S';
  };
  for (const std::string& name : f.PageFiles) {
    const image::TTiffFile file(name);
    if (!f.MultiPage) add(file, 0);
    else
      for (int i = 0; i < file.PageCount(); ++i) add(file, i);
  }
  return pages;
}

// The window's viewer on the current page: its line current, its number and the page count in
// the label, its page in the control.
void ExpectTheViewerOnTheCurrentPage(const TfrmScan& w) {
  const TfraImage& f = *w.fraImage;
  const int count = f.PageCount();
  ASSERT_GT(count, 0);
  ASSERT_GE(f.CurrentPage, 0);
  ASSERT_LT(f.CurrentPage, count);
  EXPECT_EQ(w.lstPages->count(), count);
  EXPECT_EQ(w.lstPages->currentRow(), f.CurrentPage);
  EXPECT_EQ(f.lblPage->text().toStdString(),
            std::to_string(f.CurrentPage + 1) + "/" + std::to_string(count));
  EXPECT_TRUE(f.HasImage());
  EXPECT_FALSE(f.lblMessage->isVisible());
  const std::string file = f.MultiPage ? f.PageFiles[0] : f.PageFiles[size_t(f.CurrentPage)];
  const int page = f.MultiPage ? f.CurrentPage : 0;
  EXPECT_EQ(Look(f.ImageHandler->PageImage()),
            Look(image::ToQImage(image::TTiffFile(file).ReadPage(page))));
}

// A document of one file opens on the page its opener showed, not only on its first.
TEST_F(ScanWindow, OpensOnTheShownPageOfADocumentOfOneFile) {
  for (const int current : {0, 1, 2}) {
    SCOPED_TRACE(current);
    TfrmScan window;
    OneFile(window, {1, 2, 3}, current);
    Open(window, [&](TfrmScan& w) {
      EXPECT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_EQ(Selected(w), std::vector<int>{current + 1});
      EXPECT_EQ(w.fraImage->CurrentPage, current);
      ExpectTheViewerOnTheCurrentPage(w);
      MouseClick(*w.btnClose);
    });
  }
}

// After one page is scanned its line is the selected one; a click then selects the line clicked
// alone (Ctrl and Shift add to it), and Delete takes exactly the pages selected: from the list,
// the thumbnails, the viewer and the disk.
TEST_F(ScanWindowScanning, AClickSelectsItsLineAloneAndDeleteTakesOnlyThat) {
  struct TClick {
    int Line;
    Qt::KeyboardModifiers Held;
  };
  struct TCase {
    std::vector<TClick> Clicks;
    std::string Left;  // the pages afterwards: marks, S the scanned page
  };
  const TCase cases[] = {
      {{{2, Qt::NoModifier}}, "13S"},
      {{{1, Qt::NoModifier}, {2, Qt::NoModifier}}, "13S"},
      {{{4, Qt::NoModifier}}, "123"},
      {{{1, Qt::NoModifier}, {3, Qt::ControlModifier}}, "2S"},
      {{{1, Qt::NoModifier}, {3, Qt::ShiftModifier}}, "S"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Left);
    RemoveDocumentFiles();
    TfrmScan window;
    Pages(window, {1, 2, 3});
    const std::vector<std::string> files = window.fraImage->PageFiles;
    std::string scanned;
    Open(window, [&](TfrmScan& w) {
      MouseClick(*w.fraImage->ToolBar->Button("btnShowThumbs"));
      ClickMark(*w.rgpNumberPages->Button(1));
      MouseClick(*w.btnScan);
      ASSERT_EQ(Lines(w), (std::vector<std::string>{"1", "2", "3", "4"}));
      ASSERT_EQ(Selected(w), std::vector<int>{4});
      scanned = w.fraImage->PageFiles.back();
      for (const TClick& click : c.Clicks) ClickLine(w, click.Line, click.Held);
      MouseClick(*w.btnDelete);
      EXPECT_EQ(DocumentPages(*w.fraImage), c.Left);
      EXPECT_EQ(w.uthThumbs->Count(), int(c.Left.size()));
      ExpectTheViewerOnTheCurrentPage(w);
      MouseClick(*w.btnClose);
    });
    for (size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(fs::exists(files[i]), c.Left.find(char('1' + i)) != std::string::npos) << i;
    EXPECT_EQ(fs::exists(scanned), c.Left.find('S') != std::string::npos);
  }
}

// Every change of the pages in the window (Delete, Move Up, Move Down, import, Clear) leaves the
// viewer on a page of the document, its label counting the pages there are; in a document of
// page files and in one that is a file of all its pages.
TEST_F(ScanWindowScanning, TheViewerFollowsEveryChangeOfThePages) {
  fs::create_directories(Root / "import");
  {
    image::TTiffFile two(Root / "import" / "two.tif");
    for (int mark : {6, 7}) two.AppendPage(image::FromQImage(BarPage(200, 300, mark)), {});
  }
  const QString was = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString((Root / "import").string()));
  for (const bool oneFile : {false, true}) {
    SCOPED_TRACE(oneFile);
    RemoveDocumentFiles();
    TfrmScan window;
    if (oneFile) OneFile(window, {1, 2, 3, 4, 5});
    else Pages(window, {1, 2, 3, 4, 5});
    std::vector<std::string> steps;
    Open(window, [&](TfrmScan& w) {
      const auto step = [&](const std::string& what, const std::string& pages) {
        SCOPED_TRACE(what);
        EXPECT_EQ(DocumentPages(*w.fraImage), pages);
        ExpectTheViewerOnTheCurrentPage(w);
      };
      ClickLine(w, 4);
      MouseClick(*w.btnDelete);
      step("delete 4", "1235");
      ClickLine(w, 3);
      MouseClick(*w.btnUp);
      step("move 3 up", "1325");
      ClickLine(w, 1);
      MouseClick(*w.btnDown);
      step("move 1 down", "3125");
      ClickLine(w, 4);
      MouseClick(*w.btnDelete);
      step("delete the last", "312");
      ChooseTheTifsOfTheFolder();
      MouseClick(*w.btnImport);
      step("import", "31267");
      MouseClick(*w.btnClear);
      EXPECT_EQ(w.lstPages->count(), 0);
      EXPECT_EQ(w.fraImage->PageCount(), 0);
      EXPECT_FALSE(w.fraImage->HasImage());
      // No page is claimed when there is none.
      EXPECT_EQ(w.fraImage->lblPage->text().toStdString(), "");
      MouseClick(*w.btnClose);
    });
  }
  QDir::setCurrent(was);
}

// One page or a batch scanned into a document that is one file of all its pages goes into that
// file where the Scan Location says; the list, the page count and the viewer show the new pages
// at once, and no page file of the scan stays beside the document.
TEST_F(ScanWindowScanning, PagesScannedIntoADocumentOfOneFileGoIntoTheFile) {
  struct TCase {
    int Location;
    int Count;  // 1: "One page"
    std::string Pages;
  };
  const TCase cases[] = {{0, 1, "123S"},  {1, 1, "1S23"},  {2, 1, "12S3"},
                         {0, 2, "123SS"}, {1, 2, "1SS23"}, {2, 2, "12SS3"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pages);
    RemoveDocumentFiles();
    TfrmScan window;
    OneFile(window, {1, 2, 3});
    const fs::path file = window.fraImage->PageFiles[0];
    Open(window, [&](TfrmScan& w) {
      ClickLine(w, 2);
      ClickMark(*w.rgpScanLocation->Button(c.Location));
      if (c.Count == 1) ClickMark(*w.rgpNumberPages->Button(1));
      else CountedPagesFromTheFlatbed(w, c.Count);
      MouseClick(*w.btnScan);
      std::vector<std::string> lines;
      for (size_t i = 1; i <= c.Pages.size(); ++i) lines.push_back(std::to_string(i));
      EXPECT_EQ(Lines(w), lines);
      EXPECT_EQ(DocumentPages(*w.fraImage), c.Pages);
      ExpectTheViewerOnTheCurrentPage(w);
      MouseClick(*w.btnClose);
    });
    EXPECT_EQ(window.fraImage->PageFiles, std::vector<std::string>{file.string()});
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(Root.Path()))
      if (entry.is_regular_file() && entry.path() != file && entry.path().extension() != ".ini")
        beside.push_back(entry.path().filename().string());
    EXPECT_TRUE(beside.empty()) << ::testing::PrintToString(beside);
  }
}

TEST_F(ScanWindowScanning, ImportAppendsALinePerPageOfAMultiPageFileAndCancelAddsNone) {
  fs::create_directories(Root / "import");
  image::TTiffFile three(Root / "import" / "three.tif");
  for (int mark : {4, 5, 6}) three.AppendPage(image::FromQImage(BarPage(200, 300, mark)), {});
  const QString was = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString((Root / "import").string()));
  TfrmScan window;
  Pages(window, {1});
  std::vector<std::string> afterImport, afterCancel;
  Open(window, [&](TfrmScan& w) {
    ChooseTheTifsOfTheFolder();
    MouseClick(*w.btnImport);
    afterImport = Lines(w);
    Ui.AnswerModal("frmImageImportSelect", [&](QDialog& d) {
      auto& dialog = static_cast<TfrmImageImportSelect&>(d);
      d.show();
      dialog.filImport->selectAll();
      MouseClick(*dialog.btnCancel);
      return d.result();
    });
    MouseClick(*w.btnImport);
    afterCancel = Lines(w);
    MouseClick(*w.btnClose);
  });
  QDir::setCurrent(was);
  EXPECT_EQ(afterImport, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(afterCancel, afterImport);
  EXPECT_EQ(Marks(window), (std::vector<int>{1, 4, 5, 6}));
}

TEST_F(ScanWindowScanning, SettingsOfTheScannerControlWriteTheScanSection) {
  sys::TIniFile(Ini()).WriteString("Scan", "ScanDevice", "test");
  TfrmScan window;
  Pages(window, {1});
  bool asked = false;
  Open(window, [&](TfrmScan& w) {
    Ui.AnswerModal("frmScannerSettings", [&](QDialog& d) {
      auto& settings = dynamic_cast<TfrmScannerSettings&>(d);
      d.show();
      ClickMark(*settings.rbKofax);
      Ui.AnswerModal("frmScannerOptions", [&](QDialog& options) {
        options.show();
        asked = true;
        auto* ok = options.findChild<QPushButton*>("btnOK");
        if (ok) MouseClick(*ok);
        return options.result();
      });
      MouseClick(*settings.btnSettings);
      MouseClick(*settings.btnOK);
      return d.result();
    });
    MouseClick(*w.btnSettings);
    MouseClick(*w.btnClose);
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(Key("Scan Settings", "ScannerType"), "1");
  for (const char* k : {"ScanDensity", "ScanContrast", "ScanSource", "ScanDestination",
                        "ScanDirection", "ScanSize"})
    EXPECT_NE(Key("Scan", k), "(none)") << k;
  EXPECT_EQ(Key("Scan", "ScanDevice"), "test");
}

}  // namespace
}  // namespace corvinel::testing
