/*
 * Draws an enlarged part of the page in a small window and steps that window through its states. A
 * double click reaches ImageHandlerDblClick through the window's event filter, and MagnifyClicks
 * goes from 0 (closed) to 1 (following) to 2 (held) and back to 0. While it is 1,
 * MagnifierMouseMove moves the window and calls MagnifyAt, which draws into buffer_; paintEvent
 * only copies that buffer and adds the border. The scale is read from the INI file on opening and
 * written back on closing.
 */
#include "imaging/frame/Magnifier.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "imaging/frame/ImageFrame.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/system/System.h"

namespace corvinel {

namespace {
constexpr const char* kSection = "CORVINEL";
}

TfrmMagnify::TfrmMagnify(TfraImage* Frame)
    : QWidget(Frame, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), frame_(Frame) {
  setObjectName("frmMagnify");
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Keeps the focus where it is when the magnifier appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // 381 x 179 with a caption; a thin border instead leaves this client area.
  resize(373, 150);
  if (Frame) {
    Frame->ImageHandler->installEventFilter(this);
    Frame->ImageHandler->viewport()->installEventFilter(this);
  }
}

TfrmMagnify::~TfrmMagnify() = default;

void TfrmMagnify::StartMagnify() {
  buffer_ = QImage(size(), QImage::Format_RGB32);
  buffer_.fill(Qt::white);
  show();
  raise();
}

void TfrmMagnify::StopMagnify() {
  close();
  buffer_ = QImage();
}

void TfrmMagnify::MagnifyAt(int32_t X, int32_t Y) {
  if (buffer_.size() != size()) {
    buffer_ = QImage(size(), QImage::Format_RGB32);
  }
  buffer_.fill(Qt::white);
  if (Image && Image->HasPage()) {
    if (Scale == 0) Scale = 100;
    // At 200 percent the 373 x 150 window shows 186 x 75 page pixels.
    const int w = width() * 100 / Scale;
    const int h = height() * 100 / Scale;
    // Kept so that resizeEvent can draw the same spot again.
    LastX = X;
    LastY = Y;
    const QImage& page = Image->PageImage();
    const QPointF at = Image->ToPage(QPoint(X, Y));
    int sx = int(std::trunc(at.x())) - w / 2;
    int sy = int(std::trunc(at.y())) - h / 2;
    // An area that runs past the right or lower edge is moved back: with a page 1000 wide, w 186
    // and sx 900, sx becomes 814.
    if (sx + w > page.width()) sx = page.width() - w;
    if (sy + h > page.height()) sy = page.height() - h;
    // A page narrower or shorter than the area starts at its edge; the rest stays white.
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    source_ = QRect(sx, sy, w, h);
    QPainter canvas(&buffer_);
    const QRect inside = source_.intersected(page.rect());
    if (!inside.isEmpty() && w > 0 && h > 0) {
      // Worked out from the cut sizes, not from Scale, so that the area fills the window exactly:
      // 373 / 186 is a little over 2.
      const double fx = double(width()) / w, fy = double(height()) / h;
      const QRectF target((inside.x() - sx) * fx, (inside.y() - sy) * fy, inside.width() * fx,
                          inside.height() * fy);
      canvas.drawImage(target, page, QRectF(inside));
    }
  } else {
    source_ = QRect();
  }
  // Painted at once rather than queued, so the picture keeps up with the pointer.
  repaint();
}

void TfrmMagnify::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (!buffer_.isNull()) canvas.drawImage(0, 0, buffer_);
  canvas.setPen(palette().color(QPalette::Dark));
  // One less each way, because drawRect puts its right and lower lines one pixel beyond the
  // rectangle's size.
  canvas.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmMagnify::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // A hidden window can wait: MagnifyAt makes a buffer of the new size itself.
  if (!isVisible()) return;
  buffer_ = QImage(size(), QImage::Format_RGB32);
  MagnifyAt(LastX, LastY);
}

