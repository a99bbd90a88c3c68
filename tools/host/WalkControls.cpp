/*
 * Checks two things on live controls: that a value typed into the property sheet reaches the
 * search manager, and that tool bar buttons stay reachable at the window's width. The first goes
 * through the sheet's own Edit and Apply and reads the result from the control. The second sorts
 * button captions into those on the bar and those in the overflow menu, and reports what is in
 * neither.
 */
#include "tools/host/WalkControls.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool EditPropertySheet(TWalk& walk) {
  THostWindow& host = walk.Host();
  QAction* open = host.Window().findChild<QAction*>("actPropertiesSearchManager");
  if (!open) {
    Say("walk: no SearchManager Properties in the Controls menu");
    return false;
  }
  open->trigger();
  TPropertiesDialog* sheet = host.Sheet("SearchManager");
  if (!sheet) return false;
  Say("property sheet rows: " + std::to_string(sheet->tblProperties().rowCount()) +
      ", HomeURI = " + sheet->Value("HomeURI"));
  // The suffix makes the value differ from the configured user name: "ann" becomes "ann (sheet)".
  // Apply skips a cell whose text has not changed.
  const std::string name = walk.Options().user + " (sheet)";
  sheet->Edit("UserName", name);
  const int written = sheet->Apply();
  com::IDispatch& searchManager = *host.SearchManager().dispatch;
  Say("sheet wrote " + std::to_string(written) +
      ": UserName = " + PropertyText(searchManager, "UserName") + sheet->Status());
  sheet->close();
  // One cell was edited, so exactly one write is expected. The name is read through dispatch and
  // not from the sheet, which would only show its own text.
  return written == 1 && PropertyText(searchManager, "UserName") == name;
}

bool CheckToolBars(TWalk& walk, const TControl& control, const char* label) {
  QTabWidget* pages = walk.Host().Pages();
  QWidget* root = control.Widget();
  // A control that was not created has no tool bars to check and does not fail the walk.
  if (!root) return true;
  // The page must be in front first, because widgets on a hidden page are not visible and their
  // tool bars would be skipped below. The control may be the page itself or lie inside it.
  for (int i = 0; pages && i < pages->count(); ++i)
    if (pages->widget(i) == root || pages->widget(i)->isAncestorOf(root)) pages->setCurrentIndex(i);
  Pump(200);
  // Drops the mnemonic marks so that "&Print" and "Print" compare equal.
  auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
  bool ok = true;
  for (QToolBar* bar : root->findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    QStringList wanted, onBar, inMenu;
    for (QAction* holder : bar->actions()) {
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(holder));
      if (!button || !holder->isVisible()) continue;
      wanted << plain(button->text());
      // The action tells whether the button is wanted, the button whether it has room: a tool bar
      // hides buttons that do not fit while their actions stay visible.
      if (!button->isHidden()) onBar << plain(button->text());
    }
    QMenu* menu = nullptr;
    auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
    if (more && more->isVisible()) {
      const QPoint at = more->rect().center();
      QMouseEvent press(QEvent::MouseButtonPress, at, more->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(more, &press);
      Pump(100);
      for (QMenu* m : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (m->isVisible()) menu = m;
      for (QAction* item : menu ? menu->actions() : QList<QAction*>())
        if (!item->isSeparator()) inMenu << plain(item->text());
    }
    QStringList unreachable;
    // With Print, Scan and Mail wanted, Print on the bar and Scan in the menu, Mail is left over.
    for (const QString& caption : wanted)
      if (!onBar.contains(caption) && !inMenu.contains(caption)) unreachable << caption;
    Say(std::string("tool bar of the ") + label +
        ": on the bar: " + onBar.join(", ").toStdString() + "; in its overflow menu: " +
        (inMenu.isEmpty() ? std::string("nothing") : inMenu.join(", ").toStdString()) +
        "; unreachable: " +
        (unreachable.isEmpty() ? std::string("none") : unreachable.join(", ").toStdString()));
    // Taken while the overflow menu is still open; it is hidden only afterwards, before the next
    // bar.
    ok = walk.Shot(std::string("toolbar-") + label, menu) && unreachable.isEmpty() && ok;
    if (menu) menu->hide();
  }
  return ok;
}

}  // namespace corvinel::tools
