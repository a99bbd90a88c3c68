// The redaction window and the frame's Redaction action, driven with the mouse: the rectangles
// dragged on the page shown (scrolled, of a multi-page file) are the ones burned into that page
// of the file, every other page stays, the backup is kept, and unsaved rectangles are asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/frame/ImageFrame.h"
#include "imaging/redaction/ImageFrameRedaction.h"
#include "imaging/redaction/RedactionWindow.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserInput.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using image::TBitmap;
using image::TPixelFormat;
using image::TTiffFile;
using testing::MouseClick;

constexpr const char* kCloseQuestion =
    "If you close this window without saving, all changes will be lost. Do you wish to continue "
    "without saving?";
constexpr const char* kRefused =
    "Changes NOT saved. Could not verify that the original image will not be lost.";

// Page k of a test file: white, with k short ink rows at its top left that tell pages apart.
TBitmap MarkedPage(uint32_t Width, uint32_t Height, uint32_t k) {
  TBitmap page(Width, Height, TPixelFormat::Mono);
  for (uint32_t y = 0; y < k; ++y)
    for (uint32_t x = 0; x < 20; ++x) page.SetInk(x, y);
  return page;
}

// A drag with the left button from From to To over the viewport, as the window system sends it.
void Drag(QWidget& Viewport, QPoint From, QPoint To) {
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), Viewport.mapToGlobal(QPointF(at)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&Viewport, &e);
  };
  send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}

void Wheel(QWidget& Viewport, int Delta) {
  const QPointF at(50, 50);
  QWheelEvent e(at, Viewport.mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Viewport, &e);
}

// Which pixels of a page are ink, outside the given boxes compared with another page.
struct TBox {
  uint32_t Left, Top, Right, Bottom;
  bool Holds(uint32_t x, uint32_t y) const {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
};

// Page is Before with exactly the boxes black.
void ExpectBurned(const TBitmap& Page, const TBitmap& Before, const std::vector<TBox>& Boxes) {
  ASSERT_EQ(Page.Format(), TPixelFormat::Mono);
  ASSERT_EQ(Page.Width(), Before.Width());
  ASSERT_EQ(Page.Height(), Before.Height());
  for (uint32_t y = 0; y < Page.Height(); ++y)
    for (uint32_t x = 0; x < Page.Width(); ++x) {
      bool boxed = false;
      for (const TBox& b : Boxes) boxed = boxed || b.Holds(x, y);
      ASSERT_EQ(Page.Index(x, y), boxed ? 1u : Before.Index(x, y)) << x << "," << y;
    }
}

void ExpectSame(const TBitmap& A, const TBitmap& B) { ExpectBurned(A, B, {}); }

class Redaction : public ::testing::Test {
 protected:
  void SetUp() override {
    TTiffFile tiff(File);
    image::TTiffPageOptions options;
    options.Compression = image::TTiffCompression::PackBits;
    options.XResolution = options.YResolution = 200;
    for (uint32_t k = 1; k <= 3; ++k) tiff.AppendPage(MarkedPage(1200, 1500, k), options);
    Before = tiff.ReadAll();
    Original = Contents(File);
  }
  static std::string Contents(const fs::path& file) {
    std::string bytes;
    EXPECT_TRUE(sys::ReadFile(file, bytes)) << file;
    return bytes;
  }
  TBitmap PageOfFile(int page) const { return TTiffFile(File).ReadPage(page); }

