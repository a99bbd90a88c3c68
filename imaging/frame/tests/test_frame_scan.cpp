// Scanning into the frame from SANE's "test" device, the batch window's buttons, the scanner's
// settings dialog, and the TIFF import with its dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/ScanWindows.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/ocr/gui/OCRDocuImage.h"
#include "imaging/scan/ScanOptions.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/scan/Sane.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "tests/support/FileLimit.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/ImageFrameFixture.h"
#include "tests/support/UserInput.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using image::TTiffCompression;
using image::TTiffFile;

// Stands in for printing a scanned page. The frame asks for it while the run goes on, as each
// page arrives (with Scan and Print on), so a test follows the run page by page through it.
struct TPageWatch : TImageFrameExtension {
  std::vector<std::pair<std::string, std::string>> Printed;  // file, page shown at the time
  // OnPage runs inside the frame's call, while ScanPages is still at work, so a callback can look
  // at the batch window and the thumbnails in the state they have in mid-run.
  std::function<void(const std::string& File)> OnPage;
  bool OpenWindow(TfraImage& Frame, const std::string& Name,
                  const std::vector<std::string>& Arguments) override {
    // False answers every name but the print request, and nothing is recorded for those.
    if (Name != frame_window::PrintScanned) return false;
    const std::string file = Arguments.empty() ? "" : Arguments.front();
    Printed.emplace_back(file, Frame.ImageHandler->FileName().string());
    // The page is recorded before the callback runs, so Printed.size() seen in OnPage already
    // counts the page just arrived: 2 means the second page.
    if (OnPage) OnPage(file);
    return true;
  }
};

// Runs Step when the run next pumps messages, as a user's click would be taken then; again at
// each later pump while Step answers false.
void AtNextPump(const std::function<bool()>& Step) {
  // A queued call is posted as an event to the application object, so Step waits until messages
  // are pumped, even when this is called from the thread that will run it. Step is copied into the
  // event, but whatever it captures by reference has to live until it has answered true.
  QMetaObject::invokeMethod(
      qApp,
      [Step] {
        // A retry is a newly posted event, not a loop here, so the run gets on with its work
        // between two tries.
        if (!Step()) AtNextPump(Step);
      },
      Qt::QueuedConnection);
}

// Calls Record with the file the image control holds each time it is shown.
class TShownWatch : public QObject {
 public:
  TShownWatch(TOCRDocuImage& Control, std::function<void(const std::string&)> Record)
      : control_(Control), record_(std::move(Record)) {
    // The control is held by reference and the destructor takes the filter off again, so the
    // control has to outlive this object.
    control_.installEventFilter(this);
  }
  ~TShownWatch() override { control_.removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* Event) override {
    // The name is read at the moment of the show event, so it is the file loaded by then and not
    // one loaded later into a control that stays visible.
    if (Event->type() == QEvent::Show) record_(control_.FileName().string());
    // False passes the event on, so the control is still shown as usual.
    return false;
  }

 private:
  TOCRDocuImage& control_;
  std::function<void(const std::string&)> record_;
};

