/*
 * Brings up two report pages in the search manager's web pane and decides from the painted pixels
 * whether each one appeared. Clicking a tree node or triggering the screening action starts a
 * page; the pane is then grabbed repeatedly until it holds enough ink and differs from an earlier
 * picture. The tax report comes first, because its picture is what the screening page is compared
 * with. A missing tax report fails the walk but still lets the screening run.
 */
#include "tools/host/WalkOutsideLinks.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QTreeWidget>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

namespace {

// Searches all levels of the tree by the text of the first column; the loop returns on its first
// match, and null means there was none.
QTreeWidgetItem* ItemStartingWith(QTreeWidget& tree, const QString& prefix) {
  for (QTreeWidgetItem* item : tree.findItems(prefix, Qt::MatchStartsWith | Qt::MatchRecursive))
    return item;
  return nullptr;
}

// A null image stands for a pane that is missing or hidden, which the wait below tells apart from
// a blank page.
QImage PaneImage(QWidget& manager) {
  auto* pane = manager.findChild<QWidget*>("WebBrowser");
  return pane && pane->isVisible() ? pane->grab().toImage() : QImage();
}

// True once the pane shows ink and something else than Before (the engine paints a moment after
// the page has loaded). Otherwise Why says what the pane showed last.
bool WaitForPage(QWidget& manager, const QImage& before, std::string* why) {
  // Polls about every 200 ms for up to 90 seconds; last keeps the reason of the latest failed look
  // for the message.
  QElapsedTimer timer;
  timer.start();
  std::string last = "nothing looked at";
  while (timer.elapsed() < 90000) {
    Pump(200);
    const QImage image = PaneImage(manager);
    if (image.isNull()) {
      last = "the web pane is hidden";
      continue;
    }
    // With a null image as before this test cannot match, since null grabs were skipped above; any
    // page with ink is then accepted.
    if (image == before) {
      last = "the web pane still shows the page before";
      continue;
    }
    // Samples every sixth pixel in both directions and counts those not pure white, with the mask
    // dropping alpha. A pane of 600 by 600 gives 10,000 samples, of which at least 31 must be
    // coloured.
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
    *why =
        last + " after " + std::to_string(timer.elapsed() / 1000) + " s, at " + url.toStdString();
  }
  return false;
}

}  // namespace

bool WalkOutsideLinks(TWalk& walk) {
  QWidget& manager = *walk.Host().SearchManager().Widget();
  auto* tree = manager.findChild<QTreeWidget*>("tvSearches");
  if (!tree) return false;
  // The search manager's tab in front (an image may have brought the viewer's forward).
  BringPageToFront(manager);
  bool ok = true;
  auto select = [&](QTreeWidgetItem* item) {
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
  };
  if (QTreeWidgetItem* tax = ItemStartingWith(*tree, "Tax Status")) {
    select(tax);
    std::string why;
    const bool shown = WaitForPage(manager, {}, &why);
    Say(std::string(shown ? "tax report shown: " : "tax report not shown: ") +
        tax->text(0).toStdString() + (shown ? "" : " (" + why + ")"));
    // Shot comes first so that a report that did not show is pictured as well.
    ok = walk.Shot("tax-report") && shown && ok;
  } else {
    Say("walk: no tax report node");
    ok = false;
  }

  QTreeWidgetItem* parties = ItemStartingWith(*tree, "Parties");
  auto* screen = manager.findChild<QAction*>("SearchPatriotDatabase1");
  if (!parties || parties->childCount() == 0 || !screen) {
    Say("walk: no party search to screen");
    return false;
  }
  QTreeWidgetItem* search = parties->child(0);
  // Grabbed before the party search is clicked, so that the old page still standing in the pane is
  // not taken for the screening report.
  const QImage taxPage = PaneImage(manager);
  select(search);
  Pump(200);
  screen->trigger();
  QTreeWidgetItem* patriot = ItemStartingWith(*tree, "Patriot");
  // This reason stands when the node is missing or has no children, because && then skips the wait
  // that would replace it.
  std::string why = "no Patriot node";
  const bool shown = patriot && patriot->childCount() > 0 && WaitForPage(manager, taxPage, &why);
  Say(std::string(shown ? "screened: " : "screening not shown: ") + search->text(0).toStdString() +
      (shown ? "" : " (" + why + ")"));
  tree->expandAll();
  return walk.Shot("patriot-report") && shown && ok;
}

}  // namespace corvinel::tools