  testing::TTempRoot Root{"corvinel-redact"};
  testing::TScriptedGuiResponder Ui;
  ui::TScopedUi Scoped{Ui};
  fs::path File = Root / "scan.tif";
  std::vector<image::TTiffPage> Before;
  std::string Original;
};

// ---------------------------------------------------------------------------------------------
// Through the frame

class FrameRedaction : public Redaction {
 protected:
  void SetUp() override {
    Redaction::SetUp();
    TImageFrameExtensions extensions;
    extensions.push_back(RedactionExtension());
    Frame = std::make_unique<TfraImage>(nullptr, std::move(extensions));
    Frame->resize(700, 900);
    Frame->show();
    Frame->CanRedact = true;
    Frame->OnRedaction = [this](TfraImage&) { ++Redactions; };
  }
  void TearDown() override { Frame.reset(); }
  // The multi-page file shown at its third page, turned to with the Next button.
  void ShowThirdPage() {
    Frame->MultiPage = true;
    Frame->PageFiles = {File.string()};
    Frame->CurrentPage = 0;
    Frame->DisplayPage();
    ASSERT_TRUE(Frame->HasImage());
    for (int i = 0; i < 2; ++i) MouseClick(*Frame->ToolBar->Button("PageNext"));
    ASSERT_EQ(Frame->ImageHandler->CurrentPage(), 2);
  }
  // Scrolls the window's page to Scroll (down with the wheel, right with the scroll bar's
  // arrow, 20 pixels a click), drags From-To and saves.
  void RedactWith(QPoint Scroll, QPoint From, QPoint To, std::string* Position = nullptr) {
    Ui.AnswerModal("frmRedac", [=](QDialog& d) {
      auto& window = dynamic_cast<TfrmRedac&>(d);
      window.show();
      QApplication::processEvents();  // laid out, scroll bars shown
      QWidget& viewport = *window.image->viewport();
      Wheel(viewport, -Scroll.y());
      QScrollBar& bar = *window.image->horizontalScrollBar();
      for (int x = 0; x < Scroll.x(); x += 20)
        MouseClick(bar, Qt::LeftButton, QPoint(bar.width() - 4, bar.height() / 2));
      EXPECT_EQ(window.image->ScrollPosition(), Scroll);
      Drag(viewport, From, To);
      if (Position) *Position = ui::FromQString(window.lblPos->text());
      MouseClick(*window.butSave);
      MouseClick(*window.butClose);
      return window.isVisible() ? int(ui::mrNone) : int(ui::mrCancel);
    });
    MouseClick(*Frame->ToolBar->Button("btnRedac"));
  }

  std::unique_ptr<TfraImage> Frame;
  int Redactions = 0;
};

TEST_F(FrameRedaction, TheAreaDraggedOnTheScrolledPageShownIsBurnedThere) {
  ShowThirdPage();
  ASSERT_TRUE(Frame->ToolBar->Button("btnRedac")->isEnabled());
  std::string position;
  // Dragged right to left, bottom to top, with the page scrolled 60 pixels right and 240 down.
  RedactWith(QPoint(60, 240), QPoint(310, 200), QPoint(250, 150), &position);
  EXPECT_EQ(Ui.Pending(), 0u);
  EXPECT_EQ(position, "(310, 390)");
  ExpectBurned(PageOfFile(2), Before[2].Image, {{310, 390, 370, 440}});
  ExpectSame(PageOfFile(0), Before[0].Image);
  ExpectSame(PageOfFile(1), Before[1].Image);
  const TTiffFile out(File);
  EXPECT_EQ(out.PageInfo(2).Compression, image::TTiffCompression::Group4);
  EXPECT_EQ(out.PageInfo(1).Compression, image::TTiffCompression::PackBits);
  EXPECT_EQ(out.PageInfo(0).XResolution, 200);
  EXPECT_EQ(Contents(Root / "original_scan.tif"), Original);
  EXPECT_EQ(Redactions, 1);
  // The frame shows the redacted page again.
  EXPECT_TRUE(Frame->HasImage());
  EXPECT_EQ(Frame->ImageHandler->CurrentPage(), 2);
  EXPECT_EQ(image::FromQImage(Frame->ImageHandler->PageImage()).Index(340, 400), 1u);

  // A second redaction keeps the first backup.
  RedactWith(QPoint(0, 0), QPoint(500, 20), QPoint(520, 30));
  ExpectBurned(PageOfFile(2), Before[2].Image, {{310, 390, 370, 440}, {500, 20, 520, 30}});
  EXPECT_EQ(Contents(Root / "original_scan.tif"), Original);
  EXPECT_EQ(Redactions, 2);
}

TEST_F(FrameRedaction, TheFramesBackupSettingsGoToTheWindow) {
  ShowThirdPage();
  Frame->RedactBackupSuffix = "_old";
  Frame->RedactBackupFolder = (Root / "keep").string();
  fs::create_directory(Root / "keep");
  RedactWith(QPoint(0, 0), QPoint(10, 10), QPoint(12, 12));
  EXPECT_EQ(Contents(Root / "keep" / "scan_old.tif"), Original);
  EXPECT_FALSE(fs::exists(Root / "original_scan.tif"));

  Frame->RedactNoBackup = true;
  Frame->RedactBackupFolder = (Root / "missing").string();
  RedactWith(QPoint(0, 0), QPoint(30, 10), QPoint(32, 12));
  EXPECT_EQ(Redactions, 2);
  ExpectBurned(PageOfFile(2), Before[2].Image, {{10, 10, 12, 12}, {30, 10, 32, 12}});
}

TEST_F(FrameRedaction, NothingOpensWithoutAPageOrWithRedactionOff) {
  Frame->PageFiles = {" "};
  Frame->DisplayPage();
  Frame->actRedacExecute();
  ShowThirdPage();
  Frame->CanRedact = false;
  Frame->actRedacExecute();
  EXPECT_TRUE(Ui.Messages().empty());  // no window was asked for
  EXPECT_EQ(Contents(File), Original);
}

// ---------------------------------------------------------------------------------------------
// The window on its own

class RedactionWindow : public Redaction {
 protected:
  void Open(const fs::path& file, int32_t page) {
    Window.FileName = file.string();
    Window.Page = page;
    Window.show();
    ASSERT_TRUE(Window.image->HasPage());
  }
  QWidget& Viewport() { return *Window.image->viewport(); }
  // The window's page image, as the user sees it.
  TBitmap Shown() { return image::FromQImage(Window.image->PageImage()); }