// A document of page files D0000001.001... of 200 x 300 pixels (the device's pages are wider),
// the frame's INI file naming the test device for the scanner control.
class FrameScan : public testing::ImageFrameTest {
 protected:
  TImageFrameExtensions Extensions() override {
    TImageFrameExtensions e;
    // The list holds base pointers, so the new entry is cast back to reach Printed and OnPage.
    // Ownership stays with the list that is returned.
    Watch = static_cast<TPageWatch*>(e.emplace_back(std::make_unique<TPageWatch>()).get());
    return e;
  }
  void SetUp() override {
    // The base fixture goes first, because the paths and handlers below are built on its root_ and
    // frame_.
    ImageFrameTest::SetUp();
    Ini = (root_ / "frame.ini").string();
    Base = (root_ / "D0000001").string();
    frame_->IniFileName = Ini;
    frame_->ScanFileName = Base + ".tif";
    // Added collects the zero-based index of each page the frame reports, in the order of the
    // reports. Tests that run several cases clear it before each one.
    frame_->OnPageAdd = [this](TfraImage&, int32_t Index) { Added.push_back(Index); };
    scan::SetDefaultSource("test");
  }
  void TearDown() override {
    // The test device keeps its options between openings.
    scan::TSaneDevice("test").SetOption("test-picture", "Solid black");
    ImageFrameTest::TearDown();
  }
  // Makes Pages files and shows the one at the zero-based index Current. Page i carries a bar i
  // rows high, by which it can be told apart after files have been renumbered. The name is built
  // with two fixed zeros, so Pages must stay below 10.
  void Document(int Pages, int Current = 0) {
    frame_->PageFiles.clear();
    for (int i = 1; i <= Pages; ++i)
      frame_->PageFiles.push_back(File("D0000001.00" + std::to_string(i), i));
    // A document without pages is one blank name, not an empty list. The first page scanned takes
    // the place of that entry, so it gets index 0.
    if (frame_->PageFiles.empty()) frame_->PageFiles = {" "};
    frame_->CurrentPage = Current;
    frame_->DisplayPage();
  }
  // The scanner control's section: the test device, feeder (2) or flatbed (1), at 30 dpi.
  void ScannerSection(int Source, const std::string& Device = "test") {
    // ScanPages and ScannerSetup take the control's settings from this section, so it is written
    // before either is called; a test can then read changed values back from the same file.
    sys::TIniFile ini(Ini);
    for (const char* key : {"ScanDensity", "ScanContrast", "ScanDestination", "ScanDirection"})
      ini.WriteInteger("Scan", key, 1);
    ini.WriteInteger("Scan", "ScanSize", 128);
    ini.WriteInteger("Scan", "ScanSource", Source);
    ini.WriteInteger("Scan", "ScanResolution", 30);
    ini.WriteString("Scan", "ScanDevice", Device);
  }
  // Pages: 0 all, 1 one, else that many.
  std::unique_ptr<TScanOptions> Options(uint8_t Type, int Pages, bool Adf) {
    auto o = std::make_unique<TScanOptions>(Ini);
    o->ScannerType = Type;
    o->UseTwainInterface = false;
    o->DPI = 30;
    o->UseADF = Adf;
    // The choice and the count are separate fields: 3 becomes Pages 2 with NumberPages 3, while 0
    // and 1 stand in both fields as they are.
    o->Pages = Pages == 0 ? 0 : Pages == 1 ? 1 : 2;
    o->NumberPages = Pages;
    return o;
  }
  std::string Name(int Number) const {
    const std::string n = std::to_string(Number);
    // Pads the number to three digits: 7 gives ".007" and 12 gives ".012". The min keeps the
    // unsigned subtraction from wrapping when a number has more than three digits.
    return Base + "." + std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
  }
  // Both ends are included, and From greater than To gives an empty list.
  std::vector<std::string> Names(int From, int To) const {
    std::vector<std::string> names;
    for (int i = From; i <= To; ++i) names.push_back(Name(i));
    return names;
  }
  static bool FromDevice(const std::string& File) {
    // Pages made by Document are 200 pixels wide, so any other width means the page came from the
    // device. This holds for the first page of a file, the one that is read here.
    return TTiffFile(File).PageInfo(0).Width != 200;
  }
  // The pages of the run on disk (numbers above the document's).
  int OnDisk(int Document) const {
    // Counts upwards from the first number after the document and stops at the first gap, so a
    // file left behind beyond a missing number is not counted.
    int n = 0;
    while (fs::exists(Name(Document + n + 1))) ++n;
    return n;
  }
  // Like Names, this includes both ends and is empty when To is below From; tests use that for
  // runs that add nothing, as in Range(2, 1).
  std::vector<int> Range(int From, int To) const {
    std::vector<int> r;
    for (int i = From; i <= To; ++i) r.push_back(i);
    return r;
  }

  std::string Ini, Base;
  std::vector<int> Added;
  TPageWatch* Watch = nullptr;  // owned by the frame
};

// The feeder delivers ten sheets. Added to a document of two pages they become files .003 to .012,
// at the indices 2 to 11.
TEST_F(FrameScan, FeederBatchAppendsEveryPage) {
  for (uint8_t type : {0, 1}) {
    SCOPED_TRACE(int(type));
    Document(2, 1);
    Added.clear();
    ScannerSection(2);
    Watch->Printed.clear();
    // The batch window as each page arrives.
    std::vector<std::string> labels;
    bool windowDuring = false;
    Watch->OnPage = [&](const std::string&) {
      // Without a batch window nothing is noted, so labels stays empty and windowDuring false for
      // type 0.
      if (!frame_->BatchWindow) return;
      windowDuring |= frame_->BatchWindow->isVisible();
      labels.push_back(ui::FromQString(frame_->BatchWindow->lblMessage->text()));
    };
    auto o = Options(type, 0, true);
    o->ScanAndPrint = true;
    frame_->ScanPages(*o);
    EXPECT_EQ(frame_->PageFiles, Names(1, 12));
    for (int i = 3; i <= 12; ++i) {
      EXPECT_TRUE(FromDevice(Name(i))) << i;
      EXPECT_EQ(TTiffFile(Name(i)).PageInfo(0).Compression, TTiffCompression::Group4) << i;
    }
    EXPECT_FALSE(FromDevice(Name(1)));
    // Indices count from 0 and file numbers from 1, so file .003 is reported as 2.
    EXPECT_EQ(Added, Range(2, 11));
    EXPECT_EQ(frame_->CurrentPage, 11);
    EXPECT_TRUE(frame_->HasImage());
    EXPECT_EQ(fs::path(frame_->ImageHandler->FileName()), fs::path(Name(12)));
    EXPECT_FALSE(frame_->BatchRunning);
    EXPECT_TRUE(frame_->lblPage->isVisible());
    // The window exists for the length of the run; the guarded pointer is null again once
    // ScanPages has returned.
    EXPECT_TRUE(frame_->BatchWindow.isNull());
    EXPECT_EQ(Watch->Printed.size(), 10u);
    // Only the scanner control runs a batch window; it names each page as it is scanned.
    EXPECT_EQ(windowDuring, type == 1);
    std::vector<std::string> expected;
    if (type == 1)
      for (int i = 3; i <= 12; ++i) expected.push_back("Page " + std::to_string(i));
    EXPECT_EQ(labels, expected);
    // The scanned files go, so that the second scanner type finds the same numbers free. The two
    // document pages are made anew by Document.
    for (int i = 3; i <= 12; ++i) fs::remove(Name(i));
  }
}

