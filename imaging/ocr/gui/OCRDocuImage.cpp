/*
 * Adds OCR to the page control: recognising the page shown, selecting its text with the mouse and
 * copying it. DoOCR fills Page and notes the file and page number, which PageLoaded later compares
 * to drop stale text. SelectMode carries a selection along: a press with Shift sets 1, a move 2,
 * the release 3, and only at 3 can it be copied. Its rectangles stay in page pixels in
 * Page.Selection and are mapped to the viewport at each paint. SelectionText may pass the text
 * through the correction window and then through a name rewrite.
 */
#include "imaging/ocr/gui/OCRDocuImage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

#include "imaging/ocr/gui/CorrectionWindow.h"
#include "imaging/ocr/gui/OCREngine.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

TOCRDocuImage::TOCRDocuImage(QWidget* parent) : image::TDocumentImage(parent) {
  setFocusPolicy(Qt::StrongFocus);
  ui::Connect(this, &image::TDocumentImage::FinishedLoadSave, this, [this] { PageLoaded(); });
}

// Defined here because the header only forward-declares TOCREngine, and deleting one needs the
// full type.
TOCRDocuImage::~TOCRDocuImage() { Engine.reset(); }

void TOCRDocuImage::SetOCREnabled(bool Value) {
  ocrEnabled_ = Value;
  if (!Value) {
    Engine.reset();
    return;
  }
  if (Engine) return;
  if (!TOCREngine::EngineAvailable()) {
    // With no engine available the property reads back false, which is how a host can tell that
    // the switch did not take.
    ocrEnabled_ = false;
    return;
  }
  Engine = std::make_unique<TOCREngine>();
  Engine->ShowProgressWindow = true;
}

bool TOCRDocuImage::DoOCR() {
  struct TFireLast {
    TOCRDocuImage* Self;
    // Runs on every way out, after OCRFileName and OCRPage are set, so the handler sees the final
    // state.
    ~TFireLast() { Self->FireOCRStatusChange(); }
  } fireLast{this};
  ClearSelection();
  if (!Engine) return false;
  const std::string file = FileName().string();
  const int page = CurrentPage();
  // CurrentPage counts from 0 while the engine is given numbers from 1: the first page goes in as
  // 1.
  bool ok = Engine->OCRFile(file, Page, page + 1);
  OCRFileName = ok ? file : std::string();
  OCRPage = ok ? page : 0;
  return ok;
}

bool TOCRDocuImage::RecognizeForm() {
  struct TFireLast {
    TOCRDocuImage* Self;
    ~TFireLast() { Self->FireOCRStatusChange(); }
  } fireLast{this};
  try {
    return Page.RecognizeForm();
  } catch (const Exception& e) {
    ui::Ui().ShowMessage(std::string("Error Recognizing Form: ") + e.what());
    return false;
  }
}

void TOCRDocuImage::FireOCRStatusChange() {
  if (!OnOCRStatusChange) return;
  TOCRStatus status = Page.HasForm() ? osRecognized : HasOCRText() ? osOCRed : osNone;
  OnOCRStatusChange(this, status);
}

void TOCRDocuImage::ClearImage() {
  Clear();
  DropOCRResults();
  viewport()->repaint();
}

void TOCRDocuImage::DropOCRResults() {
  // An empty name means that no successful DoOCR stands behind Page; a second call therefore ends
  // here without another status event.
  if (OCRFileName.empty()) return;
  OCRFileName.clear();
  OCRPage = 0;
  Page.Clear();
  ClearSelection();
  FireOCRStatusChange();
}

void TOCRDocuImage::PageLoaded() {
  // Text read on one page is never offered over another.
  if (!OCRFileName.empty() && (FileName().string() != OCRFileName || CurrentPage() != OCRPage))
    DropOCRResults();
}

// ---------------------------------------------------------------------------------------------
// Selection

QPoint TOCRDocuImage::ToPagePoint(const QPoint& ViewportPoint) const {
  QPointF p = ToPage(ViewportPoint);
  return {static_cast<int>(std::nearbyint(p.x())), static_cast<int>(std::nearbyint(p.y()))};
}

