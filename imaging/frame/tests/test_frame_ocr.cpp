// OCR in the image frame: the page recognised by the real toolkit, text selected on a zoomed,
// scrolled page with Shift held, copied by the control's keys and the frame's actions.
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "imaging/ocr/gui/OCRDocuImage.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/ImageFrameFixture.h"
#include "tests/support/OCRToolkit.h"
#include "tests/support/RenderedPage.h"

namespace corvinel::testing {
namespace {

const TTypedBlock kParties{
    300, 400, {"GRANTOR: JOHNSTON, MARGARET ELLEN", "GRANTEE: MARY ANN OKAFOR"}};

class FrameOCR : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallOCRToolkit(CORVINEL_RTK_LIBRARY);
    const fs::path file = Root.Path() / "D0001234.001";
    WriteTypedPage(file, RenderTypedPage({kParties}));
    // As a host switches OCR on: before the page is shown, the control's engine first.
    Frame->ShowOCR = Frame->ShowOCRPaste = true;
    Frame->ImageHandler->SetOCREnabled(true);
    Frame->SetOCREnabled(true);
    Frame->PageFiles = {file.string()};
    Frame->CurrentPage = 0;
    Frame->DisplayPage();
    Frame->OnOCRDone = [this](TfraImage&) { ++done_; };
    Frame->OnOCRStatusChange = [this](QObject*, TOCRStatus s) { statuses_.push_back(s); };
    Frame->OnCopy = [this](TfraImage&) { ++copies_; };
  }

  QWidget* Viewport() const { return Frame->ImageHandler->viewport(); }

  // A zoom of the user's own (not a fit, which would follow the control's size), scrolled.
  void Zoom(double Percent, QPoint Scroll = {}) {
    Frame->SetZoomType(ztFree);
    Frame->ImageHandler->SetScalePercent(Percent);
    QApplication::processEvents();
    Frame->ImageHandler->SetScrollPosition(Scroll);
  }

  // Runs OCR from the frame's OCR menu: the menu opened, its item clicked.
  void ClickDoOCR() {
    auto* menu = Frame->mnuImage->findChild<QMenu*>("mnuOCR");
    ASSERT_TRUE(menu->menuAction()->isVisible());
    ASSERT_TRUE(menu->isEnabled());
    QAction* item = Frame->Action("actDoOCR");
    ASSERT_TRUE(item->isEnabled());
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done_ > 0; }, 60000));
  }

  // Page pixels to the viewport's at the scale and scroll position, worked out here.
  QPoint At(double x, double y) const {
    const double scale = Frame->ImageHandler->ScalePercent() / 100;
    const QPoint scroll = Frame->ImageHandler->ScrollPosition();
    return QPoint(int(x * scale) - scroll.x(), int(y * scale) - scroll.y());
  }

  // Where line 2's name starts and ends on the page, from the font the page was typed in.
  void NameSpan(double& left, double& right, double& middle) const {
    QFont font("DejaVu Serif");
    font.setPixelSize(12 * kPageDpi / 72);
    QFontMetricsF metrics(font);
    left = kParties.Left + metrics.horizontalAdvance("GRANTEE: ");
    right = kParties.Left + metrics.horizontalAdvance(kParties.Lines[1]);
    const int lineHeight = font.pixelSize() * 3 / 2;  // as the page was typed
    middle = kParties.Top + font.pixelSize() + lineHeight - font.pixelSize() * 0.35;
  }

  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers held = Qt::ShiftModifier) {
    QTest::mousePress(Viewport(), Qt::LeftButton, held, from);
    QTest::mouseMove(Viewport(), (from + to) / 2);
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, held, to);
  }

  int done_ = 0, copies_ = 0;
  std::vector<TOCRStatus> statuses_;
};

