#pragma once
// A walk step of the host: the search manager's report pages. The tax report of the order's
// property is shown, then the first party search is screened against the sanctions lists and the
// "Patriot" report shown. The host reaches the control only through its widgets: it selects tree
// nodes, triggers the tree menu's item and waits until the web pane has painted the page.
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVariant>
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

inline QImage PaneImage(QWidget& manager) {
  auto* pane = manager.findChild<QWidget*>("WebBrowser");
  return pane && pane->isVisible() ? pane->grab().toImage() : QImage();
}

// True once the pane shows ink and something else than Before (the engine paints a moment after
// the page has loaded). Otherwise Why says what the pane showed last.
inline bool WaitForPage(QWidget& manager, const std::function<void(int)>& pump,
                        const QImage& before = {}, std::string* why = nullptr) {
  QElapsedTimer timer;
  timer.start();
  std::string last = "nothing looked at";
  while (timer.elapsed() < 90000) {
    pump(200);
    const QImage image = PaneImage(manager);
    if (image.isNull()) {
      last = "the web pane is hidden";
      continue;
    }
    if (image == before) {
      last = "the web pane still shows the page before";
      continue;
    }
    int ink = 0;
    for (int y = 0; y < image.height(); y += 6)
      for (int x = 0; x < image.width(); x += 6) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (ink > 30) return true;
    last = "the web pane shows a page without ink";
  }
  if (why) {
    // What the engine holds, beside what it painted (read by property: the host links no engine).
    const QWidget* view = manager.findChild<QWidget*>("WebView");
    const QString url = view ? view->property("url").toUrl().toString() : QString();
    *why = last + " after " + std::to_string(timer.elapsed() / 1000) + " s, at " +
           url.toStdString();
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
  // The search manager's tab in front (an image may have brought the viewer's forward).
  for (QWidget* w = &manager; w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) == &manager || tabs->widget(i)->isAncestorOf(&manager))
          tabs->setCurrentIndex(i);
  bool ok = true;
  auto select = [&](QTreeWidgetItem* item) {
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
  };
  if (QTreeWidgetItem* tax = walkweb::ItemStartingWith(*tree, "Tax Status")) {
    select(tax);
    std::string why;
    const bool shown = walkweb::WaitForPage(manager, pump, {}, &why);
    say(std::string(shown ? "tax report shown: " : "tax report not shown: ") +
        tax->text(0).toStdString() + (shown ? "" : " (" + why + ")"));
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
  const QImage taxPage = walkweb::PaneImage(manager);
  select(search);
  pump(200);
  screen->trigger();
  QTreeWidgetItem* patriot = walkweb::ItemStartingWith(*tree, "Patriot");
  std::string why = "no Patriot node";
  const bool shown = patriot && patriot->childCount() > 0 &&
                     walkweb::WaitForPage(manager, pump, taxPage, &why);
  say(std::string(shown ? "screened: " : "screening not shown: ") + search->text(0).toStdString() +
      (shown ? "" : " (" + why + ")"));
  tree->expandAll();
  return shot("patriot-report") && shown && ok;
}

}  // namespace corvinel::tools