QRect TOCRDocuImage::ToControl(const TRect& R) const {
  return QRect(ToViewport(QPointF(R.Left, R.Top)), ToViewport(QPointF(R.Right, R.Bottom)));
}

// True keeps the event from the control's own handling. Once started, a drag goes on even if Shift
// is let go. A release without a move in between is a click and drops the selection, while a plain
// press leaves a completed one in place.
bool TOCRDocuImage::SelectionMouseEvent(QMouseEvent& Event) {
  const QPoint at = Event.position().toPoint();
  switch (Event.type()) {
    case QEvent::MouseButtonPress:
      setFocus(Qt::MouseFocusReason);
      if ((Event.modifiers() & Qt::ShiftModifier) && HasOCRText()) {
        BeginSelection(ToPagePoint(at));
        return true;
      }
      return false;
    case QEvent::MouseMove: {
      bool handled = SelectMode == 1 || SelectMode == 2;
      if (handled) {
        lastMouse_ = at;
        hasLastMouse_ = true;
        DragSelection(ToPagePoint(at));
      }
      if (HasOCRText()) {
        if (Event.modifiers() & Qt::ShiftModifier) ShowSelectCursor();
        else RestoreCursor();
      }
      return handled;
    }
    case QEvent::MouseButtonRelease:
      RestoreCursor();
      if (SelectMode == 1) {
        ClearSelection();
        return true;
      }
      if (SelectMode == 2) {
        EndSelection(ToPagePoint(at));
        return true;
      }
      return false;
    default: return false;
  }
}

bool TOCRDocuImage::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (SelectionMouseEvent(*static_cast<QMouseEvent*>(event))) return true;
      break;
    default: break;
  }
  return image::TDocumentImage::viewportEvent(event);
}

void TOCRDocuImage::BeginSelection(QPoint P) {
  ClearSelection();
  SelStartPoint = P;
  SetSelectMode(1);
  // ClearSelection has deleted any earlier timer, so only one runs. Its ticks do nothing until the
  // first move sets hasLastMouse_.
  ScrollTimer = new QTimer(this);
  ScrollTimer->setObjectName("ScrollTimer");
  ScrollTimer->setInterval(50);
  ui::Connect(ScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTimer(); });
  ScrollTimer->start();
}

void TOCRDocuImage::DragSelection(QPoint P) {
  SelEndPoint = P;
  SetSelectMode(2);
  Page.Selection->Select(TPoint{SelStartPoint.x(), SelStartPoint.y()}, TPoint{P.x(), P.y()});
  RedrawHighlight();
}

void TOCRDocuImage::EndSelection(QPoint P) {
  delete ScrollTimer;
  ScrollTimer = nullptr;
  hasLastMouse_ = false;
  DragSelection(P);
  SetSelectMode(3);
}

void TOCRDocuImage::ClearSelection() {
  delete ScrollTimer;
  ScrollTimer = nullptr;
  hasLastMouse_ = false;
  SetSelectMode(0);
  RedrawHighlight();
}

void TOCRDocuImage::SetSelectMode(uint8_t Mode) {
  // Repeated moves in mode 2 stop here, so the handler hears only of real changes.
  if (Mode == SelectMode) return;
  if (Mode == 1) ShowSelectCursor();
  else if (Mode != 2 && (SelectMode == 1 || SelectMode == 2)) RestoreCursor();
  SelectMode = Mode;
  if (OnSelectModeChange) OnSelectModeChange(this);
}

void TOCRDocuImage::RedrawHighlight() {
  // Drawn by exclusive or in paintEvent: dropping the rectangles is what erases them.
  HighlightShown = false;
  HighlightRects.clear();
  if (SelectMode >= 2) {
    for (const TRect& r : Page.Selection->Rects) HighlightRects.push_back(ToControl(r));
    HighlightShown = true;
  }
  viewport()->update();
}

void TOCRDocuImage::paintEvent(QPaintEvent* event) {
  image::TDocumentImage::paintEvent(event);
  if (!HighlightShown) return;
  // The rectangles follow the page when it scrolls or zooms.
  HighlightRects.clear();
  for (const TRect& r : Page.Selection->Rects) HighlightRects.push_back(ToControl(r));
  QPainter painter(viewport());
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const QRect& r : HighlightRects) painter.fillRect(r, QColor::fromRgb(kOCRHighlightXor));
}

