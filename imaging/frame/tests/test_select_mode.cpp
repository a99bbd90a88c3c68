// The selection rectangle and the image frame's select mode: drawing, moving and resizing the
// rectangle with the mouse, and copying the page area under it to the clipboard at a scale
// and a scroll position.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include <filesystem>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/SelectionRect.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "tests/support/ImageFrameFixture.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The rectangle on its own

TEST(GraphicRect, CornersAreGrabbedWithinThreePixels) {
  TGraphicRect r(nullptr);
  r.X1 = 100, r.Y1 = 50, r.X2 = 200, r.Y2 = 150;
  const struct {
    int x, y;
    uint8_t corner;
  } cases[] = {
      {103, 53, 1}, {104, 53, 0},  {103, 54, 0},  {97, 47, 1},   {96, 50, 0},
      {200, 50, 2}, {197, 153, 3}, {100, 150, 4}, {150, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    r.Corner = 9;
    r.SelectCorner(c.x, c.y);
    EXPECT_EQ(r.Corner, c.corner);
    EXPECT_EQ(r.HitTest(c.x, c.y), c.corner != 0);
    EXPECT_EQ(r.Corner, c.corner);  // the hit test selects the corner too
  }
  // Corners that lie together are found in their order: 1 before 2, 3 and 4.
  TGraphicRect dot(nullptr);
  dot.X1 = dot.X2 = 10, dot.Y1 = dot.Y2 = 10;
  dot.SelectCorner(11, 9);
  EXPECT_EQ(dot.Corner, 1);
}

TEST(GraphicRect, BoundsWhicheverWayItWasDrawn) {
  TGraphicRect forward(nullptr), backward(nullptr);
  forward.X1 = 10, forward.Y1 = 20, forward.X2 = 110, forward.Y2 = 70;
  backward.X1 = 110, backward.Y1 = 70, backward.X2 = 10, backward.Y2 = 20;
  EXPECT_EQ(forward.GetBounds(), (TBounds{10, 20, 110, 70}));
  EXPECT_EQ(backward.GetBounds(), forward.GetBounds());
}

TEST(GraphicRect, CenterOnAndDragCorner) {
  // The shift of CenterOn drops the halves toward zero, both ways (the corners add up odd).
  const struct {
    int x, y;
    TBounds moved;
  } centre[] = {
      {60, 45, {10, 20, 111, 71}},    // dx = -1/2 = 0, dy = -1/2 = 0: stays
      {62, 44, {11, 19, 112, 70}},    // dx = 3/2 = 1, dy = -3/2 = -1
      {-40, -5, {-90, -30, 11, 21}},  // dx = -201/2 = -100, dy = -101/2 = -50
  };
  for (const auto& c : centre) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    TGraphicRect r(nullptr);
    r.X1 = 10, r.Y1 = 20, r.X2 = 111, r.Y2 = 71;
    r.CenterOn(c.x, c.y);
    EXPECT_EQ(r.GetBounds(), c.moved);
    EXPECT_EQ(r.X2 - r.X1, 101);  // moved, not resized
  }
  const struct {
    uint8_t corner;
    int x1, y1, x2, y2;
  } drag[] = {
      {0, 10, 20, 110, 70}, {1, 5, 6, 110, 70}, {2, 10, 6, 5, 70},
      {3, 10, 20, 5, 6},    {4, 5, 20, 110, 6},
  };
  for (const auto& d : drag) {
    SCOPED_TRACE(int(d.corner));
    TGraphicRect r(nullptr);
    r.X1 = 10, r.Y1 = 20, r.X2 = 110, r.Y2 = 70;
    r.Corner = d.corner;
    r.DragCorner(5, 6);
    EXPECT_EQ(std::tie(r.X1, r.Y1, r.X2, r.Y2), std::tie(d.x1, d.y1, d.x2, d.y2));
  }
}