// A single page takes the plain scan file name, D0000001.tif, while a batch numbers its files from
// .001. That depends on the choice and not on the sheets delivered: all pages of a flatbed give
// one sheet, yet its file is D0000001.001.
TEST_F(FrameScan, OnePageAndCountedFlatbedBatches) {
  struct TCase {
    uint8_t Type;
    int Pages;  // the Number of Pages choice
    std::vector<std::string> Expected;
  };
  const std::string scanFile = Base + ".tif";
  const TCase cases[] = {
      {1, 3, Names(1, 3)}, {0, 3, Names(1, 3)}, {1, 1, {scanFile}},
      {0, 1, {scanFile}},  {1, 0, Names(1, 1)},  // all pages of a flatbed: its one sheet
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Pages));
    // Files of the case before are removed, so the existence checks below can be met by this run
    // alone.
    for (const auto& n : Names(1, 3)) fs::remove(n);
    fs::remove(scanFile);
    Document(0);
    Added.clear();
    ScannerSection(1);
    frame_->ScanPages(*Options(c.Type, c.Pages, false));
    EXPECT_EQ(frame_->PageFiles, c.Expected);
    // The blank entry of the empty document is replaced and not kept in front, so the first page
    // has index 0; three pages give 0, 1, 2.
    EXPECT_EQ(Added, Range(0, int(c.Expected.size()) - 1));
    for (const auto& f : c.Expected) {
      ASSERT_TRUE(fs::exists(f)) << f;
      EXPECT_EQ(TTiffFile(f).PageCount(), 1) << f;
    }
    EXPECT_TRUE(frame_->HasImage());
  }
}

// Three sheets give six pages. Fronts get the odd numbers as they are scanned, and the backs fill
// the even ones: 6, 4, 2 when the stack is put back in reverse order, 2, 4, 6 when it is put back
// in the same order.
TEST_F(FrameScan, SimulatedDuplexInBothOrders) {
  struct TCase {
    uint8_t Type, Order;
    std::vector<int> ScanOrder;
    std::string Prompt;
  };
  const TCase cases[] = {
      {1, 0, {1, 3, 5, 6, 4, 2}, "Insert document stack in reverse order."},
      {1, 1, {1, 3, 5, 2, 4, 6}, "Insert document stack in same order."},
      {0, 0, {1, 3, 5, 6, 4, 2}, "Insert document stack in reverse order."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Order));
    for (const auto& n : Names(1, 6)) fs::remove(n);
    Document(0);
    Added.clear();
    ui_.Clear();
    ScannerSection(1);
    auto o = Options(c.Type, 3, false);
    o->SimulatedDuplex = true;
    o->SimulatedDuplexOrder = c.Order;
    o->ScanAndPrint = true;
    Watch->Printed.clear();
    // The prompt pauses the scanner control's batch: after the last front page the user waits
    // for it, turns the stack and resumes.
    std::string prompted;
    Watch->OnPage = [&](const std::string&) {
      // Three printed pages mean that the last front is in. Type 0 has no batch window to click;
      // its prompt is a message, looked up among the recorded texts further down.
      if (Watch->Printed.size() != 3 || c.Type != 1) return;
      AtNextPump([&] {
        // No window means the run is over, and true ends the retries.
        if (!frame_->BatchWindow) return true;
        // Resume is enabled once the batch has paused. Until then false asks for another try at
        // the next pump, because the prompt may not be on the label yet.
        if (!frame_->BatchWindow->butResume->isEnabled()) return false;
        // The label is read before the click, since resuming lets the batch write its own text
        // there.
        prompted = ui::FromQString(frame_->BatchWindow->lblMessage->text());
        testing::MouseClick(*frame_->BatchWindow->butResume);
        return true;
      });
    };
    frame_->ScanPages(*o);
    // The document is in page order although the pages arrived in another one; the arrival order
    // is checked through Printed below.
    ASSERT_EQ(frame_->PageFiles, Names(1, 6));
    EXPECT_EQ(Added, Range(0, 5));
    std::vector<std::string> order;
    for (int k : c.ScanOrder) order.push_back(Name(k));
    std::vector<std::string> scanned;
    for (const auto& printed : Watch->Printed) scanned.push_back(printed.first);
    EXPECT_EQ(scanned, order);
    if (c.Type == 1) {
      EXPECT_EQ(prompted, c.Prompt);
    } else {
      const auto said = ui_.Texts();
      EXPECT_NE(std::find(said.begin(), said.end(), c.Prompt), said.end());
    }
  }
}

// White sheets are taken for blank and leave neither an entry in the document nor a file nor a
// report, while black ones all stay. For white the expected indices are Range(2, 1), which is
// empty.
TEST_F(FrameScan, BlankPagesAreRemoved) {
  struct TCase {
    const char* Picture;
    int Kept;
  };
  for (const TCase& c : {TCase{"Solid white", 0}, TCase{"Solid black", 3}}) {
    SCOPED_TRACE(c.Picture);
    for (const auto& n : Names(3, 5)) fs::remove(n);
    Document(2);
    Added.clear();
    ScannerSection(1);
    // The device keeps its options between openings, so a picture set here through a separate
    // object is the one the frame's own scan gets.
    scan::TSaneDevice("test").SetOption("test-picture", c.Picture);
    auto o = Options(1, 3, false);
    o->BlankPageDetection = true;
    frame_->ScanPages(*o);
    EXPECT_EQ(frame_->PageFiles, Names(1, 2 + c.Kept));
    EXPECT_EQ(Added, Range(2, 1 + c.Kept));
    EXPECT_EQ(OnDisk(2), c.Kept);
  }
}

