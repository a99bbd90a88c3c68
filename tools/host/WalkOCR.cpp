#include "tools/host/WalkOCR.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

namespace {

// Where the sample plant types the grantee line on a document's first page (150 dpi, a block
// font of 18 pixels a character): the names start after "GRANTEE: " and run at most to the
// right margin; the line's middle lies between its top and bottom for either title size.
constexpr double kPageHeight = 1650;
constexpr double kCharWidth = 18;
constexpr double kNamesLeft = 90 + 9 * kCharWidth;
constexpr double kNamesRight = 1275 - 90;
constexpr double kLineMiddle = 452;

void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::ShiftModifier);
  QApplication::sendEvent(to, &e);
}

}  // namespace

bool WalkOCR(TWalk& walk) {
  THostWindow& host = walk.Host();
  if (!host.Viewer()) return true;
  QWidget* frame = host.Viewer().Widget()->findChild<QWidget*>("fraImage");
  auto* image = frame ? frame->findChild<QAbstractScrollArea*>("ImageHandler") : nullptr;
  auto* menuBar = frame ? frame->findChild<QMenuBar*>("mnuImage") : nullptr;
  QMenu* menu = menuBar ? menuBar->findChild<QMenu*>("mnuOCR") : nullptr;
  QAction* doOCR = frame ? frame->findChild<QAction*>("actDoOCR") : nullptr;
  if (!image || !menu || !doOCR) {
    Say("walk: the viewer has no OCR menu");
    return false;
  }
  if (!menu->menuAction()->isVisible()) {
    Say("OCR is off in the viewer");
    return true;
  }
  if (!doOCR->isEnabled()) {
    Say("walk: OCR is on but its action is disabled");
    return false;
  }
  menu->popup(menuBar->mapToGlobal(menuBar->actionGeometry(menu->menuAction()).bottomLeft()));
  Pump(100);
  walk.Shot("ocr-menu", menu);
  menu->hide();
  Say("OCR the page shown");
  doOCR->trigger();
  host.PrintMessages();

  // The frame fits the page's width: the scale follows from the page's height on screen.
  QScrollBar* bar = image->verticalScrollBar();
  bar->setValue(0);
  Pump(100);
  const double scale = (bar->maximum() + bar->pageStep()) / kPageHeight;
  auto at = [&](double x, double y) {
    return QPoint(int(x * scale), int(y * scale) - bar->value());
  };
  QWidget* viewport = image->viewport();
  auto select = [&](double right) {
    const QPoint from = at(kNamesLeft - 4, kLineMiddle), to = at(right, kLineMiddle);
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
  };
  auto copy = [&](Qt::Key key) {
    QApplication::clipboard()->clear();
    QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier, QKeySequence(key).toString());
    QApplication::sendEvent(image, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ShiftModifier);
    QApplication::sendEvent(image, &release);
    Pump(100);
    host.PrintMessages();
    return QApplication::clipboard()->text().toStdString();
  };
  // The whole line first, as text; then the first party alone (the font's characters are all
  // one width, so its end follows from its length), as a name.
  select(kNamesRight);
  const std::string line = copy(Qt::Key_C);
  if (line.empty()) {
    Say("walk: Shift+C copied no text");
    walk.Shot("ocr-selection");
    return false;
  }
  Say("the grantees read: " + line);
  const std::string first = line.substr(0, line.find(" AND "));
  select(kNamesLeft + kCharWidth * double(first.size()) + 2);
  const std::string name = copy(Qt::Key_N);
  if (name.empty()) {
    Say("walk: Shift+N copied no name");
    walk.Shot("ocr-selection");
    return false;
  }
  Say("copied as a name: " + name);
  return walk.Shot("ocr-selection");
}

}  // namespace corvinel::tools
