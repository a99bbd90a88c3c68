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
// And "PAGE n OF m" at the foot of every page.
constexpr double kFootMiddle = kPageHeight - 90 + 10;
constexpr double kMargin = 90;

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
  // The host's own OCR menu, as the examiner finds it in the window's menu bar.
  QMenuBar* menuBar = host.Window().menuBar();
  auto* menu = menuBar->findChild<QMenu*>("mnuHostOCR");
  QAction* doOCR = menuBar->findChild<QAction*>("actHostOCR");
  if (!image || !menu || !doOCR) {
    Say("walk: the host has no OCR menu");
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
  auto runOCR = [&] {
    menu->popup(menuBar->mapToGlobal(menuBar->actionGeometry(menu->menuAction()).bottomLeft()));
    Pump(100);
    const bool shot = walk.Shot("ocr-menu", menu);
    menu->hide();
    doOCR->trigger();
    host.PrintMessages();
    return shot;
  };
  Say("OCR the page shown");
  bool ok = runOCR();

  // The frame fits the page's width: the scale follows from the page's height on screen.
  QScrollBar* bar = image->verticalScrollBar();
  bar->setValue(0);
  Pump(100);
  const double scale = (bar->maximum() + bar->pageStep()) / kPageHeight;
  auto at = [&](double x, double y) {
    return QPoint(int(x * scale), int(y * scale) - bar->value());
  };
  QWidget* viewport = image->viewport();
  auto select = [&](double right, double left = kNamesLeft, double middle = kLineMiddle) {
    const QPoint from = at(left - 4, middle), to = at(right, middle);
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
  ok = walk.Shot("ocr-selection") && ok;

  // Page 2 of the document, recognised on its own: its foot names it.
  QAction* next = frame->findChild<QAction*>("actPageNext");
  if (!next || !next->isEnabled()) {
    Say("walk: the document shown has no page 2");
    return false;
  }
  Say("next page");
  next->trigger();
  Pump(500);
  Say("OCR page 2");
  ok = runOCR() && ok;
  bar->setValue(bar->maximum());
  Pump(100);
  const std::string foot = "PAGE 2 OF 2";
  select(kMargin + kCharWidth * double(foot.size()) + 2, kMargin + 4, kFootMiddle);
  const std::string read = copy(Qt::Key_C);
  Say("page 2 reads: " + read);
  ok = walk.Shot("ocr-page-2") && ok;
  if (read.rfind("PAGE 2 OF", 0) != 0) {
    Say("walk: OCR of page 2 did not read its foot");
    return false;
  }
  return ok;
}

}  // namespace corvinel::tools
