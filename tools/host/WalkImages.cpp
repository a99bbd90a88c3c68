/*
 * Brings up images in two ways: by book and page from the order list, and by a click on a result's
 * image icon in the search manager. Both send the input through the controls' own widgets, print
 * the messages raised, wait three seconds with events running and end with a screenshot. The
 * second way first looks through the searches for a result with an icon, then opens its page menu
 * and triggers the entry for all pages.
 */
#include "tools/host/WalkImages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool QuickImageSearch(TWalk& walk) {
  THostWindow& host = walk.Host();
  const THostOptions& o = walk.Options();
  const TControl& orders = host.Orders();
  // findChild matches object names exactly, including case, so edtBook and EdtPage must stay spelt
  // as they are.
  auto* images = orders.Find<QPushButton>("btnImages");
  auto* book = orders.Find<QLineEdit>("edtBook");
  auto* page = orders.Find<QLineEdit>("EdtPage");
  auto* byBook = orders.Find<QRadioButton>("btnBookPage");
  auto* view = orders.Find<QPushButton>("btnVeiwImages");
  if (!images || !book || !page || !byBook || !view) {
    Say("walk: the order list has no Quick Images");
    return false;
  }
  Say("quick image search book " + o.book + " page " + o.page);
  images->click();
  // Clicked rather than set checked, so that handlers of the click run too; a button that is
  // already checked or disabled is left alone.
  if (byBook->isEnabled() && !byBook->isChecked()) byBook->click();
  book->setText(QString::fromStdString(o.book));
  page->setText(QString::fromStdString(o.page));
  // Tested after both fields are filled, since a click on a disabled button does nothing and the
  // walk would wait for no image.
  if (!view->isEnabled()) {
    Say("walk: View stays disabled");
    return false;
  }
  view->click();
  host.PrintMessages();
  // The viewer fetches the pages in the background: give it the time a user would.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 3000) Pump(100);
  // A second call, for messages raised during the wait.
  host.PrintMessages();
  return walk.Shot("image-" + o.book + "-" + o.page);
}

bool OpenImageIcon(TWalk& walk) {
  THostWindow& host = walk.Host();
  auto* tree = host.SearchManager().Find<QTreeWidget>("tvSearches");
  if (!tree) return false;
  host.ShowPage(host.SearchManager());
  std::vector<QTreeWidgetItem*> searches;
  // Collects the leaves below the top level, in tree order: for a root with A and B, where B holds
  // B1, it takes A and B1. A top-level item without children is left out.
  std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
    if (item->parent() && item->childCount() == 0) searches.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i));
  QTableView* grid = nullptr;
  std::string label;
  for (QTreeWidgetItem* item : searches) {
    tree->setCurrentItem(item);
    // Making an item current does not emit itemClicked, so the signal is sent by hand for handlers
    // that wait for a click.
    emit tree->itemClicked(item, 0);
    Pump(200);
    // More than one grid may bear this name, so a hidden one is passed over. The row count is
    // tested before the first row's icon is asked for.
    for (QTableView* view :
         host.SearchManager().Widget()->findChildren<QTableView*>("grdResults")) {
      // Model row 0 is the first result; column 1 holds the image icon when it has one.
      if (view->isVisible() && view->model()->rowCount() > 0 &&
          !view->model()->index(0, 1).data(Qt::DecorationRole).isNull()) {
        grid = view;
        break;
      }
    }
    if (grid) {
      label = item->text(0).toStdString();
      break;
    }
  }
  if (!grid) {
    Say("walk: no search shows a result with an image icon");
    return false;
  }
  Say("click the image icon of the first result of " + label);
  // visualRect is in viewport coordinates, which is why the mouse events go to the viewport and
  // not to the grid.
  const QPointF at = grid->visualRect(grid->model()->index(0, 1)).center();
  const QPointF global = grid->viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &press);
  // The last button argument is the state after the event, so it is NoButton here while the press
  // has LeftButton.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &release);
  QMenu* menu = nullptr;
  // Climbs from the grid and looks only at direct children, so the menu nearest to this grid is
  // taken and not one of another branch.
  for (QWidget* w = grid; w && !menu; w = w->parentWidget())
    menu = w->findChild<QMenu*>("mnuPopVI", Qt::FindDirectChildrenOnly);
  // The menu may exist before the click; only its being visible shows that the click opened it.
  if (!menu || !menu->isVisible()) {
    Say("walk: the image icon opened no page menu");
    return false;
  }
  std::string items;
  for (QAction* a : menu->actions()) items += (items.empty() ? "" : ", ") + a->text().toStdString();
  Say("page menu: " + items);
  QAction* all = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == "mnuVIAll") all = a;
  if (!all) {
    Say("walk: the page menu has no All Pages");
    return false;
  }
  Say("choose " + all->text().toStdString());
  menu->hide();
  // Hiding the menu chooses nothing, so the action is triggered directly.
  all->trigger();
  host.PrintMessages();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 3000) Pump(100);
  host.PrintMessages();
  // Without a viewer there is no page to compare, and the screenshot alone decides.
  if (host.Viewer()) {
    if (host.Pages()->currentWidget() != host.Viewer().Widget()) {
      Say("walk: the viewer did not come to the front");
      return false;
    }
    Say("viewer in front");
  }
  return walk.Shot("image-icon-ALL");
}

}  // namespace corvinel::tools
