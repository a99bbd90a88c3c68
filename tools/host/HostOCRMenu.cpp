#include "tools/host/HostOCRMenu.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <utility>

#include "tools/host/Say.h"

namespace corvinel::tools {

namespace {

// Calls Changed whenever the watched widget is enabled or disabled.
class TEnabledWatch : public QObject {
 public:
  TEnabledWatch(QWidget& Watched, QObject* Owner, std::function<void()> Changed)
      : QObject(Owner), changed_(std::move(Changed)) {
    Watched.installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::EnabledChange) changed_();
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

void AddOCRMenu(QMenuBar& Bar, QWidget& Viewer, std::function<void()> ShowViewer) {
  QWidget* frame = Viewer.findChild<QWidget*>("fraImage");
  QWidget* image = frame ? frame->findChild<QWidget*>("ImageHandler") : nullptr;
  QAction* doOCR = frame ? frame->findChild<QAction*>("actDoOCR") : nullptr;
  auto* frameMenu = frame ? frame->findChild<QMenu*>("mnuOCR") : nullptr;
  if (!image || !doOCR || !frameMenu) {
    Say("no OCR menu: the viewer has no OCR actions");
    return;
  }
  QMenu* menu = Bar.addMenu("&OCR");
  menu->setObjectName("mnuHostOCR");
  QAction* run = menu->addAction("&OCR the Page Shown");
  run->setObjectName("actHostOCR");
  run->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
  run->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(run, &QAction::triggered, doOCR,
                   [doOCR, image, ShowViewer = std::move(ShowViewer)] {
                     ShowViewer();
                     doOCR->trigger();
                     // The copy keys go to the page.
                     image->setFocus(Qt::OtherFocusReason);
                   });
  QAction* hint = menu->addAction("Select text: drag over it with Shift held");
  hint->setObjectName("actHostOCRHint");
  hint->setEnabled(false);
  menu->addSeparator();
  // The frame's own copies: their captions name the keys the page answers to.
  for (const char* name : {"actOCRCopy", "actOCRCopyPaste", "actOCRCopyPasteName"})
    if (QAction* copy = frame->findChild<QAction*>(name)) menu->addAction(copy);
  // The page control is enabled while it shows a page: without one there is nothing to read.
  auto follow = [run, doOCR, menu, frameMenu, image] {
    run->setEnabled(doOCR->isEnabled() && doOCR->isVisible() && image->isEnabled());
    menu->menuAction()->setVisible(frameMenu->menuAction()->isVisible());
  };
  QObject::connect(doOCR, &QAction::changed, menu, follow);
  QObject::connect(frameMenu->menuAction(), &QAction::changed, menu, follow);
  new TEnabledWatch(*image, menu, follow);
  follow();
}

}  // namespace corvinel::tools
