/*
 * Lets the user drag boxes over one page of an image file and burns them into its pixels on
 * saving. The caller sets the file, page and backup fields before showing the window and reads
 * Saved afterwards. Showing it loads the page into the control and a working copy into page_.
 * Mouse events on the viewport pass through eventFilter, which turns them into page pixels; a
 * finished drag is kept in Boxes and marked on page_. Saving applies the kept boxes again, filled,
 * and hands page_ to SaveRedaction. Changed decides whether closing asks first.
 */
#include "imaging/redaction/RedactionWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/image/gui/QtBitmap.h"
#include "platform/ui/Connect.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {
constexpr const char* kCloseQuestion =
    "If you close this window without saving, all changes will be lost. Do you wish to continue "
    "without saving?";
}

TfrmRedac::TfrmRedac(QWidget* Parent)
    : QDialog(Parent),
      image(new TOCRCorrectDocuImage),
      panTop(new QWidget),
      lblPos(new QLabel("(0,0)")),
      butSave(new QPushButton("Save")),
      butClear(new QPushButton("Clear")),
      butClose(new QPushButton("Close")),
      StatusBar1(new QStatusBar) {
  setObjectName("frmRedac");
  setWindowTitle("Redaction");
  image->setObjectName("image");
  panTop->setObjectName("panTop");
  lblPos->setObjectName("lblPos");
  butSave->setObjectName("butSave");
  butClear->setObjectName("butClear");
  butClose->setObjectName("butClose");
  StatusBar1->setObjectName("StatusBar1");

  image->setFocusPolicy(Qt::StrongFocus);
  QPalette white = image->viewport()->palette();
  white.setColor(QPalette::Base, Qt::white);
  image->viewport()->setPalette(white);
  // The control's mouse events arrive at its viewport, so the filter has to sit there and not on
  // the control.
  image->viewport()->installEventFilter(this);
  // In a QDialog, Enter presses an auto-default button; switching that off keeps a stray Enter
  // from saving or clearing.
  for (QPushButton* b : {butSave, butClear, butClose}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout(panTop);
  top->setContentsMargins(6, 4, 6, 4);
  lblPos->setMinimumWidth(110);
  top->addWidget(lblPos);
  top->addStretch();
  top->addWidget(butSave);
  top->addWidget(butClear);
  top->addWidget(butClose);
  // Two panels of 50 pixels.
  for (int i = 0; i < 2; ++i) {
    auto* panel = new QLabel;
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setFixedWidth(50);
    StatusBar1->addWidget(panel);
  }
  StatusBar1->setSizeGripEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panTop);
  layout->addWidget(image, 1);
  layout->addWidget(StatusBar1);

  ui::Connect(butSave, &QPushButton::clicked, this, [this] { butSaveClick(); });
  ui::Connect(butClear, &QPushButton::clicked, this, [this] { butClearClick(); });
  // Close takes the same way as Escape and the title bar's button, which QDialog also leads to
  // reject(), so all of them ask about unsaved boxes.
  ui::Connect(butClose, &QPushButton::clicked, this, [this] { reject(); });

  // Centred on the screen, within it.
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
  // The size must be set before the move, which uses it: on the 1024 x 768 fallback the window is
  // 900 x 700 and lands at (62, 34).
  resize(std::min(900, screen.width()), std::min(700, screen.height()));
  move(screen.center() - rect().center());
}

// The viewport is a child that QWidget's destructor deletes later, when this class's members are
// already gone, so the filter must come off here.
TfrmRedac::~TfrmRedac() { image->viewport()->removeEventFilter(this); }

void TfrmRedac::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as on restoring a minimised window;
  // loading again then would wipe the marks while Boxes still held them.
  if (!event->spontaneous()) ui::Guard([this] { FormShow(); });
}

void TfrmRedac::FormShow() {
  LoadPage();
  image->SetControlMode(image::TControlMode::RubberBand);
  Drawing = false;
}

// page_ must be renewed together with the control's image, or marks from before would stay in the
// copy that gets saved.
void TfrmRedac::LoadPage() {
  image->LoadPage(FileName, Page, 100);
  page_ = image::FromQImage(image->PageImage());
}

void TfrmRedac::ApplyBox(const rtl::TRect& Rect, bool Fill) {
  // The qualified name is needed to reach the free function, because inside the class ApplyBox
  // finds this method first.
  corvinel::ApplyBox(page_, Rect, Fill);
  image->ReplacePage(image::ToQImage(page_));
}

