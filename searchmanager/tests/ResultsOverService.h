#pragma once
// The control over an order of the service program with the results of its "Bk 812" search
// shown at 1280x800, and the mouse over the results grid.
#include <QApplication>
#include <QMouseEvent>

#include <string>

#include "platform/ui/Grid.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel::testing {

class ResultsOverServiceTest : public SearchManagerTest {
 protected:
  // Order 3003 is Order; County the county settings laid over the service's.
  void ShowBookResults(const std::string& Order, const std::string& County) {
    Answer("LOADORDER", Order);
    countySettings_ = County;
    Display("3003");
    QWidget& form = control_->Form();
    form.resize(1280, 800);
    form.show();
    ui::TTreeNode* book = NodeNamed("Bk 812");
    ASSERT_NE(book, nullptr);
    Frame().tvSearches().SetSelected(book);
    QApplication::processEvents();
    results_ = TfraSearchManager::NodeObject(book)->Results;
    ASSERT_TRUE(results_->GridShown());
    service_->ClearRequests();
  }

  ui::TUiGrid& View() { return results_->grdResults(); }
  // Brings the cell into view and presses and releases the left button over it.
  void Click(int col, int row) {
    View().scrollTo(View().Grid().index(row - 1, col));
    const QRect cell = View().visualRect(View().Grid().index(row - 1, col));
    ASSERT_TRUE(cell.isValid());
    const QPointF local = cell.center();
    const QPointF global = View().viewport()->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(View().viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(View().viewport(), &release);
  }

  TfraSMResults* results_ = nullptr;
};

}  // namespace corvinel::testing