TEST(GraphicRect, HandlesShownThenHiddenLeaveTheCanvasAsItWas) {
  image::TDocumentImage control;
  control.resize(300, 200);
  control.show();
  QImage page(300, 200, QImage::Format_RGB32);
  page.fill(qRgb(40, 160, 220));
  control.SetImage(page);
  control.SetScalePercent(100);
  TGraphicRect r(&control);
  r.X1 = 50, r.Y1 = 40, r.X2 = 150, r.Y2 = 120;
  control.SetOverlay([&](QPainter& canvas) { r.Paint(canvas); });

  const QImage before = control.viewport()->grab().toImage();
  r.ShowHandles();
  const QImage shown = control.viewport()->grab().toImage();
  // The handle's outline inverts what lies under it; its middle is left alone.
  EXPECT_EQ(shown.pixel(52, 42), qRgb(255 - 40, 255 - 160, 255 - 220));
  EXPECT_EQ(shown.pixel(50, 40), before.pixel(50, 40));
  EXPECT_EQ(shown.pixel(90, 80), before.pixel(90, 80));
  r.HideHandles();
  EXPECT_EQ(control.viewport()->grab().toImage(), before);

  r.Draw();  // the solid outline in its colour, black
  const QImage outlined = control.viewport()->grab().toImage();
  EXPECT_EQ(outlined.pixel(100, 40), qRgb(0, 0, 0));
  EXPECT_EQ(outlined.pixel(150, 80), qRgb(0, 0, 0));
  EXPECT_EQ(outlined.pixel(100, 80), before.pixel(100, 80));
  control.SetOverlay({});
}

// A moved rectangle is outlined by inverting: every pixel of its edge, corners included, is
// inverted once (a corner inverted by both of its sides would be a gap in the edge).
TEST(GraphicRect, InvertedOutlineIsWholeAtItsCorners) {
  image::TDocumentImage control;
  control.resize(300, 200);
  control.show();
  QImage page(300, 200, QImage::Format_RGB32);
  page.fill(qRgb(40, 160, 220));
  control.SetImage(page);
  control.SetScalePercent(100);
  TGraphicRect r(&control);
  r.X1 = 50, r.Y1 = 40, r.X2 = 150, r.Y2 = 120;
  control.SetOverlay([&](QPainter& canvas) { r.Paint(canvas); });
  r.CenterOn(100, 80);  // no shift, but now drawn inverted
  const QImage shown = control.viewport()->grab().toImage();
  const QRgb inverted = qRgb(255 - 40, 255 - 160, 255 - 220);
  for (const QPoint at : {QPoint(50, 40), QPoint(150, 40), QPoint(150, 120), QPoint(50, 120),
                          QPoint(100, 40), QPoint(150, 80)}) {
    SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
    EXPECT_EQ(shown.pixel(at), inverted);
  }
  control.SetOverlay({});
}

// ---------------------------------------------------------------------------------------------
// Select mode in the frame

// A bilevel page whose pixels follow no pattern a misplaced copy could match.
QImage NoisePage(int width, int height) {
  QImage page(width, height, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      page.setPixel(x, y, (seed >> 16) & 1);
    }
  return page;
}

bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Whether `copy` holds exactly the pixels of `area` of `page`.
::testing::AssertionResult SameArea(const QImage& copy, const QImage& page, const QRect& area) {
  if (copy.size() != area.size())
    return ::testing::AssertionFailure() << "size " << copy.width() << "x" << copy.height()
                                         << ", wanted " << area.width() << "x" << area.height();
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (Ink(copy, x, y) != Ink(page, area.x() + x, area.y() + y))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// The image frame of ImageFrameTest with only Save allowed and no settings, showing a page of
// noise at 100%.
class SelectMode : public testing::ImageFrameTest {
 protected:
  static constexpr int kWidth = 1600, kHeight = 2000;

  void SetUp() override {
    ImageFrameTest::SetUp();
    frame_->CanPrintImage = frame_->CanEmailImage = frame_->CanShowThumbs = false;
    client_.Settings.Clear();
    page_ = NoisePage(kWidth, kHeight);
    const fs::path file = root_ / "page.001";
    image::TTiffFile(file).AppendPage(image::FromQImage(page_), {});
    frame_->PageFiles = {file.string()};
    frame_->DisplayPage();
    ASSERT_TRUE(frame_->HasImage());
    frame_->SetZoomType(ztZoom1);
    QGuiApplication::clipboard()->clear();
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = frame_->ImageHandler->viewport();
    // A press holds its button; a move carries none (the frame remembers the press).
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button,
                      press ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, (from + to) / 2);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }
  void ShowAt(double scale, QPoint scroll) {
    frame_->ImageHandler->SetScalePercent(scale);
    frame_->ImageHandler->SetScrollPosition(scroll);
    ASSERT_EQ(frame_->ImageHandler->ScrollPosition(), scroll) << "the page must scroll that far";
  }
  QImage Clipboard() { return QGuiApplication::clipboard()->image(); }

  QImage page_;
};