// Keeps the page scrolling while the mouse rests outside the view and sends no moves. A step is a
// 65th of the bar's maximum plus one: 21 for a maximum of 1300. Only the bars move here; the
// selection grows at the next move or release.
void TOCRDocuImage::ScrollTimerTimer() {
  if (!hasLastMouse_) return;
  auto scroll = [](QScrollBar* bar, int at, int extent) {
    const int step = bar->maximum() / 65 + 1;
    if (at < 0) bar->setValue(std::max(0, bar->value() - step));
    else if (at > extent) bar->setValue(std::min(bar->maximum(), bar->value() + step));
  };
  scroll(horizontalScrollBar(), lastMouse_.x(), viewport()->width());
  scroll(verticalScrollBar(), lastMouse_.y(), viewport()->height());
}

void TOCRDocuImage::ShowSelectCursor() {
  // Qt stacks override cursors, and mouse moves and key repeats call this again and again; the
  // flag pairs one push with one pop.
  if (cursorReplaced_) return;
  QApplication::setOverrideCursor(Qt::IBeamCursor);
  cursorReplaced_ = true;
}

void TOCRDocuImage::RestoreCursor() {
  if (!cursorReplaced_) return;
  QApplication::restoreOverrideCursor();
  cursorReplaced_ = false;
}

// ---------------------------------------------------------------------------------------------
// Keys and copying

void TOCRDocuImage::keyPressEvent(QKeyEvent* event) {
  if (HasOCRText()) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // V copies with or without Shift. These keys are consumed even when no selection is complete,
    // and CopySelection then does nothing.
    if (event->key() == Qt::Key_V) return CopySelection(true, 0);
    if (shift && event->key() == Qt::Key_C) return CopySelection(false, 0);
    if (shift && event->key() == Qt::Key_N) return CopySelection(true, 1);
  }
  image::TDocumentImage::keyPressEvent(event);
  if (event->key() == Qt::Key_Shift && HasOCRText()) ShowSelectCursor();
}

void TOCRDocuImage::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift && HasOCRText()) RestoreCursor();
  image::TDocumentImage::keyReleaseEvent(event);
}

void TOCRDocuImage::CopySelection(bool UpperCase, uint8_t NameMode) {
  if (SelectMode != 3) return;
  std::string text = SelectionText(NameMode);
  if (UpperCase) text = text::AnsiUpperCase(text);
  // The text is also empty after a cancelled correction, and the clipboard is then emptied too.
  if (text.empty()) QApplication::clipboard()->clear();
  else QApplication::clipboard()->setText(ui::ToQString(text));
  if (UpperCase && OnCopy) OnCopy(this);
}

std::string TOCRDocuImage::SelectionText(uint8_t NameMode) {
  if (SelectMode != 3) return {};
  // Has to come before the test below, because it fills MaxScore. In mode 2 with a threshold of
  // 80, a highest score of 80 opens the window and 79 does not.
  std::string text = Page.Selection->GetText();
  const TOCRSettings& settings = OCRSettings;
  if (settings.CorrectionMode == 1 ||
      (settings.CorrectionMode == 2 && Page.Selection->MaxScore >= settings.SuspectThreshold)) {
    TfrmOCRCorrection window;
    if (!window.Execute(Page.Selection.get(), PageImage())) return {};
    // The window was filled with upper-cased text, so after a correction even the copy with
    // Shift+C comes out in capitals.
    text = window.CorrectedText;
  } else {
    text = text::Trim(text);
  }
  if (NameMode == 0) return text;
  // The form's own options decide here; without a form, every NameMode other than 0 gives the same
  // rewrite.
  if (TOCRFormTemplate* form = Page.Form())
    return NameMode == 1 ? form->NameOptions1.Rewrite(text) : form->NameOptions2.Rewrite(text);
  TNameOptions names;
  names.LastFirst = true;
  names.SplitNames = false;
  return names.Rewrite(text);
}

}  // namespace corvinel