TEST_F(FrameScan, PagesGoBeforeOrAfterTheCurrentOne) {
  struct TCase {
    uint8_t ScanTo;
    int32_t Current;
    std::vector<bool> Scanned;  // per position: a page from the device
  };
  // ScanTo 1 puts the pages before the current one and 2 after it. With Current 1, before gives
  // old, new, new, old, old and after gives old, old, new, new, old.
  const TCase cases[] = {
      {1, 1, {false, true, true, false, false}},
      {2, 1, {false, false, true, true, false}},
      {1, 0, {true, true, false, false, false}},
      {2, 2, {false, false, false, true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ScanTo) + " " + std::to_string(c.Current));
    for (const auto& n : Names(1, 5)) fs::remove(n);
    Document(3, c.Current);
    Added.clear();
    ScannerSection(1);
    auto o = Options(1, 2, false);
    o->ScanTo = c.ScanTo;
    frame_->ScanPages(*o);
    // The names run from 1 to 5 wherever the new pages went, as files are renumbered to follow the
    // page order. A name therefore doesn't tell where a page came from, and the contents are
    // examined instead.
    ASSERT_EQ(frame_->PageFiles, Names(1, 5));
    std::vector<bool> scanned;
    for (const auto& f : frame_->PageFiles) scanned.push_back(FromDevice(f));
    EXPECT_EQ(scanned, c.Scanned);
    // The document's own pages (bars 1, 2 and 3 rows high) keep their order among them.
    std::vector<int> marks;
    for (const auto& f : frame_->PageFiles) {
      if (FromDevice(f)) continue;
      const QImage page = image::ToQImage(TTiffFile(f).ReadPage(0));
      // Counts the ink rows at the left edge from the top down, which gives the bar height and
      // with it the original page number. The height is tested first, so a page that is all ink
      // ends the count at its last row.
      int rows = 0;
      while (rows < page.height() && page.pixelIndex(0, rows) == 1) ++rows;
      marks.push_back(rows);
    }
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
    // The reports name the indices 3 and 4, the end of a three-page document, even where the pages
    // finally stand further forward. The current page is likewise the last one and not the last
    // scanned.
    EXPECT_EQ(Added, Range(3, 4));
    EXPECT_EQ(frame_->CurrentPage, 4);
  }
}

// Invert and deskew run on every new page and are written into its file; the strip shows
// the whole document afterwards, the new pages in their places.
TEST_F(FrameScan, NewPagesAreAdjustedAndJoinTheThumbnails) {
  // One strip serves all the cases and is attached once; each case has it loaded again for its new
  // document.
  TVelmorThumbNails strip;
  strip.resize(200, 600);
  frame_->SetThumbNails(&strip);
  struct TCase {
    bool Invert, Deskew;
    int Ink;  // the pixel value of the new pages (the device gives black)
  };
  // The device's black page has pixel value 1, so inversion gives 0. Deskew leaves the middle of
  // an evenly filled page as it was, hence 0 again in the third case.
  for (const TCase& c : {TCase{true, false, 0}, TCase{false, false, 1}, TCase{true, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.Invert) + std::to_string(c.Deskew));
    for (const auto& n : Names(1, 4)) fs::remove(n);
    Document(2);
    frame_->ShowThumbs(true);
    ScannerSection(1);
    auto o = Options(1, 2, false);
    o->AutoInvert = c.Invert;
    o->AutoDeskew = c.Deskew;
    o->ScanTo = 1;  // before page 1: the new pages take the names 1 and 2
    o->ScanAndPrint = true;
    // The strip stays locked while the pages come in.
    bool locked = true;
    int pages = 0;
    Watch->OnPage = [&](const std::string&) {
      // A single page that finds the strip unlocked turns the flag false for good. The page count
      // beside it shows that the callback ran at all, as the flag starts out true.
      locked &= strip.DrawLocked;
      ++pages;
    };
    frame_->ScanPages(*o);
    EXPECT_EQ(pages, 2);
    ASSERT_EQ(frame_->PageFiles, Names(1, 4));
    for (int i = 1; i <= 2; ++i) {
      const QImage page = image::ToQImage(TTiffFile(Name(i)).ReadPage(0));
      EXPECT_NE(page.width(), 200) << i;
      EXPECT_EQ(page.pixelIndex(page.width() / 2, page.height() / 2), c.Ink) << i;
      EXPECT_EQ(TTiffFile(Name(i)).PageInfo(0).Compression, TTiffCompression::Group4) << i;
    }
    EXPECT_TRUE(locked);
    EXPECT_FALSE(strip.DrawLocked);
    // Loading is brought to its end first, so that the count and the selection belong to the
    // complete strip.
    strip.FinishLoading();
    ASSERT_EQ(strip.Count(), 4);
    // The selection is on the last page of the document, index 3, although the new pages were put
    // in front.
    EXPECT_EQ(strip.SelectedIndex(), 3);
  }
}

using FrameScanPrint = FrameScan;

