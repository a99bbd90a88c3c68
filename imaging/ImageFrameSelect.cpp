// The image frame's mouse modes and select mode: the selection rectangle and copy.
#include "imaging/ImageFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/AboutBox.h"
#include "imaging/ImageFrameParts.h"
#include "imaging/SelectionRect.h"
#include "imaging/Thumbnails.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel::imaging {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace frame;

// ---------------------------------------------------------------------------------------------
// Modes

void TfraImage::SetControlMode(uint8_t Mode) {
  // The mode is kept here as well as in ImageHandler, because actModeChangeExecute compares it to
  // set the magnifier's mark.
  controlMode_ = Mode;
  ImageHandler->SetControlMode(static_cast<image::TControlMode>(Mode));
  Check("actMagnify", Mode == 1);
  Check("actModePan", Mode == 2);
  // Both marks are cleared first and one branch may then set its own. Mode 0 outside select mode
  // therefore leaves all four actions unmarked.
  Check("actModeRubber", false);
  Check("actModeSelect", false);
  if (!SelectMode) {
    Check("actModeRubber", Mode == 3);
  } else {
    Check("actModeSelect", Mode == 0);
    ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  }
}

// ClearSelection has to come before SelectMode is reset: it restores the arrow cursor only while
// the flag is still true.
void TfraImage::actModeChangeExecute(QAction* Sender) {
  ClearSelection();
  SelectMode = false;
  if (Sender == Action("actMagnify")) {
    Check("actMagnify", controlMode_ == 1);  // the magnifier has no window yet
  } else if (Sender == Action("actModePan")) {
    SetControlMode(2);
  } else if (Sender == Action("actModeRubber")) {
    SetControlMode(3);
  } else if (Sender == Action("actModeSelect")) {
    SetControlMode(0);
    SelectMode = true;
    // The first call ran with SelectMode false and marked nothing; with the flag set, this one
    // marks actModeSelect and sets the arrow cursor.
    SetControlMode(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Select mode and copy

void TfraImage::ImageHandlerMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (!SelectMode || Button != Qt::LeftButton) return;
  // SelState was left by the last hover. Clearing turns ssOutside into ssNone, so the same press
  // that drops the old rectangle begins a new one below.
  if (SelState == ssOutside) ClearSelection();
  SelDragging = true;
  if (SelState == ssNone) {
    SelState = ssDrawing;
    // Both corners start at the press point, so the outline has no size until the mouse moves.
    SelX1 = SelX2 = X;
    SelY1 = SelY2 = Y;
    DrawRubberRect();
    return;
  }
  if (!Selection) return;
  if (Selection->HitTest(X, Y))
    SelState = ssCorner;  // HitTest selected the corner
  else if (SelState != ssOutside)
    SelState = ssInside;
}

void TfraImage::ImageHandlerMouseMove(int32_t X, int32_t Y) { SelectionMouseMove(X, Y); }

void TfraImage::SelectionMouseMove(int32_t X, int32_t Y) {
  if (!SelectMode) return;
  // Without a drag the move only updates SelState and the cursor; during one, SelState stays fixed
  // and decides what the move does.
  if (!SelDragging) return SelectionHover(X, Y);
  switch (SelState) {
    case ssDrawing:
      DrawRubberRect();  // off at the old corner
      SelX2 = X;
      SelY2 = Y;
      // Two toggles per move leave rubberShown_ true, as the press set it. update() only schedules
      // a repaint, so the next paint sees the new corner alone.
      DrawRubberRect();
      break;
    case ssInside:
      if (Selection) Selection->CenterOn(X, Y);
      break;
    case ssCorner:
      if (Selection) Selection->DragCorner(X, Y);
      break;
    default:
      break;
  }
}

void TfraImage::SelectionHover(int32_t X, int32_t Y) {
  if (!Selection) return;
  QWidget* canvas = ImageHandler->viewport();
  if (Selection->HitTest(X, Y)) {
    SelState = ssCorner;
    canvas->setCursor(Qt::SizeAllCursor);
  } else if (SelectMode) {
    const TBounds b = Selection->GetBounds();
    // The comparison is strict: with Left 10 and Right 50, X 11 to 49 is inside, while 10 and 50
    // count as outside unless HitTest took them for a corner.
    if (X > b.Left && X < b.Right && Y > b.Top && Y < b.Bottom) {
      SelState = ssInside;
      canvas->setCursor(Qt::DragMoveCursor);
    } else {
      SelState = ssOutside;
      canvas->setCursor(Qt::ArrowCursor);
    }
  }
  Selection->Draw();
  if (!Selection->HandlesShown()) Selection->ShowHandles();
}

void TfraImage::ImageHandlerMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (!SelectMode || Button != Qt::LeftButton) return;
  SelDragging = false;
  // A moved or resized rectangle is already in place; only a drawn one still has to become a
  // Selection.
  if (SelState != ssDrawing) return;
  DrawRubberRect();
  SelX2 = X;
  SelY2 = Y;
  Selection = std::make_unique<TGraphicRect>(ImageHandler);
  // The corners are passed in drag order: a drag from (80, 60) to (20, 10) gives X1 80 and X2 20.
  Selection->X1 = SelX1;
  Selection->X2 = SelX2;
  Selection->Y1 = SelY1;
  Selection->Y2 = SelY2;
  Selection->Draw();
  Selection->ShowHandles();
  // The pointer rests on the new rectangle, so a press before any hover moves it instead of
  // drawing another.
  SelState = ssInside;
}

void TfraImage::DrawRubberRect() {
  // Drawn by inverting: a second drawing takes it away again.
  rubberShown_ = !rubberShown_;
  ImageHandler->viewport()->update();
}

void TfraImage::PaintSelection(QPainter& Canvas) const {
  if (rubberShown_ && SelState == ssDrawing) {
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // XOR with white inverts each colour channel, which keeps the outline visible on light and
    // dark parts of the page alike.
    Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Canvas.setPen(QPen(Qt::white, 0));
    Canvas.setBrush(Qt::NoBrush);
    const QPoint corners[] = {{SelX1, SelY1}, {SelX2, SelY1}, {SelX2, SelY2}, {SelX1, SelY2}};
    Canvas.drawPolygon(corners, 4);
    // The selection below must be painted with the caller's own pen and composition mode, not with
    // XOR.
    Canvas.restore();
  }
  if (Selection) Selection->Paint(Canvas);
}

// SelectMode is left alone, so after a clear the next left press can draw again.
void TfraImage::ClearSelection() {
  if (SelectMode) ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  Selection.reset();
  SelState = ssNone;
  rubberShown_ = false;
  ImageHandler->viewport()->update();
}

void TfraImage::actCopyExecute() {
  if (!Selection) return;
  const QImage& page = ImageHandler->Page();
  if (!page.isNull()) {
    // The rectangle is in the control's client pixels. Mapping its corners through the control
    // adds the scroll position (and the margin of a page centred in a wider control), so the
    // copy is the area the user sees under the rectangle, not the one at the same offset from
    // the page's origin.
    const TBounds b = Selection->GetBounds();
    const QPointF from = ImageHandler->ToPage(QPoint(b.Left, b.Top));
    const QPointF to = ImageHandler->ToPage(QPoint(b.Right, b.Bottom));
    // The origin is rounded down and the size cut to whole pixels: from x 10.6 to 20.2 gives left
    // 10 and width 9, so columns 10 to 18.
    const QRect area(int(std::floor(from.x())), int(std::floor(from.y())),
                     int(std::trunc(to.x() - from.x())), int(std::trunc(to.y() - from.y())));
    const QRect inside = area.intersected(page.rect());
    // A rectangle without area, or one wholly beside the page, leaves the clipboard's old content
    // in place.
    if (!inside.isEmpty()) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->clear();
      clipboard->setImage(page.copy(inside));
    }
  }
  ClearSelection();
}

}  // namespace corvinel::imaging
