// Results frame: a left click on a row's image icon opens the image-page menu; each item asks
// for the row's image with its page mode. Clicks go through the grid as mouse events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ToolBar.h"
#include "searchmanager/results/ResultMenus.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

struct Request {
  int32_t ImageID;
  std::string Pages;
  bool operator==(const Request&) const = default;
};

struct MenuFixture {
  // Doc No is a link field: a click there asks the pick list, which a test answers.
  testing::TScriptedGuiResponder script;
  ui::TScopedUi scoped{script};
  TLayout layout;
  TSearchSet set;
  TfraSMResults frame{nullptr};
  ui::TUiGrid& view = frame.grdResults();
  std::vector<Request> requests;

  // Column 1: the image icon (shown when the record has an ImageID); column 2: a web link icon
  // shown for every record with a DocNo; then the Doc No column.
  MenuFixture() {
    set.SetCriteria(new TCriteria(&set));
    AddLink("0", "Index.ImageID");
    AddLink("1", "Index.DocNo");
    auto* column = new TColumn(&layout.Columns());
    column->Name() = "Index.DocNo";
    column->Caption() = "Doc No";
    column->Visible() = "TRUE";
    layout.Columns().Add(column);
    frame.Layout = &layout;
    frame.OnViewImage = [this](TfraSMResults& sender, int32_t id, const std::string& pages) {
      EXPECT_EQ(&sender, &frame);
      requests.push_back({id, pages});
    };
  }
  void AddLink(const char* type, const char* visible) {
    auto* link = new TIconLink(&layout.IconLinks());
    link->LinkType() = type;
    link->IconID() = "0";
    link->Visible() = visible;
    link->LinkText() = "http://plat.example/?doc=Index.DocNo";
    layout.IconLinks().Add(link);
  }
  void Load(std::initializer_list<const char*> imageIds) {
    int n = 0;
    for (const char* imageId : imageIds) {
      auto* record = new TIndex(&set.Indexes());
      record->ID() = std::to_string(++n);
      record->DocNo() = "D" + std::to_string(n);
      record->ImageID() = imageId;
      set.Indexes().Add(record);
    }
    frame.LoadSearchSet(&set, false);
    frame.resize(600, 300);
    frame.show();
    QApplication::processEvents();
  }
  // Presses and releases Button over the cell (grid numbering), as the mouse does.
  void Click(int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    const QRect cell = view.visualRect(view.Grid().index(row - 1, col));
    ASSERT_TRUE(cell.isValid()) << "cell " << col << "," << row << " not shown";
    const QPointF local = cell.center();
    const QPointF global = view.viewport()->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
  }
  // Clicks the check box of a row's first cell with the mouse, where the style draws it.
  void Tick(int row) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(view.Grid().index(row - 1, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
  }
  ui::TColor RowColor(int row) const { return view.Grid().CellColor(2, row); }
  int Popups() const { return frame.mnuPopVI().PopupCount; }
  void Choose(const char* item) {
    QAction* action = frame.mnuPopVI().Item(item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }
};

TEST(ResultMenus, ImageMenuItemsInOrder) {
  MenuFixture f;
  const QList<QAction*> items = f.frame.mnuPopVI().actions();
  ASSERT_EQ(items.size(), 4);
  const char* captions[] = {"All Pages", "First Page", "First and Last Page", "Select Page"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i]->objectName().toStdString(), kPageModes[static_cast<size_t>(i)].Item);
    EXPECT_EQ(items[i]->text().toStdString(), captions[i]);
  }
}