// The alias gives this test a suite name of its own on the same fixture. The four cases show that
// the two options work independently: printing gets the right file even when the page is not
// displayed.
TEST_F(FrameScanPrint, EachPageIsShownAndPrintedAsItArrives) {
  for (bool display : {true, false}) {
    for (bool print : {true, false}) {
      SCOPED_TRACE(std::to_string(display) + std::to_string(print));
      for (const auto& n : Names(3, 4)) fs::remove(n);
      Document(2);
      Watch->Printed.clear();
      ScannerSection(1);
      auto o = Options(1, 2, false);
      o->DisplayWhileScan = display;
      o->ScanAndPrint = print;
      std::vector<std::string> shown;
      // The watch is declared after the list it fills and lives for one case, so it is off the
      // control before the next case starts with a new list.
      TShownWatch watch(*frame_->ImageHandler, [&](const std::string& f) { shown.push_back(f); });
      frame_->ScanPages(*o);
      ASSERT_EQ(frame_->PageFiles, Names(1, 4));
      std::vector<std::pair<std::string, std::string>> expected;
      if (print)
        for (const auto& f : Names(3, 4)) expected.emplace_back(f, display ? f : Name(1));
      // The second name of each pair is what the control held while printing. With display off
      // that is still page 1, shown by Document, so file .003 is paired with .001.
      EXPECT_EQ(Watch->Printed, expected);
      // Shown while scanning: the scanned page before the run moves on.
      EXPECT_EQ(std::find(shown.begin(), shown.end(), Name(3)) != shown.end(), display);
    }
  }
}

// The batch window's buttons, clicked while the batch pumps messages.
TEST_F(FrameScan, PauseResumeAndCancelOfTheBatch) {
  struct TCase {
    const char* Name;
    std::vector<const char*> Clicks;  // from the second page on
    int Answer;                       // to the cancel question (0: none asked)
    int Pages;                        // pages of the document afterwards
  };
  const TCase cases[] = {
      {"cancel confirmed", {"butCancel"}, ui::mrYes, 1},
      {"cancel refused, then resumed", {"butCancel", "butResume"}, ui::mrNo, 11},
      {"paused and resumed", {"butPause", "butResume"}, 0, 11},
      {"cancel while paused keeps the pages", {"butPause", "butCancel"}, 0, 3},
      {"escape asks as cancel does", {"escape"}, ui::mrYes, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& n : Names(2, 11)) fs::remove(n);
    Document(1);
    Added.clear();
    ui_.Clear();
    Watch->Printed.clear();
    ScannerSection(2);
    // The answer is queued before the run because the question comes up in the middle of it, while
    // ScanPages has not returned.
    if (c.Answer) ui_.Answer(ui::kMessageBoxName, c.Answer);
    size_t next = 0;
    bool paused = false, pagesWhilePaused = false;
    // Each click is taken where the batch pumps messages; after one that paused the batch, the
    // next waits a while, in which the batch must scan nothing.
    std::function<bool()> click = [&] {
      auto* w = frame_->BatchWindow.data();
      // Ends the chain when the clicks are used up or the window has closed.
      if (!w || next >= c.Clicks.size()) return true;
      const std::string name = c.Clicks[next++];
      if (name == "escape") {
        testing::KeyClick(*w, Qt::Key_Escape);
      } else {
        auto* button = w->findChild<QPushButton*>(ui::ToQString(name));
        EXPECT_TRUE(button->isEnabled()) << name;
        testing::MouseClick(*button);
      }
      // An enabled Resume button is the sign of a paused batch. The window is tested again because
      // the click may have closed it.
      paused = frame_->BatchWindow && frame_->BatchWindow->butResume->isEnabled();
      if (next < c.Clicks.size()) {
        // After a pause the next click comes 100 ms later instead of at the next pump, which
        // leaves time for a page to arrive if the batch were still scanning. OnPage would note it
        // in pagesWhilePaused.
        if (paused) QTimer::singleShot(100, qApp, [&] { AtNextPump(click); });
        else AtNextPump(click);
      }
      return true;
    };
    Watch->OnPage = [&](const std::string&) {
      pagesWhilePaused |= paused;
      // Equality, not a minimum, starts the chain once; later pages must not start a second one.
      if (Watch->Printed.size() == 2) AtNextPump(click);
    };
    auto o = Options(1, 0, true);
    o->ScanAndPrint = true;
    frame_->ScanPages(*o);
    EXPECT_EQ(next, c.Clicks.size());
    EXPECT_FALSE(pagesWhilePaused);
    EXPECT_EQ(int(frame_->PageFiles.size()), c.Pages);
    EXPECT_EQ(OnDisk(1), c.Pages - 1);
    // A confirmed cancel expects Range(1, 0), which is empty: the pages of that run were printed
    // as they came but are not reported as added.
    EXPECT_EQ(Added, Range(1, c.Pages - 1));
    const auto said = ui_.Texts();
    EXPECT_EQ(
        std::count(said.begin(), said.end(), "Cancel batch scan and lose all images scanned?"),
        c.Answer ? 1 : 0);
    EXPECT_TRUE(frame_->BatchWindow.isNull());
  }
}