bool TfrmMagnify::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::MouseButtonDblClick || !frame_)
    return QWidget::eventFilter(Watched, Event);
  // The page leaves its double clicks to the control, which sees them again: a double click
  // on the control counts only off the page (between its scroll bars).
  const QWidget* view = frame_->ImageHandler->viewport();
  const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
  if (Watched == view || !view->geometry().contains(at)) frame_->ImageHandlerDblClick();
  return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// The frame's side

void TfraImage::ImageHandlerDblClick() {
  if (!ImageHandler->isVisible() || !ImageHandler->isEnabled()) return;
  MagnifyClicks = (MagnifyClicks + 1) % 3;
  if (MagnifyClicks == 0) {
    SaveScalePercent();
    magnifier_->StopMagnify();
    // MagnifierMouseMove may have grabbed the mouse; left grabbed, the viewport would go on taking
    // the input meant for other widgets.
    if (QWidget::mouseGrabber() == ImageHandler->viewport())
      ImageHandler->viewport()->releaseMouse();
  } else if (MagnifyClicks == 1) {
    LoadScalePercent();
    magnifier_->Scale = ScalePercent;
    magnifier_->Image = ImageHandler;
    magnifier_->StartMagnify();
    magnifier_->raise();
    const QPoint at = ImageHandler->viewport()->mapFromGlobal(QCursor::pos());
    magnifier_->MagnifyAt(at.x(), at.y());
  }
  // 2: held where it is, no longer following, until the next double click closes it
}

bool TfraImage::MagnifierMouseMove(int32_t X, int32_t Y) {
  // True lets the selection handle the move as well; only a pointer that has left the page while
  // the window follows gives false.
  if (MagnifyClicks != 1 || !ImageHandler->isVisible() || !ImageHandler->isEnabled()) return true;
  QWidget* view = ImageHandler->viewport();
  const QPoint p = view->mapToGlobal(QPoint(X, Y));
  view->setFocus();
  if (X < 0 || X > view->width() || Y < 0 || Y > view->height()) {
    // Hidden, not stopped: MagnifyClicks stays 1, so the next move over the page shows the window
    // again.
    magnifier_->hide();
    if (QWidget::mouseGrabber() == view) view->releaseMouse();
    return false;
  }
  // Held so that leaving the page is seen and the window hides.
  if (QWidget::mouseGrabber() != view) view->grabMouse();
  magnifier_->MagnifyAt(X, Y);
  const QScreen* screen = view->screen() ? view->screen() : QApplication::primaryScreen();
  const QSize desk = screen ? screen->geometry().size() : QSize(1024, 768);
  // On a desk 1920 wide the left edge of a 373 wide window goes no further than 1547.
  magnifier_->move(ClampInt(0, p.x() - magnifier_->width() / 2, desk.width() - magnifier_->width()),
                   ClampInt(0, p.y() + 20, desk.height() - magnifier_->height()));
  if (magnifier_->isHidden()) {
    magnifier_->show();
    magnifier_->raise();
  }
  return true;
}

int32_t TfraImage::ClampInt(int32_t Min, int32_t Value, int32_t Max) {
  if (Value < Min) return Min;
  // A negative Max means the window is larger than the desk and sets no limit: ClampInt(0, 50,
  // -10) gives 50.
  if (Value > Max && Max >= 0) return Max;
  return Value;
}

void TfraImage::LoadScalePercent() {
  try {
    ScalePercent = sys::TIniFile(IniFile()).ReadInteger(kSection, "ScalePercent", 100);
  } catch (const std::exception&) {
    // the scale stays as it was
  }
}

void TfraImage::SaveScalePercent() {
  try {
    sys::TIniFile(IniFile()).WriteInteger(kSection, "ScalePercent", ScalePercent);
  } catch (const std::exception&) {
    // not written: the next start reads the old value
  }
}

}  // namespace corvinel
