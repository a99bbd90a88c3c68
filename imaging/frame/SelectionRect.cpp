#include "imaging/frame/SelectionRect.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "platform/image/gui/DocumentImage.h"

namespace corvinel {

namespace {

// A corner is grabbed within 3 pixels each way.
bool Near(int32_t X, int32_t Y, int32_t CornerX, int32_t CornerY) {
  return std::abs(int64_t(X) - CornerX) < 4 && std::abs(int64_t(Y) - CornerY) < 4;
}

// Inverting what lies under the pen; drawn twice it leaves the page as it was. White by
// difference inverts the colour as exclusive-or does, but keeps the alpha of the window's
// surface, which an exclusive-or raster operation zeroes (a broken, see-through edge).
void UseInvertingPen(QPainter& Canvas) {
  Canvas.setCompositionMode(QPainter::CompositionMode_Difference);
  Canvas.setPen(QPen(Qt::white, 0));
}

void DrawOutline(QPainter& Canvas, const TGraphicRect& R) {
  const QPoint corners[] = {{R.X1, R.Y1}, {R.X2, R.Y1}, {R.X2, R.Y2}, {R.X1, R.Y2}};
  Canvas.drawPolygon(corners, 4);
}

// The outline of the square from (X - 2, Y - 2) to (X + 2, Y + 2); a one-pixel pen covers
// width + 1 pixels of a QRect, hence 4.
void DrawHandle(QPainter& Canvas, int32_t X, int32_t Y) {
  Canvas.drawRect(QRect(X - 2, Y - 2, 4, 4));
}

}  // namespace

void TGraphicRect::SelectCorner(int32_t X, int32_t Y) {
  if (Near(X, Y, X1, Y1)) Corner = cnTopLeft;
  else if (Near(X, Y, X2, Y1)) Corner = cnTopRight;
  else if (Near(X, Y, X2, Y2)) Corner = cnBottomRight;
  else if (Near(X, Y, X1, Y2)) Corner = cnBottomLeft;
  else Corner = cnNone;
}

bool TGraphicRect::HitTest(int32_t X, int32_t Y) {
  SelectCorner(X, Y);
  return Corner != cnNone;
}

void TGraphicRect::CenterOn(int32_t X, int32_t Y) {
  // Integer division drops the remainder toward zero, so a drag left and a drag right move the
  // rectangle by the same step.
  const int64_t dx = ((int64_t(X) - X2) + (int64_t(X) - X1)) / 2;
  const int64_t dy = ((int64_t(Y) - Y2) + (int64_t(Y) - Y1)) / 2;
  X1 = int32_t(X1 + dx);
  X2 = int32_t(X2 + dx);
  Y1 = int32_t(Y1 + dy);
  Y2 = int32_t(Y2 + dy);
  outline_ = olInverted;
  Repaint();
}

void TGraphicRect::DragCorner(int32_t X, int32_t Y) {
  switch (Corner) {
    case cnTopLeft: X1 = X, Y1 = Y; break;
    case cnTopRight: X2 = X, Y1 = Y; break;
    case cnBottomRight: X2 = X, Y2 = Y; break;
    case cnBottomLeft: X1 = X, Y2 = Y; break;
    default: return;
  }
  outline_ = olInverted;
  Repaint();
}

void TGraphicRect::Draw() {
  outline_ = olSolid;
  Repaint();
}

void TGraphicRect::ToggleHandles() {
  handles_ = !handles_;
  Repaint();
}

void TGraphicRect::ShowHandles() { ToggleHandles(); }
void TGraphicRect::HideHandles() { ToggleHandles(); }

TBounds TGraphicRect::GetBounds() const {
  return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}

void TGraphicRect::Paint(QPainter& Canvas) const {
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  Canvas.setBrush(Qt::NoBrush);
  if (outline_ == olSolid) {
    Canvas.setPen(QPen(QColor::fromRgb(Color), 0));
    DrawOutline(Canvas, *this);
  } else if (outline_ == olInverted) {
    UseInvertingPen(Canvas);
    DrawOutline(Canvas, *this);
  }
  if (handles_) {
    UseInvertingPen(Canvas);
    DrawHandle(Canvas, X1, Y1);
    DrawHandle(Canvas, X2, Y1);
    DrawHandle(Canvas, X2, Y2);
    DrawHandle(Canvas, X1, Y2);
  }
  Canvas.restore();
}

void TGraphicRect::Repaint() const {
  if (Image) Image->viewport()->update();
}

}  // namespace corvinel