// Rounds down rather than towards zero, so a point just left of the page, at -0.4, gives -1 and
// not 0.
void TfrmRedac::PagePoint(const QPointF& At, int32_t& X, int32_t& Y) const {
  const QPointF p = image->ToPage(At.toPoint());
  X = static_cast<int32_t>(std::floor(p.x()));
  Y = static_cast<int32_t>(std::floor(p.y()));
}

void TfrmRedac::imageMouseDown(int32_t X, int32_t Y) {
  // Set at the press, before it is known whether the drag yields a box.
  Changed = true;
  Drawing = true;
  StartX = X;
  StartY = Y;
}

void TfrmRedac::imageMouseMove(int32_t X, int32_t Y) {
  lblPos->setText(QString("(%1, %2)").arg(X).arg(Y));
}

void TfrmRedac::imageMouseUp(int32_t X, int32_t Y) {
  if (Drawing) {
    EndX = std::max(X, 0);
    EndY = Y;
    rtl::TRect box;
    if (!page_.IsNull() &&
        DraggedBox(StartX, StartY, EndX, EndY, page_.Width(), page_.Height(), box)) {
      // The box is stored as well as drawn, since saving works from the list; Fill is false until
      // then.
      Boxes.Add(box);
      ApplyBox(box, false);
    }
    image->viewport()->update();
  }
  Drawing = false;
}

void TfrmRedac::FormMouseWheel(int Delta) {
  QScrollBar* bar = image->verticalScrollBar();
  // Turning the wheel away from the user gives a positive Delta and scrolls up: from 300, a Delta
  // of 120 leads to 180, and from 50 it stops at 0.
  bar->setValue(std::clamp(bar->value() - Delta, 0, bar->maximum()));
}

bool TfrmRedac::eventFilter(QObject* watched, QEvent* event) {
  if (watched != image->viewport()) return QDialog::eventFilter(watched, event);
  int32_t x = 0, y = 0;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      PagePoint(mouse->position(), x, y);
      imageMouseDown(x, y);
      break;  // the control draws the rubber band
    }
    case QEvent::MouseMove:
      PagePoint(static_cast<QMouseEvent*>(event)->position(), x, y);
      imageMouseMove(x, y);
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      PagePoint(mouse->position(), x, y);
      ui::Guard([&] { imageMouseUp(x, y); });
      break;
    }
    case QEvent::Wheel:
      FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      // Consumed here, or the control would scroll a second time by itself.
      return true;
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmRedac::wheelEvent(QWheelEvent* event) {
  FormMouseWheel(event->angleDelta().y());
  event->accept();
}

// Marks are drawn into page_ itself, so the only way to remove them is to read the page from the
// file again. Saved keeps its value, as an earlier save still stands.
void TfrmRedac::butClearClick() {
  image->ClearImage();
  LoadPage();
  image->SetControlMode(image::TControlMode::RubberBand);
  Boxes.Clear();
  Changed = false;
}

void TfrmRedac::butSaveClick() {
  if (page_.IsNull()) return;  // the page could not be read: nothing to burn
  for (int32_t i = 0; i < Boxes.Count(); ++i) corvinel::ApplyBox(page_, Boxes.Items(i).Rect, true);
  image->ReplacePage(image::ToQImage(page_));
  // Unlike update(), repaint() draws at once, so the filled boxes are on screen before the file is
  // written.
  image->viewport()->repaint();
  Boxes.Clear();
  Changed = false;
  TRedactTarget target;
  target.FileName = FileName;
  target.Page = Page;
  target.BackupPrefix = BackupPrefix;
  target.BackupSuffix = BackupSuffix;
  target.BackupFolder = BackupFolder;
  target.NoBackup = NoBackup;
  // Saved is never set back, so one successful save is enough for the caller to be told.
  if (SaveRedaction(target, page_)) Saved = true;
}

// Returns whether the window may close; Yes means closing and losing the boxes.
bool TfrmRedac::FormClose() {
  if (!Changed) return true;
  return ui::Ui().MessageDlg(kCloseQuestion, ui::TMsgDlgType::mtWarning, ui::mbYesNo) == ui::mrYes;
}

void TfrmRedac::reject() {
  if (FormClose()) QDialog::reject();
}

}  // namespace corvinel