TEST_F(FrameOCR, ShiftDragOnAZoomedScrolledPageSelectsTheNameAndTheKeysCopyIt) {
  ASSERT_TRUE(Frame->ImageHandler->HasOCREngine());
  ClickDoOCR();
  EXPECT_TRUE(Frame->isEnabled()) << "the host is enabled again";
  EXPECT_EQ(statuses_, (std::vector<TOCRStatus>{osOCRed, osOCRed}));
  ASSERT_TRUE(Frame->ImageHandler->HasOCRText());
  EXPECT_FALSE(Frame->Action("actOCRCopy")->isEnabled()) << "nothing selected yet";

  Zoom(40, QPoint(60, 40));
  double left = 0, right = 0, middle = 0;
  NameSpan(left, right, middle);
  Drag(At(left - 4, middle), At(right + 30, middle));
  EXPECT_EQ(Frame->ImageHandler->SelectMode, 3);
  EXPECT_TRUE(Frame->Action("actOCRCopy")->isEnabled());
  EXPECT_TRUE(Frame->Action("actOCRCopyPasteName")->isEnabled());

  // The highlight lies over the name and nowhere else: there the grey page's blue is flipped.
  const QImage shown = Viewport()->grab().toImage();
  auto flipped = [&shown](QPoint p) {
    const QColor c = shown.pixelColor(p);
    return c.red() == c.green() && c.blue() == 255 - c.red();
  };
  auto grey = [&shown](QPoint p) {
    const QColor c = shown.pixelColor(p);
    return c.red() == c.green() && c.green() == c.blue();
  };
  for (double x : {left + 10, (left + right) / 2, right - 10}) EXPECT_TRUE(flipped(At(x, middle)));
  EXPECT_TRUE(grey(At(left - 150, middle)));
  EXPECT_TRUE(grey(At((left + right) / 2, middle - 150)));

  struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Held;
    std::string Clipboard;
    int Copies;
  };
  const TKey keys[] = {
      {Qt::Key_C, Qt::ShiftModifier, "MARY ANN OKAFOR", 0},
      {Qt::Key_V, Qt::NoModifier, "MARY ANN OKAFOR", 1},
      {Qt::Key_N, Qt::ShiftModifier, "OKAFOR, MARY ANN", 2},
  };
  for (const TKey& k : keys) {
    SCOPED_TRACE(k.Clipboard);
    QApplication::clipboard()->setText("before");
    QTest::keyClick(Frame->ImageHandler, k.Key, k.Held);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), k.Clipboard);
    EXPECT_EQ(copies_, k.Copies);
  }
  // "C" and "N" without Shift copy nothing.
  QApplication::clipboard()->setText("before");
  QTest::keyClick(Frame->ImageHandler, Qt::Key_C);
  QTest::keyClick(Frame->ImageHandler, Qt::Key_N);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(FrameOCR, ShiftClickWithoutDraggingLeavesNoSelectionAndAPlainClickKeepsOne) {
  ClickDoOCR();
  double left = 0, right = 0, middle = 0;
  NameSpan(left, right, middle);
  Zoom(40);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, At(left, middle));
  EXPECT_EQ(Frame->ImageHandler->SelectMode, 0);
  QApplication::clipboard()->setText("before");
  QTest::keyClick(Frame->ImageHandler, Qt::Key_V);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  // Dragged from the end back to the start: the same text.
  Drag(At(right + 30, middle), At(left - 4, middle));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(left, middle + 400));
  EXPECT_EQ(Frame->ImageHandler->SelectMode, 3) << "a click without Shift keeps the selection";
  QTest::keyClick(Frame->ImageHandler, Qt::Key_V);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "MARY ANN OKAFOR");

  // Clearing the page drops the results and says so.
  statuses_.clear();
  Frame->ClearPage();
  EXPECT_FALSE(Frame->ImageHandler->HasOCRText());
  EXPECT_EQ(statuses_, (std::vector<TOCRStatus>{osNone}));
  EXPECT_FALSE(Frame->Action("actOCRCopy")->isEnabled());
}