TEST_F(SelectMode, CopyIsThePageAreaUnderTheRectangleAtTheScaleAndScrollPosition) {
  // Each case names a page area and shows the page so that it lies under the given client
  // rectangle: client = page x scale - scroll.
  const struct {
    double scale;
    QPoint scroll;
    QPoint from, to;  // client pixels, in the order dragged
    QRect area;       // page pixels
  } cases[] = {
      {100, {250, 420}, {50, 80}, {300, 200}, {300, 500, 250, 120}},
      {100, {250, 420}, {300, 200}, {50, 80}, {300, 500, 250, 120}},  // dragged backwards
      {100, {0, 0}, {10, 10}, {40, 30}, {10, 10, 30, 20}},
      {50, {40, 100}, {60, 100}, {210, 180}, {200, 400, 300, 160}},
      {200, {900, 1300}, {200, 180}, {100, 100}, {500, 700, 50, 40}},
      {150, {400, 850}, {50, 50}, {350, 200}, {300, 600, 200, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + "% scrolled to " + std::to_string(c.scroll.x()) + "," +
                 std::to_string(c.scroll.y()));
    frame_->Action("actModeSelect")->trigger();
    ASSERT_TRUE(frame_->SelectMode());
    ShowAt(c.scale, c.scroll);
    Drag(c.from, c.to);
    ASSERT_TRUE(frame_->Selection());
    EXPECT_EQ(frame_->SelState(), TfraImage::ssInside);
    ASSERT_TRUE(frame_->Action("actCopy")->isEnabled());
    frame_->Action("actCopy")->trigger();
    EXPECT_TRUE(SameArea(Clipboard(), page_, c.area));
    EXPECT_FALSE(frame_->Selection());  // copying ends the selection
    EXPECT_EQ(frame_->SelState(), TfraImage::ssNone);
    QGuiApplication::clipboard()->clear();
  }
}

TEST_F(SelectMode, CopyWithoutASelectionOrOutsideThePagePutsNothing) {
  // Copy has nothing to do before a rectangle is drawn, in any mode.
  QGuiApplication::clipboard()->setText("kept");
  frame_->Action("actCopy")->trigger();
  frame_->Action("actModeSelect")->trigger();
  frame_->Action("actCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_TRUE(Clipboard().isNull());

  // A rectangle over the grey around a small, centred page holds no page pixel.
  ShowAt(10, {0, 0});  // 160 x 200, centred in the control
  Drag({2, 2}, {20, 20});
  ASSERT_TRUE(frame_->Selection());
  frame_->Action("actCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_FALSE(frame_->Selection());

  // A click without a drag gives a rectangle without area: nothing either.
  ShowAt(100, {0, 0});
  Drag({30, 30}, {30, 30});
  ASSERT_TRUE(frame_->Selection());
  frame_->Action("actCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

  // Reaching past the page's end (the pointer may leave the control while the button is
  // held): the page's part of it.
  ShowAt(100, {kWidth - 700, 0});
  Drag({650, 10}, {750, 30});
  frame_->Action("actCopy")->trigger();
  EXPECT_TRUE(SameArea(Clipboard(), page_, QRect(kWidth - 50, 10, 50, 20)));
}

TEST_F(SelectMode, TheRectangleIsMovedAndResizedWithTheMouse) {
  frame_->Action("actModeSelect")->trigger();
  ShowAt(100, {100, 200});
  Drag({100, 100}, {200, 150});
  ASSERT_TRUE(frame_->Selection());
  auto bounds = [&] { return frame_->Selection()->GetBounds(); };
  ASSERT_EQ(bounds(), (TBounds{100, 100, 200, 150}));
  EXPECT_TRUE(frame_->Selection()->HandlesShown());

  // Hovering tells where the pointer is.
  const struct {
    QPoint at;
    uint8_t state;
  } hover[] = {{{202, 152}, TfraImage::ssCorner},
               {{150, 120}, TfraImage::ssInside},
               {{100, 120}, TfraImage::ssOutside},
               {{300, 300}, TfraImage::ssOutside}};
  for (const auto& h : hover) {
    Mouse(QEvent::MouseMove, h.at);
    EXPECT_EQ(frame_->SelState(), h.state) << h.at.x() << "," << h.at.y();
  }
  EXPECT_TRUE(frame_->Selection()->HandlesShown());  // hovering does not blink them away

  // Grabbing the bottom-right corner resizes.
  Mouse(QEvent::MouseMove, {201, 149});
  Drag({201, 149}, {260, 190});
  EXPECT_EQ(bounds(), (TBounds{100, 100, 260, 190}));
  // Dragging inside moves the rectangle's centre onto the pointer.
  Mouse(QEvent::MouseMove, {180, 145});
  ASSERT_EQ(frame_->SelState(), TfraImage::ssInside);
  Drag({180, 145}, {300, 300});
  EXPECT_EQ(bounds(), (TBounds{220, 255, 380, 345}));
  // Copy takes the area where the rectangle is now.
  frame_->Action("actCopy")->trigger();
  EXPECT_TRUE(SameArea(Clipboard(), page_, QRect(320, 455, 160, 90)));

  // A press outside drops the rectangle and starts the next one there.
  Drag({10, 10}, {60, 40});
  Mouse(QEvent::MouseMove, {400, 400});
  ASSERT_EQ(frame_->SelState(), TfraImage::ssOutside);
  Mouse(QEvent::MouseButtonPress, {400, 400});
  EXPECT_FALSE(frame_->Selection());
  EXPECT_EQ(frame_->SelState(), TfraImage::ssDrawing);
  Mouse(QEvent::MouseMove, {420, 430});
  Mouse(QEvent::MouseButtonRelease, {420, 430});
  ASSERT_TRUE(frame_->Selection());
  EXPECT_EQ(bounds(), (TBounds{400, 400, 420, 430}));

  // Other buttons draw nothing.
  frame_->ClearSelection();
  Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::MiddleButton);
  Mouse(QEvent::MouseButtonRelease, {90, 90}, Qt::MiddleButton);
  EXPECT_FALSE(frame_->Selection());
  EXPECT_EQ(frame_->SelState(), TfraImage::ssNone);
}

TEST_F(SelectMode, TheRubberRectangleIsShownWhileDrawn) {
  frame_->Action("actModeSelect")->trigger();
  QWidget* viewport = frame_->ImageHandler->viewport();
  const QImage before = viewport->grab().toImage();
  Mouse(QEvent::MouseButtonPress, {100, 100});
  Mouse(QEvent::MouseMove, {200, 160});
  const QImage drawing = viewport->grab().toImage();
  // Its edges invert the page; inside it the page is untouched.
  EXPECT_NE(Ink(drawing, 150, 100), Ink(before, 150, 100));
  EXPECT_NE(Ink(drawing, 200, 130), Ink(before, 200, 130));
  EXPECT_EQ(drawing.pixel(150, 130), before.pixel(150, 130));
  Mouse(QEvent::MouseButtonRelease, {200, 160});
  const QImage done = viewport->grab().toImage();
  EXPECT_EQ(done.pixel(150, 100), qRgb(0, 0, 0));  // now the selection's black outline
  frame_->Action("actModePan")->trigger();
  EXPECT_EQ(viewport->grab().toImage(), before);
}

TEST_F(SelectMode, LeavingSelectModeOrThePageClearsTheRectangle) {
  for (const char* other : {"actModePan", "actModeRubber", "actModeSelect"}) {
    SCOPED_TRACE(other);
    frame_->Action("actModeSelect")->trigger();
    Drag({100, 100}, {200, 150});
    ASSERT_TRUE(frame_->Selection());
    frame_->Action(other)->trigger();
    EXPECT_FALSE(frame_->Selection());
    EXPECT_EQ(frame_->SelState(), TfraImage::ssNone);
    // And copy then has nothing to put.
    frame_->Action("actCopy")->trigger();
    EXPECT_TRUE(Clipboard().isNull());
  }
  // Outside select mode the mouse draws no rectangle.
  frame_->Action("actModePan")->trigger();
  Drag({100, 100}, {200, 150});
  EXPECT_FALSE(frame_->Selection());

  // Losing the page ends select mode with its rectangle; the next page is panned.
  frame_->Action("actModeSelect")->trigger();
  Drag({100, 100}, {200, 150});
  ASSERT_TRUE(frame_->Selection());
  frame_->PageFiles.emplace_back(" ");
  frame_->Action("actPageNext")->trigger();
  ASSERT_FALSE(frame_->HasImage());
  EXPECT_FALSE(frame_->Selection());
  EXPECT_FALSE(frame_->SelectMode());
  EXPECT_FALSE(frame_->Action("actModeSelect")->isChecked());
  frame_->Action("actPageBack")->trigger();
  ASSERT_TRUE(frame_->HasImage());
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::Pan);
  Drag({100, 100}, {200, 150});
  EXPECT_FALSE(frame_->Selection());
}

}  // namespace
}  // namespace corvinel
