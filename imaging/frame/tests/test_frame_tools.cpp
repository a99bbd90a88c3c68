// The tools that plug into the image frame: the magnifier and deskew.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "imaging/frame/Deskew.h"
#include "imaging/frame/Magnifier.h"
#include "platform/image/gui/DocumentImage.h"
#include "tests/support/ImageFrameFixture.h"

namespace corvinel::testing {
namespace {

// ---- Magnifier

// The mouse as the user moves it over the page: a double click is a click followed by the
// double-click press and its release; a move carries no button.
void DoubleClick(QWidget* Target, QPoint At) {
  QTest::mouseClick(Target, Qt::LeftButton, {}, At);
  QTest::mouseDClick(Target, Qt::LeftButton, {}, At);
  QTest::mouseRelease(Target, Qt::LeftButton, {}, At);
}

void Move(QWidget* Target, QPoint At) {
  QMouseEvent move(QEvent::MouseMove, At, Target->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Target, &move);
}

class Magnifier : public FrameTest {
 protected:
  void Open(int Scale) {
    sys::TIniFile(Frame->IniFile()).WriteString("CORVINEL", "ScalePercent", std::to_string(Scale));
    DoubleClick(View(), QPoint(20, 20));
    ASSERT_EQ(Frame->MagnifyClicks, 1);
  }
  TfrmMagnify& Window() { return *Frame->Magnifier(); }
  QWidget* View() { return Frame->ImageHandler->viewport(); }
};

TEST_F(Magnifier, ShowsThePageAroundThePointerAtItsIniScale) {
  ShowThreePages();
  Frame->ImageHandler->SetScalePercent(100);
  Frame->ImageHandler->SetScrollPosition(QPoint(0, 0));
  Open(200);
  EXPECT_TRUE(Window().isVisible());
  ASSERT_EQ(Window().size(), QSize(373, 150));
  // the block of page 1 covers rows 100-199 left of column 425
  const QPoint at = Frame->ImageHandler->ToPage(QPoint(0, 0)).toPoint();
  Move(View(), QPoint(250 - at.x(), 150 - at.y()));
  ASSERT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().SourceRect(), QRect(250 - 93, 150 - 37, 186, 75));
  EXPECT_EQ(Window().Drawing().pixelColor(186, 75), QColor(Qt::black));
  // the window follows just below the pointer
  const QPoint p = View()->mapToGlobal(QPoint(250 - at.x(), 150 - at.y()));
  EXPECT_EQ(Window().pos(), QPoint(TfraImage::ClampInt(0, p.x() - 373 / 2, 100000),
                                   TfraImage::ClampInt(0, p.y() + 20, 100000)));
  // at the page's left edge the area starts at column 0
  Move(View(), QPoint(2 - at.x(), 400 - at.y()));
  EXPECT_EQ(Window().SourceRect().left(), 0);
  // outside the control it hides, and it comes back with the pointer
  Move(View(), QPoint(-5, 10));
  EXPECT_FALSE(Window().isVisible());
  Move(View(), QPoint(20, 20));
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().SourceRect().left(), 0);
}

