#pragma once
// A walk step of the host: the search manager's report pages. The tax report of the order's
// property is shown, then the first party search is screened against the sanctions lists and the
// "Patriot" report shown. The host reaches the control only through its widgets: it selects tree
// nodes, triggers the tree menu's item and waits until the web pane has painted the page.
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>

namespace corvinel::tools {

namespace walkweb {

inline QTreeWidgetItem* ItemStartingWith(QTreeWidget& tree, const QString& prefix) {
  for (QTreeWidgetItem* item : tree.findItems(prefix, Qt::MatchStartsWith | Qt::MatchRecursive))
    return item;
  return nullptr;
}

// True once the pane shows ink (the engine paints a moment after the page has loaded).
inline bool WaitForPage(QWidget& manager, const std::function<void(int)>& pump) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 20000) {
    pump(200);
    auto* pane = manager.findChild<QWidget*>("WebBrowser");
    if (!pane || !pane->isVisible()) continue;
    const QImage image = pane->grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); y += 6)
      for (int x = 0; x < image.width(); x += 6) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (ink > 30) return true;
  }
  return false;
}

}  // namespace walkweb

// Shows the tax report and a screening; false when either does not show.
template <class ShotFn>
bool WalkOutsideLinks(QWidget& manager, const std::function<void(int)>& pump,
                      const std::function<void(const std::string&)>& say, ShotFn& shot) {
  auto* tree = manager.findChild<QTreeWidget*>("tvSearches");
  if (!tree) return false;
  bool ok = true;
  auto select = [&](QTreeWidgetItem* item) {
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
  };
  if (QTreeWidgetItem* tax = walkweb::ItemStartingWith(*tree, "Tax Status")) {
    select(tax);
    const bool shown = walkweb::WaitForPage(manager, pump);
    say(std::string(shown ? "tax report shown: " : "tax report not shown: ") +
        tax->text(0).toStdString());
    ok = shot("tax-report") && shown && ok;
  } else {
    say("walk: no tax report node");
    ok = false;
  }

  QTreeWidgetItem* parties = walkweb::ItemStartingWith(*tree, "Parties");
  auto* screen = manager.findChild<QAction*>("SearchPatriotDatabase1");
  if (!parties || parties->childCount() == 0 || !screen) {
    say("walk: no party search to screen");
    return false;
  }
  QTreeWidgetItem* search = parties->child(0);
  select(search);
  pump(200);
  screen->trigger();
  QTreeWidgetItem* patriot = walkweb::ItemStartingWith(*tree, "Patriot");
  const bool shown = patriot && patriot->childCount() > 0 && walkweb::WaitForPage(manager, pump);
  say(std::string(shown ? "screened: " : "screening not shown: ") + search->text(0).toStdString());
  tree->expandAll();
  return shot("patriot-report") && shown && ok;
}

}  // namespace corvinel::tools
