/*
 * Opens an order from the order list and then visits the nodes of its search tree, acting on the
 * list and tree widgets directly. The first function leaves an order open in the host; the second
 * waits for that order's tree to fill, so it belongs after the first. Selections are followed by
 * hand-emitted click signals, because setting the current item does not emit them.
 */
#include "tools/host/WalkOrder.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool OpenOrderFromList(TWalk& walk) {
  THostWindow& host = walk.Host();
  const std::string& order = walk.Options().order;
  auto* list = host.Orders().Find<QListWidget>("lstOrders");
  if (!list || list->count() == 0) {
    Say("walk: the order list is empty");
    return false;
  }
  // The current item can be unselected, so both are checked. Falling back to the first row is
  // allowed only when no order was asked for; otherwise a wrong order would be opened unnoticed.
  QListWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected()) {
    if (!order.empty()) {
      Say("walk: order " + order + " is not in the order list");
      return false;
    }
    item = list->item(0);
  }
  Say("open " + item->text().toStdString() + " from the order list");
  list->setCurrentItem(item);
  emit list->itemClicked(item);
  emit list->itemDoubleClicked(item);
  host.PrintMessages();
  if (host.CurrentOrder().empty()) {
    Say("walk: the order did not open");
    return false;
  }
  return true;
}

bool WalkSearchTree(TWalk& walk, bool& ok) {
  THostWindow& host = walk.Host();
  auto* tree = host.SearchManager().Find<QTreeWidget>("tvSearches");
  if (!tree) {
    Say("walk: the search manager has no search tree");
    return false;
  }
  // The tree may fill late: it is polled every 50 ms for up to 15 seconds.
  QElapsedTimer timer;
  timer.start();
  while (tree->topLevelItemCount() == 0 && timer.elapsed() < 15000) Pump(50);
  if (tree->topLevelItemCount() == 0) {
    Say("walk: the search tree stayed empty");
    walk.Shot("empty");
    return false;
  }
  tree->expandAll();
  Pump(200);
  ok = walk.Shot("order-" + host.CurrentOrder()) && ok;
  // Nodes are gathered parent first, before any is clicked; the log indents two spaces a level, so
  // a node at depth 2 gets four.
  std::vector<QTreeWidgetItem*> items;
  std::function<void(QTreeWidgetItem*, int)> collect = [&](QTreeWidgetItem* item, int depth) {
    Say("tree: " + std::string(2 * depth, ' ') + item->text(0).toStdString());
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i), 0);
  for (QTreeWidgetItem* item : items) {
    const std::string label = item->text(0).toStdString();
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
    Pump(300);
    Say("select " + label);
    host.PrintMessages();
    // A failed shot clears ok but does not end the loop, so the remaining nodes are still visited.
    ok = walk.Shot(label) && ok;
  }
  Say("searches walked: " + std::to_string(items.size()) + " nodes");
  return true;
}

}  // namespace corvinel::tools