// Each item sends the row's image with its page mode; a loose ImageID reads its leading digits.
TEST(ResultMenus, ChosenPageModeRequestsTheRowsImage) {
  struct Case {
    const char* item;
    int row;
    Request expected;
  } cases[] = {
      {"mnuVIAll", 1, {12345, "ALL"}},
      {"mnuVIFirst", 1, {12345, "FIRST"}},
      {"mnuVIFirstLast", 1, {12345, "FIRSTLAST"}},
      {"mnuVISelect", 1, {12345, "SELECT"}},
      {"mnuVIFirstLast", 2, {12, "FIRSTLAST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " row " + std::to_string(c.row));
    MenuFixture f;
    f.Load({"12345", "12a"});
    f.Click(1, c.row);
    ASSERT_EQ(f.Popups(), 1);
    EXPECT_EQ(f.view.CurrentRow(), c.row);
    EXPECT_TRUE(f.requests.empty());  // the menu asks; nothing is sent before a choice
    f.Choose(c.item);
    EXPECT_EQ(f.requests, std::vector<Request>{c.expected});
  }
}

// Clicks that must not open the image menu.
TEST(ResultMenus, OnlyALeftClickOnAnImageIconOpensTheMenu) {
  struct Case {
    const char* name;
    int col;
    int row;
    Qt::MouseButton button;
    bool withHandler;
    int gate;  // a left release's click closes the gate; other releases leave their button
  } cases[] = {
      {"row without an image", 1, 2, Qt::LeftButton, true, 2},
      {"web link icon", 2, 1, Qt::LeftButton, true, 2},
      {"layout column", 3, 1, Qt::LeftButton, true, 2},
      {"check box column", 0, 1, Qt::LeftButton, true, 2},
      {"right button", 1, 1, Qt::RightButton, true, 1},
      {"middle button", 1, 1, Qt::MiddleButton, true, 2},
      {"nobody to ask", 1, 1, Qt::LeftButton, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    if (!c.withHandler) f.frame.OnViewImage = nullptr;
    f.script.AnswerModal("frmPickList", [](QDialog&) { return int(ui::mrCancel); });
    f.Load({"500", ""});
    f.Click(c.col, c.row, c.button);
    EXPECT_EQ(f.Popups(), 0);
    EXPECT_EQ(f.frame.ClickGate, c.gate);
  }
}

// A left release lets one click through; a right release or a click without a release (the
// keyboard) does nothing.
TEST(ResultMenus, ClickGateLetsOneClickPerLeftRelease) {
  MenuFixture f;
  f.Load({"500"});
  f.view.SetCurrentRow(1);
  f.view.setCurrentIndex(f.view.Grid().index(0, 1));
  EXPECT_EQ(f.frame.ClickGate, 2);
  f.frame.grdResultsClick(QPoint(10, 10));  // no release yet
  EXPECT_EQ(f.Popups(), 0);
  f.frame.grdResultsMouseUp(Qt::RightButton);
  EXPECT_EQ(f.frame.ClickGate, 1);
  f.frame.grdResultsClick(QPoint(10, 10));
  EXPECT_EQ(f.Popups(), 0);
  EXPECT_EQ(f.frame.ClickGate, 2);
  f.frame.grdResultsMouseUp(Qt::LeftButton);
  f.frame.grdResultsClick(QPoint(10, 10));
  EXPECT_EQ(f.Popups(), 1);
  EXPECT_EQ(f.frame.mnuPopVI().LastPopupPos, QPoint(10, 10));
  f.frame.grdResultsClick(QPoint(10, 10));  // the same release again
  EXPECT_EQ(f.Popups(), 1);
}

// A tick marks the record and moves the highlight to its row, the row left taking back its
// colour; after a right-click on a link cell a tick still only ticks.
TEST(ResultMenus, ATickHighlightsItsRowAndOnlyTicks) {
  MenuFixture f;
  int picks = 0;
  f.Load({"500", "501", "502"});
  std::vector<std::pair<std::string, bool>> told;
  f.frame.OnTagChanged = [&](TfraSMResults&, const std::string& key, bool ticked) {
    told.emplace_back(key, ticked);
  };
  const ui::TColor band1 = f.RowColor(1), band2 = f.RowColor(2), band3 = f.RowColor(3);
  ASSERT_NE(band1, band2);

  f.Click(3, 1, Qt::RightButton);  // the Doc No cell of row 1: a link with a pick list
  f.Tick(2);
  f.script.AnswerModal("frmPickList", [&](QDialog&) {
    ++picks;
    return int(ui::mrCancel);
  });
  EXPECT_TRUE(f.set.Indexes().Items(1)->Selected);
  EXPECT_EQ(f.view.CurrentRow(), 2);
  EXPECT_EQ(f.RowColor(2), ui::RGBColor(255, 255, 200));
  EXPECT_EQ(f.RowColor(1), band1);

  f.Tick(3);
  EXPECT_TRUE(f.set.Indexes().Items(2)->Selected);
  EXPECT_EQ(f.RowColor(3), ui::RGBColor(255, 255, 200));
  EXPECT_EQ(f.RowColor(2), band2);
  f.Tick(3);
  EXPECT_FALSE(f.set.Indexes().Items(2)->Selected);
  EXPECT_EQ(f.RowColor(3), ui::RGBColor(255, 255, 200));
  f.Click(3, 1);  // a left click on the link still asks
  EXPECT_EQ(f.RowColor(3), band3);
  EXPECT_EQ(picks, 1);

  // From the keyboard: the highlight follows the tick, not the arrow key.
  QTest::keyClick(&f.view, Qt::Key_Home);
  QTest::keyClick(&f.view, Qt::Key_Down);
  ASSERT_EQ(f.view.CurrentRow(), 2);
  ASSERT_EQ(f.view.currentIndex().column(), 0);
  EXPECT_EQ(f.RowColor(1), ui::RGBColor(255, 255, 200));
  QTest::keyClick(&f.view, Qt::Key_Space);
  EXPECT_FALSE(f.set.Indexes().Items(1)->Selected);
  EXPECT_EQ(f.RowColor(2), ui::RGBColor(255, 255, 200));
  EXPECT_EQ(f.RowColor(1), band1);
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{
                      {"2", true}, {"3", true}, {"3", false}, {"2", false}}));
  EXPECT_EQ(f.Popups(), 0);
}

// A menu item with no record row current (the set emptied meanwhile) sends nothing.
TEST(ResultMenus, ChoiceWithoutARecordSendsNothing) {
  MenuFixture f;
  f.Load({"500"});
  f.Click(1, 1);
  ASSERT_EQ(f.Popups(), 1);
  f.frame.LoadSearchSet(nullptr, false);
  f.frame.mnuVIAllClick();
  EXPECT_TRUE(f.requests.empty());
}

}  // namespace
}  // namespace corvinel
