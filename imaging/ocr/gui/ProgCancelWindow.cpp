/*
 * Shows a percentage and remembers a click on Cancel until the window is shown again. SetProgress
 * runs the pending events, which may call btnCancelClick, and then returns the flag, so a click
 * handled during the call counts at once. The window stops no work itself: its caller has to keep
 * calling SetProgress and act on the answer.
 */
#include "imaging/ocr/gui/ProgCancelWindow.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/Connect.h"
#include "platform/ui/Gauge.h"
#include "platform/ui/QtText.h"

namespace corvinel {

TfrmProgCancel::TfrmProgCancel(QWidget* parent)
    : QDialog(parent), gagProgress(new ui::TGauge(this)), btnCancel(new QPushButton(this)) {
  setObjectName("frmProgCancel");
  setWindowTitle("frmProgCancel");
  gagProgress->setObjectName("gagProgress");
  gagProgress->setRange(0, 100);
  gagProgress->setValue(0);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setText("&Cancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gagProgress);
  layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  ui::Connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  resize(320, sizeHint().height());
}

void TfrmProgCancel::ShowProgress(const std::string& Caption) {
  // Drops a cancel left from an earlier showing.
  Cancelled = false;
  setWindowTitle(ui::ToQString(Caption));
  if (QScreen* screen = QApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // The centre of rect() is an offset from the window's own corner.
    move(area.center() - rect().center());
  }
  show();
}

bool TfrmProgCancel::SetProgress(int Percent) {
  gagProgress->setValue(std::clamp(Percent, 0, 100));
  QApplication::processEvents();
  return Cancelled;
}

void TfrmProgCancel::btnCancelClick() { Cancelled = true; }

}  // namespace corvinel