// Both calls are made from the message pump of a running batch and must return without effect. The
// batch then ends as if undisturbed, with 1 + 10 pages, and no file .012 exists from a second scan
// or the import.
TEST_F(FrameScan, ACallWhileTheBatchRunsIsLeftAlone) {
  Document(1);
  ScannerSection(2);
  const auto options = Options(1, 0, true);
  options->ScanAndPrint = true;
  bool called = false;
  Watch->OnPage = [&](const std::string&) {
    // The flag limits the nested calls to one round, since the condition on the count stays true
    // for the remaining pages.
    if (called || Watch->Printed.size() < 2) return;
    called = true;
    AtNextPump([&] {
      frame_->ScanPages(*options);
      frame_->ImportTiffFiles({Name(1)});
      return true;
    });
  };
  frame_->ScanPages(*options);
  EXPECT_TRUE(called);
  EXPECT_EQ(frame_->PageFiles, Names(1, 11));
  EXPECT_EQ(Added, Range(1, 10));
  EXPECT_FALSE(fs::exists(Name(12)));
}

// A device that cannot be opened is reported in the same words as an empty feeder, and the frame
// comes back to its normal state: no batch running, no window, page label visible.
TEST_F(FrameScan, AFailingScannerLeavesTheDocument) {
  Document(2);
  ScannerSection(2, "no-such-backend:x");
  frame_->ScanPages(*Options(1, 0, true));
  EXPECT_EQ(frame_->PageFiles, Names(1, 2));
  EXPECT_TRUE(Added.empty());
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"No pages in ADF"});
  EXPECT_FALSE(frame_->BatchRunning);
  EXPECT_TRUE(frame_->BatchWindow.isNull());
  EXPECT_TRUE(frame_->lblPage->isVisible());
}

