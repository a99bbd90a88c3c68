#include "tools/host/WalkOCR.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdio>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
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

// The viewer's page and the host's OCR menu, as the examiner uses them: OCR from the menu, text
// dragged over with Shift held and copied with a Shift key.
class TOCRScreen {
 public:
  explicit TOCRScreen(TWalk& walk) : walk_(walk), host_(walk.Host()) {
    if (!host_.Viewer()) return;
    frame_ = host_.Viewer().Widget()->findChild<QWidget*>("fraImage");
    image_ = frame_ ? frame_->findChild<QAbstractScrollArea*>("ImageHandler") : nullptr;
    menuBar_ = host_.Window().menuBar();
    menu_ = menuBar_->findChild<QMenu*>("mnuHostOCR");
    doOCR_ = menuBar_->findChild<QAction*>("actHostOCR");
  }

  // Whether the walk's OCR steps run: false with ok kept when the library has no viewer or OCR
  // is off, false with ok cleared when the menu is missing or its action dead.
  bool Ready(bool& ok) const {
    if (!host_.Viewer()) return false;
    if (!image_ || !menu_ || !doOCR_) {
      Say("walk: the host has no OCR menu");
      ok = false;
      return false;
    }
    if (!menu_->menuAction()->isVisible()) {
      Say("OCR is off in the viewer");
      return false;
    }
    if (!doOCR_->isEnabled()) {
      Say("walk: OCR is on but its action is disabled");
      ok = false;
      return false;
    }
    return true;
  }

  // OCR of the page shown from the menu, shot while the menu is open.
  bool Run() {
    menu_->popup(menuBar_->mapToGlobal(menuBar_->actionGeometry(menu_->menuAction()).bottomLeft()));
    Pump(100);
    const bool shot = walk_.Shot("ocr-menu", menu_);
    menu_->hide();
    doOCR_->trigger();
    host_.PrintMessages();
    return shot;
  }

  // Scrolls the page to its top or its foot.
  void ScrollTo(bool Foot) {
    QScrollBar* bar = image_->verticalScrollBar();
    bar->setValue(Foot ? bar->maximum() : 0);
    Pump(100);
  }

  // A drag with Shift held along the line through Middle, from Left to Right, in the page's
  // pixels. The frame fits the page's width: the scale follows from the page's height on screen.
  void Select(double Right, double Left = kNamesLeft, double Middle = kLineMiddle) {
    QScrollBar* bar = image_->verticalScrollBar();
    const double scale = (bar->maximum() + bar->pageStep()) / kPageHeight;
    const auto at = [&](double x, double y) {
      return QPoint(int(x * scale), int(y * scale) - bar->value());
    };
    QWidget* viewport = image_->viewport();
    const QPoint from = at(Left - 4, Middle), to = at(Right, Middle);
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  // Shift and the key on the page; what reached the clipboard.
  std::string Copy(Qt::Key Key) {
    QApplication::clipboard()->clear();
    QKeyEvent press(QEvent::KeyPress, Key, Qt::ShiftModifier, QKeySequence(Key).toString());
    QApplication::sendEvent(image_, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::ShiftModifier);
    QApplication::sendEvent(image_, &release);
    Pump(100);
    host_.PrintMessages();
    return QApplication::clipboard()->text().toStdString();
  }

  // Page 2 of the document shown, recognised on its own: its foot names it. Said under Name.
  bool ReadPage2(const std::string& Name, const std::string& ShotLabel) {
    QAction* next = frame_->findChild<QAction*>("actPageNext");
    if (!next || !next->isEnabled()) {
      Say("walk: the document shown has no page 2");
      return false;
    }
    Say("next page");
    next->trigger();
    Pump(500);
    Say("OCR " + Name);
    bool ok = Run();
    ScrollTo(true);
    const std::string foot = "PAGE 2 OF";
    Select(kMargin + kCharWidth * double(foot.size() + 2) + 2, kMargin + 4, kFootMiddle);
    const std::string read = Copy(Qt::Key_C);
    Say(Name + " reads: " + read);
    ok = walk_.Shot(ShotLabel) && ok;
    if (read.rfind(foot, 0) != 0) {
      Say("walk: OCR of " + Name + " did not read its foot");
      return false;
    }
    return ok;
  }

 private:
  TWalk& walk_;
  THostWindow& host_;
  QWidget* frame_ = nullptr;
  QAbstractScrollArea* image_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* doOCR_ = nullptr;
};

}  // namespace

bool WalkOCR(TWalk& walk) {
  TOCRScreen screen(walk);
  bool ok = true;
  if (!screen.Ready(ok)) return ok;
  Say("OCR the page shown");
  ok = screen.Run();
  screen.ScrollTo(false);
  // The whole line first, as text; then the first party alone (the font's characters are all
  // one width, so its end follows from its length), as a name.
  screen.Select(kNamesRight);
  const std::string line = screen.Copy(Qt::Key_C);
  if (line.empty()) {
    Say("walk: Shift+C copied no text");
    walk.Shot("ocr-selection");
    return false;
  }
  Say("the grantees read: " + line);
  const std::string first = line.substr(0, line.find(" AND "));
  screen.Select(kNamesLeft + kCharWidth * double(first.size()) + 2);
  const std::string name = screen.Copy(Qt::Key_N);
  if (name.empty()) {
    Say("walk: Shift+N copied no name");
    walk.Shot("ocr-selection");
    return false;
  }
  Say("copied as a name: " + name);
  ok = walk.Shot("ocr-selection") && ok;
  return screen.ReadPage2("page 2", "ocr-page-2") && ok;
}

int ShownFirstFilePages(TWalk& walk, std::string& Name) {
  // The page cache names the document's first file "D" + the image id in seven characters.
  char name[32];
  std::snprintf(name, sizeof name, "D%07d.001", int(walk.Host().ShownImage()));
  Name = name;
  QDirIterator it(QString::fromStdString(sys::Root().string()), {QString(name)}, QDir::Files,
                  QDirIterator::Subdirectories);
  try {
    return it.hasNext() ? image::TTiffFile(it.next().toStdString()).PageCount() : 0;
  } catch (const Exception& e) {
    Say(std::string("walk: the cache's ") + name + " cannot be read: " + e.what());
    return -1;
  }
}

bool WalkOCROneFile(TWalk& walk) {
  TOCRScreen screen(walk);
  bool ok = true;
  if (!screen.Ready(ok)) return ok;
  std::string name;
  const int pages = ShownFirstFilePages(walk, name);
  if (pages < 0) return false;
  if (pages < 2) {
    Say("the document shown came a page to a file (" + name + ")");
    return true;
  }
  Say("the document shown came as one file: " + name + ", " + std::to_string(pages) + " pages");
  return screen.ReadPage2("page 2 of the one file", "ocr-one-file-page-2") && ok;
}

}  // namespace corvinel::tools