  TfrmRedac Window;
};

TEST_F(RedactionWindow, OverlapsShowInvertedTwiceAndAreBothBurned) {
  // A small page shows centred: the viewport point of page pixel (0, 0) is its origin.
  const fs::path small = Root / "small.tif";
  TTiffFile(small).AppendPage(MarkedPage(200, 150, 4), {});
  Open(small, 0);
  const QPoint origin = Window.image->ToViewport(QPointF(0, 0));
  ASSERT_GT(origin.x(), 20);
  Drag(Viewport(), origin + QPoint(40, 10), origin + QPoint(80, 50));
  Drag(Viewport(), origin + QPoint(60, 30), origin + QPoint(100, 70));
  // Released left of the page: the box starts at column 0.
  Drag(Viewport(), origin + QPoint(10, 100), origin + QPoint(-15, 110));
  // A click without moving: one pixel.
  Drag(Viewport(), origin + QPoint(150, 140), origin + QPoint(150, 140));
  ASSERT_EQ(Window.Boxes.Count(), 4);
  EXPECT_EQ(Window.Boxes.Items(2).Rect, (rtl::TRect{0, 100, 10, 110}));
  EXPECT_EQ(Window.Boxes.Items(3).Rect, (rtl::TRect{150, 140, 150, 140}));
  EXPECT_TRUE(Window.Changed);
  const TBitmap preview = Shown();
  EXPECT_EQ(preview.Index(45, 15), 1u);  // inverted once
  EXPECT_EQ(preview.Index(70, 40), 0u);  // inverted twice
  EXPECT_EQ(preview.Index(10, 2), 1u);   // the mark, outside every box
  EXPECT_EQ(preview.Index(150, 140), 1u);

  MouseClick(*Window.butSave);
  EXPECT_TRUE(Window.Saved);
  EXPECT_FALSE(Window.Changed);
  EXPECT_EQ(Window.Boxes.Count(), 0);
  ExpectBurned(TTiffFile(small).ReadPage(0), MarkedPage(200, 150, 4),
               {{40, 10, 80, 50}, {60, 30, 100, 70}, {0, 100, 10, 110}, {150, 140, 150, 140}});
  ExpectSame(Shown(), TTiffFile(small).ReadPage(0));
}

TEST_F(RedactionWindow, ClearReloadsThePageShownAndForgetsTheBoxes) {
  Open(File, 1);
  Drag(Viewport(), QPoint(5, 0), QPoint(40, 30));
  MouseClick(*Window.butClear);
  EXPECT_EQ(Window.Boxes.Count(), 0);
  EXPECT_FALSE(Window.Changed);
  EXPECT_EQ(Window.image->CurrentPage(), 1);
  ExpectSame(Shown(), Before[1].Image);
  // With nothing unsaved, Close closes without asking.
  MouseClick(*Window.butClose);
  EXPECT_FALSE(Window.isVisible());
  EXPECT_TRUE(Ui.Messages().empty());
  EXPECT_EQ(Contents(File), Original);
}

TEST_F(RedactionWindow, ClosingWithUnsavedBoxesAsks) {
  Open(File, 0);
  Drag(Viewport(), QPoint(100, 100), QPoint(140, 130));
  Ui.Answer(ui::kMessageBoxName, ui::mrNo);
  MouseClick(*Window.butClose);
  EXPECT_TRUE(Window.isVisible());
  Ui.Answer(ui::kMessageBoxName, ui::mrYes);
  testing::KeyClick(Window, Qt::Key_Escape);  // Escape is Close too
  EXPECT_FALSE(Window.isVisible());
  const auto asked = Ui.Messages();
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& m : asked) {
    EXPECT_EQ(m.Text, kCloseQuestion);
    EXPECT_EQ(m.Buttons, ui::mbYesNo);
    EXPECT_EQ(m.Type, ui::TMsgDlgType::mtWarning);
  }
  EXPECT_EQ(Contents(File), Original);
}