// The scanner's own dialog: a changed resolution and source go into the control's section.
TEST_F(FrameScan, ScannerSetupKeepsTheChangedOptions) {
  ScannerSection(2);
  ui_.AnswerModal("frmScannerOptions", [](QDialog& d) {
    d.show();
    auto* resolution = d.findChild<QSpinBox*>("resolution");
    auto* source = d.findChild<QComboBox*>("source");
    // Cancel closes the dialog when a field is not found, so the modal call still returns and the
    // null pointers are not used.
    if (!resolution || !source) return int(ui::mrCancel);
    testing::MouseClick(*resolution);
    // The old value is selected so that the digits replace it; otherwise they would be added to
    // the 30 that is there.
    resolution->selectAll();
    testing::KeyClicks(*resolution, "75");
    testing::KeyClicks(*source, "Flatbed");
    testing::GrabDialog(d, "scanner-options");
    testing::MouseClick(*d.findChild<QPushButton*>("btnOK"));
    return d.result();
  });
  TScanOptions o(Ini);
  o.ScannerType = 1;
  frame_->ScannerSetup(o);
  // Nothing pending means that the dialog did open and took the prepared handler.
  EXPECT_EQ(ui_.Pending(), 0u);
  const sys::TIniFile ini(Ini);
  EXPECT_EQ(ini.ReadInteger("Scan", "ScanResolution", 0), 75);
  // The section was written with source 2, the feeder, so 1 shows that the flatbed chosen in the
  // dialog was stored.
  EXPECT_EQ(ini.ReadInteger("Scan", "ScanSource", 0), 1);
  // The TWAIN path has no such dialog: nothing is asked.
  o.ScannerType = 0;
  frame_->ScannerSetup(o);
  // The count still stands at the one dialog from the first call.
  EXPECT_EQ(ui_.MessageCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Import

class FrameImport : public FrameScan {
 protected:
  // A TIFF of bilevel pages (marks) and one grey page after them when Grey is set.
  std::string Source(const std::string& Name, const std::vector<int>& Marks, bool Grey) {
    const fs::path file = root_ / "import" / Name;
    fs::create_directories(file.parent_path());
    TTiffFile tiff(file);
    for (int m : Marks) tiff.AppendPage(image::FromQImage(testing::BarPage(120, 160, m)), {});
    if (Grey) {
      QImage grey(90, 70, QImage::Format_Grayscale8);
      grey.fill(128);
      tiff.AppendPage(image::FromQImage(grey), {});
    }
    return file.string();
  }
};

// Two files with 3 and 2 pages bring a two-page document to seven. Every page becomes a file of
// its own, bilevel ones compressed as Group4 and the grey one as Lzw.
TEST_F(FrameImport, EveryPageOfEveryFileIsAppended) {
  Document(2);
  const std::vector<std::string> files = {Source("a.tif", {5, 6, 7}, false),
                                          Source("b.tif", {8}, true)};
  frame_->ImportTiffFiles(files);
  ASSERT_EQ(frame_->PageFiles, Names(1, 7));
  const struct {
    int Width;
    TTiffCompression Compression;
  } expected[] = {{120, TTiffCompression::Group4},
                  {120, TTiffCompression::Group4},
                  {120, TTiffCompression::Group4},
                  {120, TTiffCompression::Group4},
                  {90, TTiffCompression::Lzw}};
  for (int i = 0; i < 5; ++i) {
    const TTiffFile page(Name(3 + i));
    EXPECT_EQ(page.PageCount(), 1);
    EXPECT_EQ(page.PageInfo(0).Width, expected[i].Width) << i;
    EXPECT_EQ(page.PageInfo(0).Compression, expected[i].Compression) << i;
  }
  // In file order: the bars of a.tif are 5, 6 and 7 rows high, then b.tif's.
  for (int i = 0; i < 4; ++i) {
    const QImage page = image::ToQImage(TTiffFile(Name(3 + i)).ReadPage(0));
    // A bar of 5 + i rows has its last ink in row 4 + i and the first blank in row 5 + i, so the
    // two checks together fix its height. The grey fifth page has no bar and is left out.
    EXPECT_EQ(page.pixelIndex(0, 4 + i), 1) << i;
    EXPECT_EQ(page.pixelIndex(0, 5 + i), 0) << i;
  }
  EXPECT_EQ(Added, Range(2, 6));
  EXPECT_EQ(frame_->CurrentPage, 6);
  EXPECT_TRUE(frame_->HasImage());
  EXPECT_FALSE(frame_->BatchRunning);
  EXPECT_TRUE(frame_->ImageHandler->isVisible());
}

TEST_F(FrameImport, AnUnreadableFileIsNamedAndTheOthersGoIn) {
  Document(1);
  const std::string broken = (root_ / "import" / "broken.tif").string();
  // Source creates the import folder, so it is called before the broken file is written there.
  const std::string good = Source("a.tif", {5, 6}, false);
  sys::WriteFileAtomic(broken, "II*\0not a page");
  frame_->ImportTiffFiles({broken, good});
  EXPECT_EQ(frame_->PageFiles, Names(1, 3));
  EXPECT_EQ(Added, Range(1, 2));
  const auto said = ui_.Texts();
  ASSERT_EQ(said.size(), 1u);
  // Finding the text at position 0, with the search confined to that position, means the message
  // begins with it.
  EXPECT_EQ(said[0].rfind("These files could not be imported:", 0), 0u);
  EXPECT_NE(said[0].find("broken.tif"), std::string::npos) << said[0];
}

// A file whose pages do not all fit on the disk adds none: the pages of the whole files before
// it join the document, and the message names it with its reason beside the unreadable one.
TEST_F(FrameImport, AFileThatRunsOutOfDiskIsNamedAndTheWholeFilesJoin) {
  Document(1);
  const std::string good = Source("a.tif", {5, 6}, false);
  const std::string broken = (root_ / "import" / "broken.tif").string();
  sys::WriteFileAtomic(broken, "II*\0not a page");
  const std::string large = Source("large.tif", {7}, false);
  // Noise hardly compresses, so this page of 360000 pixels cannot fit under the 16384 bytes
  // allowed below, while the small bilevel pages do.
  QImage noise(600, 600, QImage::Format_Grayscale8);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.scanLine(y)[x] = uchar((x * 7919 + y * 104729) >> 3);
  TTiffFile(large).AppendPage(image::FromQImage(noise), {});
  {
    // The limit covers the import alone and is lifted at the end of the block, before the results
    // are read.
    const testing::TFileLimit disk(16384);
    frame_->ImportTiffFiles({good, broken, large});
  }
  EXPECT_EQ(frame_->PageFiles, Names(1, 3));
  EXPECT_EQ(Added, Range(1, 2));
  // The first page of large.tif would fit and take number 4; it must be gone too, because its file
  // failed at the second page.
  EXPECT_FALSE(fs::exists(Name(4)));
  EXPECT_FALSE(fs::exists(Name(5)));
  const auto said = ui_.Texts();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("These files could not be imported:", 0), 0u);
  EXPECT_NE(said[0].find("broken.tif"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(large + ": "), std::string::npos) << said[0];
  // This is the system's own wording for a write beyond the file size limit.
  EXPECT_NE(said[0].find("File too large"), std::string::npos) << said[0];
  EXPECT_EQ(frame_->CurrentPage, 2);
}

// The pages go into the one existing file instead of new ones: 2 + 3 make 5, and the list of files
// keeps its single entry. The frame and the image control both end at index 4.
TEST_F(FrameImport, MultiPageFileTakesThePages) {
  frame_->MultiPage = true;
  frame_->PageFiles = {File("scan.tif", 1, 2)};
  frame_->DisplayPage();
  frame_->ImportTiffFiles({Source("a.tif", {5, 6, 7}, false)});
  EXPECT_EQ(TTiffFile(frame_->PageFiles[0]).PageCount(), 5);
  EXPECT_EQ(frame_->PageCount(), 5);
  EXPECT_EQ(Added, Range(2, 4));
  EXPECT_EQ(frame_->CurrentPage, 4);
  EXPECT_EQ(frame_->ImageHandler->CurrentPage(), 4);
}

TEST_F(FrameImport, WithoutADocumentNothingIsImported) {
  const std::string file = Source("a.tif", {5}, false);
  // The blank entry and the empty list both count as no document. A scan may start from the blank
  // entry, but an import refuses it and leaves the list as it was.
  const std::vector<std::vector<std::string>> lists = {{" "}, {}};
  for (const auto& list : lists) {
    frame_->MultiPage = false;
    frame_->PageFiles = list;
    frame_->CurrentPage = 0;
    ui_.Clear();
    frame_->ImportTiffFiles({file});
    EXPECT_EQ(frame_->PageFiles, list);
    EXPECT_EQ(ui_.Texts(),
              std::vector<std::string>{"There is no document to import the pages into."});
    EXPECT_TRUE(Added.empty());
    EXPECT_FALSE(frame_->BatchRunning);
    EXPECT_TRUE(frame_->ImageHandler->isVisible());
  }
  EXPECT_FALSE(fs::exists(Name(1)));
  EXPECT_FALSE(fs::exists(Base + ".tif"));
}

// The import dialog: the mask picks every TIFF of the folder, a click picks one file.
TEST_F(FrameImport, TheDialogChoosesTheFiles) {
  Document(1);
  Source("b.tif", {6}, false);
  Source("a.tif", {5}, false);
  Source("c.tif", {7}, false);
  sys::WriteFileAtomic((root_ / "import" / "notes.txt").string(), "no page");
  const QString was = QDir::currentPath();
  // The dialog starts in the current folder, so that is moved to the one with the sample files.
  // The setting belongs to the whole process, and the old one is put back at the end.
  QDir::setCurrent(ui::ToQString((root_ / "import").string()));
  struct TCase {
    bool ByMask;
    std::vector<std::string> Files;
  };
  for (const TCase& c : {TCase{true, {"a.tif", "b.tif", "c.tif"}}, TCase{false, {"c.tif"}}}) {
    SCOPED_TRACE(c.ByMask);
    std::vector<std::string> listed;
    ui_.AnswerModal("frmImageImportSelect", [&](QDialog& d) {
      auto& dialog = static_cast<TfrmImageImportSelect&>(d);
      d.show();
      // The dialog is made active and the events are handled first, so that the mask field can
      // take the focus and lose it again.
      QApplication::setActiveWindow(&d);
      QApplication::processEvents();
      if (c.ByMask) {
        QTest::mouseClick(dialog.edtMask, Qt::LeftButton);  // through the window: it takes focus
        testing::KeyClicks(*dialog.edtMask, "*.tif");
        // Leaving the field is what applies the mask to the list.
        testing::KeyClick(*dialog.edtMask, Qt::Key_Tab);
      } else {
        QListWidget& files = *dialog.filImport;
        const auto items = files.findItems("c.tif", Qt::MatchExactly);
        // An empty result is caught here because front() needs at least one item.
        if (items.isEmpty()) return int(ui::mrCancel);
        // Item rectangles are in the coordinates of the viewport, so the click goes there and not
        // to the list widget itself.
        testing::MouseClick(*files.viewport(), Qt::LeftButton,
                            files.visualItemRect(items.front()).center());
      }
      // Listed before OK: the mask has cut notes.txt from the list, while a click on one file
      // leaves all four names in it.
      for (int i = 0; i < dialog.filImport->count(); ++i)
        listed.push_back(ui::FromQString(dialog.filImport->item(i)->text()));
      testing::GrabDialog(d, "import-dialog");
      testing::MouseClick(*dialog.btnOK);
      return d.result();
    });
    // The cases add to the same document, from 1 page to 4 and then to 5, so the new pages are
    // looked for from the old size on.
    const int before = int(frame_->PageFiles.size());
    Added.clear();
    frame_->ImportFiles();
    const std::vector<std::string> all = {"a.tif", "b.tif", "c.tif", "notes.txt"};
    EXPECT_EQ(listed, c.ByMask ? c.Files : all);
    ASSERT_EQ(int(frame_->PageFiles.size()), before + int(c.Files.size()));
    for (size_t i = 0; i < c.Files.size(); ++i) {
      const QImage page = image::ToQImage(TTiffFile(frame_->PageFiles[before + i]).ReadPage(0));
      // The bar height follows from the file's letter: a.tif has 5 rows, b.tif 6 and c.tif 5 + 2 =
      // 7. This ties each page to its file and shows that they went in by name, not in the order
      // they were written.
      const int mark = 5 + (c.Files[i][0] - 'a');
      EXPECT_EQ(page.pixelIndex(0, mark - 1), 1) << c.Files[i];
      EXPECT_EQ(page.pixelIndex(0, mark), 0) << c.Files[i];
    }
  }
  // Cancel imports nothing.
  ui_.AnswerModal("frmImageImportSelect", [](QDialog& d) {
    auto& dialog = static_cast<TfrmImageImportSelect&>(d);
    // All files are selected, so there is something that Cancel has to hold back.
    dialog.filImport->selectAll();
    testing::MouseClick(*dialog.btnCancel);
    return d.result();
  });
  const auto pages = frame_->PageFiles;
  frame_->ImportFiles();
  EXPECT_EQ(frame_->PageFiles, pages);
  QDir::setCurrent(was);
}

// A look at the batch and progress windows (when CORVINEL_GRAB_DIR is set); their texts.
TEST_F(FrameScan, BatchAndProgressWindows) {
  TfrmBatchScanning batch;
  EXPECT_EQ(batch.windowTitle(), "Batch Scanning");
  EXPECT_EQ(batch.lblMessage->text(), "Scanning...");
  // The ampersand marks the letter that works as the keyboard shortcut.
  EXPECT_EQ(batch.butPause->text(), "&Pause");
  EXPECT_EQ(batch.butResume->text(), "&Resume");
  EXPECT_EQ(batch.butCancel->text(), "&Cancel");
  testing::GrabDialog(batch, "batch-window");
  TfrmGaugeImage gauge;
  EXPECT_EQ(gauge.memGauge->toPlainText(), "Please wait....");
  gauge.ShowText("Importing Files...");
  gauge.SetPosition(40);
  EXPECT_EQ(gauge.windowTitle(), "Processing...");
  EXPECT_EQ(gauge.memGauge->toPlainText(), "Importing Files...");
  // Setting the text and the position is enough to bring the window up; it is never shown
  // explicitly here.
  EXPECT_TRUE(gauge.isVisible());
  testing::GrabDialog(gauge, "gauge-window");
  gauge.HideGauge();
  EXPECT_FALSE(gauge.isVisible());
}

}  // namespace
}  // namespace corvinel
