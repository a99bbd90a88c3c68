// The image frame's mouse modes and select mode: the selection rectangle and copy.
#include "imaging/frame/ImageFrame.h"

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
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/SelectionRect.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Modes

void TfraImage::SetControlMode(uint8_t Mode) {
  // The checks on the tools are worked out from the mode and selectMode_: 1 is magnify, 2 pan, 3
  // rubber, and 0 with selectMode_ set is select.
  controlMode_ = Mode;
  ImageHandler->SetControlMode(static_cast<image::TControlMode>(Mode));
  Check("actMagnify", Mode == 1);
  Check("actModePan", Mode == 2);
  Check("actModeRubber", false);
  Check("actModeSelect", false);
  // Mode 0 without selectMode_ checks no tool, so a caller that wants select mode sets the flag
  // before it calls.
  if (!selectMode_) {
    Check("actModeRubber", Mode == 3);
  } else {
    Check("actModeSelect", Mode == 0);
    ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  }
}

void TfraImage::actModeChangeExecute(QAction* Sender) {
  // Cleared while selectMode_ still holds its old value, since ClearSelection puts the arrow
  // cursor back only in select mode.
  ClearSelection();
  selectMode_ = false;
  if (Sender == Action("actMagnify")) {
    // The check goes back to what controlMode_ says, because this action does not change the mode:
    // from pan it steps the magnifier and pan stays the mode.
    Check("actMagnify", controlMode_ == 1);
    ImageHandlerDblClick();
  } else if (Sender == Action("actModePan")) {
    SetControlMode(2);
  } else if (Sender == Action("actModeRubber")) {
    SetControlMode(3);
  } else if (Sender == Action("actModeSelect")) {
    // This call runs with selectMode_ false and checks no tool; the one after the flag is set
    // checks actModeSelect and sets the arrow cursor.
    SetControlMode(0);
    selectMode_ = true;
    SetControlMode(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Select mode and copy

void TfraImage::ImageHandlerMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (!selectMode_ || Button != Qt::LeftButton) return;
  // A press outside drops the old selection and starts a new one at once, as ClearSelection leaves
  // ssNone for the test below.
  if (selState_ == ssOutside) ClearSelection();
  selDragging_ = true;
  if (selState_ == ssNone) {
    selState_ = ssDrawing;
    selX1_ = selX2_ = X;
    selY1_ = selY2_ = Y;
    DrawRubberRect();
    return;
  }
  if (!selection_) return;
  if (selection_->HitTest(X, Y)) selState_ = ssCorner;  // HitTest selected the corner
  else if (selState_ != ssOutside) selState_ = ssInside;
}

void TfraImage::ImageHandlerMouseMove(int32_t X, int32_t Y) {
  // A false answer means the pointer has left the page while the magnifier follows it; the
  // selection then does not see the move.
  if (MagnifierMouseMove(X, Y)) SelectionMouseMove(X, Y);
}

void TfraImage::SelectionMouseMove(int32_t X, int32_t Y) {
  if (!selectMode_) return;
  // With no drag under way the move only sets selState_ and the cursor, and the next press goes by
  // that state.
  if (!selDragging_) return SelectionHover(X, Y);
  switch (selState_) {
    case ssDrawing:
      DrawRubberRect();  // off at the old corner
      selX2_ = X;
      selY2_ = Y;
      // The two calls leave rubberShown_ as it was, and the paint they ask for comes later, with
      // the new corner.
      DrawRubberRect();
      break;
    case ssInside:
      if (selection_) selection_->CenterOn(X, Y);
      break;
    case ssCorner:
      if (selection_) selection_->DragCorner(X, Y);
      break;
    default: break;
  }
}

void TfraImage::SelectionHover(int32_t X, int32_t Y) {
  if (!selection_) return;
  QWidget* canvas = ImageHandler->viewport();
  // A corner wins over the inside. The bounds are compared strictly: with Left 10 and Right 50, X
  // from 11 to 49 is inside and 10 is outside.
  if (selection_->HitTest(X, Y)) {
    selState_ = ssCorner;
    canvas->setCursor(Qt::SizeAllCursor);
  } else if (selectMode_) {
    const TBounds b = selection_->GetBounds();
    if (X > b.Left && X < b.Right && Y > b.Top && Y < b.Bottom) {
      selState_ = ssInside;
      canvas->setCursor(Qt::DragMoveCursor);
    } else {
      selState_ = ssOutside;
      canvas->setCursor(Qt::ArrowCursor);
    }
  }
  selection_->Draw();
  if (!selection_->HandlesShown()) selection_->ShowHandles();
}

void TfraImage::ImageHandlerMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (!selectMode_ || Button != Qt::LeftButton) return;
  selDragging_ = false;
  if (selState_ != ssDrawing) return;
  // Turns the rubber rectangle off before selection_ takes over the drawing.
  DrawRubberRect();
  selX2_ = X;
  selY2_ = Y;
  selection_ = std::make_unique<TGraphicRect>(ImageHandler);
  selection_->X1 = selX1_;
  selection_->X2 = selX2_;
  selection_->Y1 = selY1_;
  selection_->Y2 = selY2_;
  selection_->Draw();
  selection_->ShowHandles();
  selState_ = ssInside;
}

void TfraImage::DrawRubberRect() {
  // Drawn by inverting: a second drawing takes it away again.
  rubberShown_ = !rubberShown_;
  // Only asks for a paint; PaintSelection draws the rectangle while the flag is set.
  ImageHandler->viewport()->update();
}

void TfraImage::PaintSelection(QPainter& Canvas) const {
  if (rubberShown_ && selState_ == ssDrawing) {
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setCompositionMode(QPainter::CompositionMode_Difference);  // keeps the alpha
    // White in difference mode inverts what lies under the line: a channel of 200 becomes 55, so
    // the outline shows on white paper and on black. Pen width 0 keeps it one pixel wide.
    Canvas.setPen(QPen(Qt::white, 0));
    Canvas.setBrush(Qt::NoBrush);
    const QPoint corners[] = {
        {selX1_, selY1_}, {selX2_, selY1_}, {selX2_, selY2_}, {selX1_, selY2_}};
    Canvas.drawPolygon(corners, 4);
    Canvas.restore();
  }
  if (selection_) selection_->Paint(Canvas);
}

void TfraImage::ClearSelection() {
  if (selectMode_) ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  selection_.reset();
  selState_ = ssNone;
  rubberShown_ = false;
  ImageHandler->viewport()->update();
}

void TfraImage::actCopyExecute() {
  if (!selection_) return;
  const QImage& page = ImageHandler->PageImage();
  if (!page.isNull()) {
    // The rectangle is in the control's client pixels. Mapping its corners through the control
    // adds the scroll position (and the margin of a page centred in a wider control), so the
    // copy is the area the user sees under the rectangle, not the one at the same offset from
    // the page's origin.
    const TBounds b = selection_->GetBounds();
    const QPointF from = ImageHandler->ToPage(QPoint(b.Left, b.Top));
    const QPointF to = ImageHandler->ToPage(QPoint(b.Right, b.Bottom));
    // The corner is rounded down and the size cut to whole pixels: from 10.6 to 50.2 gives left 10
    // and width 39.
    const QRect area(int(std::floor(from.x())), int(std::floor(from.y())),
                     int(std::trunc(to.x() - from.x())), int(std::trunc(to.y() - from.y())));
    // Parts beyond the page are cut off; with nothing left, the clipboard keeps what it held.
    const QRect inside = area.intersected(page.rect());
    if (!inside.isEmpty()) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->clear();
      clipboard->setImage(page.copy(inside));
    }
  }
  ClearSelection();
}

}  // namespace corvinel