// Each page of a two-page file has words of its own, on the same line of the page.
TEST_F(FrameOCR, OCRReadsThePageShownAndAnotherPageDropsItsText) {
  const TTypedBlock first{300, 400, {"GRANTOR: JOHNSTON, MARGARET ELLEN"}};
  const TTypedBlock second{300, 400, {"GRANTEE: MARY ANN OKAFOR"}};
  const fs::path file = Root.Path() / "D0005678.001";
  WriteTypedPages(file, {RenderTypedPage({first}), RenderTypedPage({second})});
  Frame->MultiPage = true;
  Frame->PageFiles = {file.string()};
  Frame->CurrentPage = 0;
  Frame->DisplayPage();
  ASSERT_EQ(Frame->PageCount(), 2);
  QTest::mouseClick(Frame->ToolBar->Button("PageNext"), Qt::LeftButton);
  ASSERT_EQ(Frame->ImageHandler->CurrentPage(), 1);

  ClickDoOCR();
  ASSERT_TRUE(Frame->ImageHandler->HasOCRText());
  Zoom(40);
  QFont font("DejaVu Serif");
  font.setPixelSize(12 * kPageDpi / 72);
  const double middle = first.Top + font.pixelSize() * 0.65;
  const double right = first.Left + QFontMetricsF(font).horizontalAdvance(first.Lines[0]);
  Drag(At(first.Left - 4, middle), At(right + 30, middle));
  ASSERT_EQ(Frame->ImageHandler->SelectMode, 3);
  QApplication::clipboard()->setText("before");
  QTest::keyClick(Frame->ImageHandler, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "GRANTEE: MARY ANN OKAFOR");

  // Back on page 1 the text of page 2 is gone: nothing to select or copy over this page.
  statuses_.clear();
  QTest::mouseClick(Frame->ToolBar->Button("PageBack"), Qt::LeftButton);
  ASSERT_EQ(Frame->ImageHandler->CurrentPage(), 0);
  EXPECT_FALSE(Frame->ImageHandler->HasOCRText());
  EXPECT_EQ(Frame->ImageHandler->SelectMode, 0);
  EXPECT_TRUE(Frame->ImageHandler->HighlightRects.empty());
  EXPECT_EQ(statuses_, (std::vector<TOCRStatus>{osNone}));
  EXPECT_FALSE(Frame->Action("actOCRCopy")->isEnabled());
  Drag(At(first.Left - 4, middle), At(right + 30, middle));
  EXPECT_EQ(Frame->ImageHandler->SelectMode, 0);
  QApplication::clipboard()->setText("before");
  QTest::keyClick(Frame->ImageHandler, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  // OCR on page 1 now reads page 1.
  done_ = 0;
  ClickDoOCR();
  Drag(At(first.Left - 4, middle), At(right + 30, middle));
  QTest::keyClick(Frame->ImageHandler, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "GRANTOR: JOHNSTON, MARGARET ELLEN");
}

// A document that came as one file: after page 1, page 2 is recognised on its own, and its lines,
// none of them where page 1 has text, are selected where page 2 shows them, scrolled or not; a
// line in a ruled box too, dragged across from outside the box.
TEST_F(FrameOCR, OnPage2OfAOneFileDocumentAShiftDragSelectsPage2sOwnLines) {
  const TTypedBlock first{300, 400, {"GRANTOR: JOHNSTON, MARGARET ELLEN"}};
  const TTypedBlock stamp{1400, 200, {"DOC 2004 0107"}};
  const TTypedBlock foot{300, 3000, {"PAGE 2 OF 2"}};
  const TTypedBlock boxed{
      300, 1500, {"KANE COUNTY RECORDER", "BOOK 4100 PAGE 2", "FILED 2004"}, 12, true};
  const fs::path file = Root.Path() / "D0004321.001";
  WriteTypedPages(file, {RenderTypedPage({first}), RenderTypedPage({stamp, foot, boxed})});
  Frame->MultiPage = true;
  Frame->PageFiles = {file.string()};
  Frame->CurrentPage = 0;
  Frame->DisplayPage();
  ClickDoOCR();
  ASSERT_TRUE(Frame->ImageHandler->HasOCRText());
  QTest::mouseClick(Frame->ToolBar->Button("PageNext"), Qt::LeftButton);
  ASSERT_EQ(Frame->ImageHandler->CurrentPage(), 1);
  done_ = 0;
  ClickDoOCR();
  ASSERT_TRUE(Frame->ImageHandler->HasOCRText());

  QFont font("DejaVu Serif");
  font.setPixelSize(12 * kPageDpi / 72);
  const QFontMetricsF metrics(font);
  struct TCase {
    const TTypedBlock& Block;
    bool BestFit;   // the whole page shown, in the middle of the view
    QPoint Scroll;  // else at 40 %, scrolled
  };
  const TCase cases[] = {{stamp, false, {300, 0}},  {foot, false, {0, 100000}},
                         {stamp, false, {400, 20}}, {stamp, true, {}},
                         {foot, true, {}},          {boxed, false, {0, 500}},
                         {boxed, true, {}}};
  for (const TCase& c : cases) {
    const std::string line = c.Block.Lines[0].toStdString();
    SCOPED_TRACE(line + (c.BestFit ? " at best fit" : " at 40 %"));
    QPoint origin;
    if (c.BestFit) {
      Frame->SetZoomType(ztBestFit);
      QApplication::processEvents();
      // A page smaller than the view stands in its middle.
      const double scale = Frame->ImageHandler->ScalePercent() / 100;
      const QSize area = Viewport()->size();
      origin =
          QPoint(int((area.width() - 2550 * scale) / 2), int((area.height() - 3300 * scale) / 2));
      ASSERT_GE(origin.x(), 0);
      ASSERT_GE(origin.y(), 0);
    } else {
      Zoom(40, c.Scroll);
    }
    const double middle = c.Block.Top + font.pixelSize() * 0.65;
    const double right = c.Block.Left + metrics.horizontalAdvance(c.Block.Lines[0]);
    auto at = [&](double x, double y) { return At(x, y) + origin; };
    // A boxed line is dragged across from outside its box, over the box's edges.
    const double reach = c.Block.Boxed ? kBoxMargin + 2 * kBoxEdge : 4;
    Drag(at(c.Block.Left - reach, middle), at(right + std::max(reach, 30.0), middle));
    EXPECT_EQ(Frame->ImageHandler->SelectMode, 3);
    QApplication::clipboard()->setText("before");
    QTest::keyClick(Frame->ImageHandler, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), line);
  }
}