TEST_F(Magnifier, ScaleZeroIsAHundredAndSmallPagesAreFilledWhite) {
  Frame->PageFiles = {Root.Path().string() + "/small.tif"};
  image::TTiffFile small(Frame->PageFiles[0]);
  QImage page(100, 50, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(1);  // all black
  small.AppendPage(image::FromQImage(page), {});
  Frame->DisplayPage();
  Open(0);
  Move(View(), QPoint(10, 10));
  EXPECT_EQ(Window().SourceRect(), QRect(0, 0, 373, 150));  // no read before the page
  EXPECT_EQ(Window().Drawing().pixelColor(10, 10), QColor(Qt::black));
  EXPECT_EQ(Window().Drawing().pixelColor(300, 120), QColor(Qt::white));  // past the page
}

TEST_F(Magnifier, DoubleClicksCycleOnHeldOffAndTheScaleIsWrittenBack) {
  ShowThreePages();
  Open(150);
  Move(View(), QPoint(100, 100));
  const QRect following = Window().SourceRect();
  sys::TIniFile ini(Frame->IniFile());
  ini.WriteString("CORVINEL", "ScalePercent", "300");  // changed behind its back
  DoubleClick(View(), QPoint(100, 100));               // held
  EXPECT_EQ(Frame->MagnifyClicks, 2);
  EXPECT_TRUE(Window().isVisible());
  Move(View(), QPoint(300, 300));
  EXPECT_EQ(Window().SourceRect(), following);  // no longer follows
  DoubleClick(View(), QPoint(300, 300));        // off
  EXPECT_EQ(Frame->MagnifyClicks, 0);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(ini.ReadInteger("CORVINEL", "ScalePercent", 0), 150);
  // the control's own double clicks, off the page (between its scroll bars), count as well
  Frame->SetZoomType(ztZoom1);
  QApplication::processEvents();  // the bars are laid out
  const QPoint corner(Frame->ImageHandler->width() - 2, Frame->ImageHandler->height() - 2);
  ASSERT_FALSE(View()->geometry().contains(corner));
  DoubleClick(Frame->ImageHandler, corner);
  EXPECT_EQ(Frame->MagnifyClicks, 1);
}

TEST(ClampInt, KeepsInsideUnlessTheUpperBoundIsNegative) {
  const int cases[][4] = {
      {0, -5, 100, 0}, {0, 150, 100, 100}, {0, 50, 100, 50}, {0, 150, -20, 150}, {0, -3, -20, 0}};
  for (const auto& c : cases) EXPECT_EQ(TfraImage::ClampInt(c[0], c[1], c[2]), c[3]);
}

// ---- Deskew

using FrameTools = FrameTest;

// The slope of the first bar's top edge between columns 300 and 900, in degrees.
double BarSlope(const QImage& page) {
  auto top = [&](int x) {
    for (int y = 0; y < page.height(); ++y)
      if (qGray(page.pixel(x, y)) < 128) return y;
    return -1;
  };
  return std::atan2(double(top(900) - top(300)), 600.0) * 180.0 / M_PI;
}

TEST_F(FrameTools, DeskewStraightensAThreeDegreeSkew) {
  QImage straight(1200, 1000, QImage::Format_Grayscale8);
  straight.fill(Qt::white);
  {
    QPainter paint(&straight);
    for (int line = 0; line < 12; ++line)
      for (int word = 0; word < 8; ++word)
        paint.fillRect(100 + word * 125, 150 + line * 60, 100, 18, Qt::black);
    paint.fillRect(100, 100, 1000, 20, Qt::black);
  }
  QImage skewed(straight.size(), QImage::Format_Grayscale8);
  skewed.fill(Qt::white);
  {
    QPainter paint(&skewed);
    paint.translate(600, 500);
    paint.rotate(3);
    paint.translate(-600, -500);
    paint.drawImage(0, 0, straight);
  }
  const fs::path file = Root / "D0001234.001";
  image::TTiffFile(file).AppendPage(image::FromQImage(image::ToBilevel(skewed)), {});
  Frame->PageFiles = {file.string()};
  Frame->DisplayPage();
  ASSERT_NEAR(BarSlope(Frame->ImageHandler->PageImage()), 3.0, 0.3);
  Frame->Action("actDeskew")->trigger();
  EXPECT_TRUE(Said().empty());
  // written back like the other edits
  const QImage saved = image::ToQImage(image::TTiffFile(file).ReadPage(0));
  EXPECT_LT(std::fabs(BarSlope(saved)), 0.5);
  EXPECT_LT(std::fabs(FindSkew(saved)), 0.5);
  EXPECT_TRUE(image::IsBilevel(saved));
  EXPECT_FALSE(Frame->Action("actSave")->isEnabled());
}

}  // namespace
}  // namespace corvinel::testing