TEST_F(RedactionWindow, WithoutABackupNothingIsWrittenAndTheBurnStaysShown) {
  Window.BackupFolder = (Root / "missing").string();
  Open(File, 2);
  Drag(Viewport(), QPoint(100, 100), QPoint(140, 130));
  MouseClick(*Window.butSave);
  EXPECT_FALSE(Window.Saved);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kRefused}));
  EXPECT_EQ(Contents(File), Original);
  EXPECT_EQ(Shown().Index(120, 120), 1u);
  // Once the backup can be made, Save writes what was burned.
  fs::create_directory(Root / "missing");
  MouseClick(*Window.butSave);
  EXPECT_TRUE(Window.Saved);
  ExpectBurned(PageOfFile(2), Before[2].Image, {{100, 100, 140, 130}});
  EXPECT_EQ(Contents(Root / "missing" / "original_scan.tif"), Original);
}

TEST_F(RedactionWindow, AGreyPageBurnsBlackInItsOwnDepth) {
  const fs::path grey = Root / "grey.tif";
  TBitmap page(120, 90, TPixelFormat::Grey8);
  for (uint32_t y = 0; y < 90; ++y)
    for (uint32_t x = 0; x < 120; ++x) page.Line(y)[x] = uint8_t(100 + x);
  TTiffFile(grey).AppendPage(page, {});
  Open(grey, 0);
  const QPoint origin = Window.image->ToViewport(QPointF(0, 0));
  Drag(Viewport(), origin + QPoint(10, 20), origin + QPoint(30, 40));
  MouseClick(*Window.butSave);
  ASSERT_TRUE(Window.Saved);
  const TBitmap out = TTiffFile(grey).ReadPage(0);
  ASSERT_EQ(out.Format(), TPixelFormat::Grey8);
  for (uint32_t y = 0; y < 90; ++y)
    for (uint32_t x = 0; x < 120; ++x) {
      const bool box = x >= 10 && x <= 30 && y >= 20 && y <= 40;
      ASSERT_EQ(out.Line(y)[x], box ? 0 : 100 + x) << x << "," << y;
    }
  EXPECT_EQ(TTiffFile(grey).PageInfo(0).Compression, image::TTiffCompression::Lzw);
}

TEST_F(RedactionWindow, AnUnreadableFileIsReportedAndNeverWritten) {
  const fs::path bad = Root / "bad.tif";
  sys::WriteFileAtomic(bad, "II* and no directory");
  Window.FileName = bad.string();
  Window.show();
  ASSERT_EQ(Ui.Messages().size(), 1u);
  EXPECT_NE(Ui.Messages()[0].Text.find("bad.tif"), std::string::npos) << Ui.Messages()[0].Text;
  Drag(Viewport(), QPoint(10, 10), QPoint(40, 40));
  EXPECT_EQ(Window.Boxes.Count(), 0);
  MouseClick(*Window.butSave);
  EXPECT_FALSE(Window.Saved);
  EXPECT_EQ(Contents(bad), "II* and no directory");
  EXPECT_FALSE(fs::exists(Root / "original_bad.tif"));
}

TEST_F(RedactionWindow, TheWheelScrollsByItsDeltaWithinTheRange) {
  Open(File, 0);
  const int range = Window.image->ScrollRange().height();
  ASSERT_GT(range, 500);
  Wheel(Viewport(), -120);
  EXPECT_EQ(Window.image->ScrollPosition().y(), 120);
  Wheel(Viewport(), 480);
  EXPECT_EQ(Window.image->ScrollPosition().y(), 0);
  Wheel(Viewport(), -100000);
  EXPECT_EQ(Window.image->ScrollPosition().y(), range);
}

}  // namespace
}  // namespace corvinel