TEST_F(FrameOCR, HeldOutsideOnTheLeftTheViewScrollsBackToTheStart) {
  ClickDoOCR();
  Zoom(100, QPoint(200, 0));
  QScrollBar* bar = Frame->ImageHandler->horizontalScrollBar();
  const int step = bar->maximum() / 65 + 1;
  double left = 0, right = 0, middle = 0;
  NameSpan(left, right, middle);
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::ShiftModifier, At(left, middle));
  QTest::mouseMove(Viewport(), QPoint(-20, At(left, middle).y()));
  const int start = bar->value();
  ASSERT_GT(start, 0);
  // The view as each tick of the scroll timer leaves it (connected after the view's own handler).
  QTimer* timer = Frame->ImageHandler->ScrollTimer;
  ASSERT_NE(timer, nullptr) << "held outside the view, a timer scrolls it";
  std::vector<int> ticks;
  QObject::connect(timer, &QTimer::timeout, bar, [&] { ticks.push_back(bar->value()); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 5000));
  ASSERT_FALSE(ticks.empty());
  int previous = start;
  for (const int value : ticks) {
    EXPECT_EQ(value, std::max(previous - step, 0)) << "steps of Range div 65 + 1, from " << start;
    previous = value;
  }
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(-20, 10));
  EXPECT_EQ(Frame->ImageHandler->ScrollTimer, nullptr);
}

TEST_F(FrameOCR, TheMenuFollowsTheFrameSwitchAndTheEngine) {
  auto* menu = Frame->mnuImage->findChild<QMenu*>("mnuOCR");
  struct TCase {
    bool Enabled, ShowOCR, ShowPaste;
    bool MenuOn, DoOCR;
  };
  const TCase cases[] = {
      {true, true, true, true, true},    {true, false, true, true, false},
      {true, true, false, true, true},   {true, false, false, false, false},
      {false, true, true, false, false},
  };
  for (const TCase& c : cases) {
    Frame->ShowOCR = c.ShowOCR;
    Frame->ShowOCRPaste = c.ShowPaste;
    Frame->SetOCREnabled(c.Enabled);
    EXPECT_EQ(menu->menuAction()->isVisible(), c.MenuOn);
    EXPECT_EQ(menu->isEnabled(), c.MenuOn);
    EXPECT_EQ(Frame->Action("actDoOCR")->isEnabled(), c.DoOCR);
  }
  // Without the toolkit the control's OCR stays off and the menu offers no OCR run.
  Frame->ImageHandler->SetOCREnabled(false);
  std::filesystem::remove(sys::MapWindowsPath(kOCRFolder) / "librtk.so");
  Frame->ImageHandler->SetOCREnabled(true);
  EXPECT_FALSE(Frame->ImageHandler->OCREnabled());
  Frame->ShowOCR = Frame->ShowOCRPaste = true;
  Frame->SetOCREnabled(true);
  EXPECT_FALSE(Frame->Action("actDoOCR")->isEnabled());
}

}  // namespace
}  // namespace corvinel::testing
