/*
 * Exercises the tree, tool bar and popup menu on real Qt widgets, so a QApplication must exist
 * before a test runs. One fixture builds a tree of five nodes and logs its selection changes, for
 * the tests of numbering, selection, deletion and the right click. Two more tests build the same
 * nodes in a plain QTreeWidget and take its row positions and pixels as the expected result. The
 * guard test swaps in a scripted responder, which collects error boxes instead of showing them,
 * and the tool bar and menu tests look items up by name.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/ui/Connect.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/UserInput.h"

namespace corvinel::ui {
namespace {

class TreeTest : public ::testing::Test {
 protected:
  // Also called from within a test, after Tree.Clear(), to build the same nodes again: it assigns
  // every node pointer and puts the recording OnChange back, but leaves the entries already in
  // Changes.
  void SetUp() override {
    QPixmap zero(4, 4), one(4, 4);
    zero.fill(Qt::red);
    one.fill(Qt::blue);
    // Two separate icons have different cache keys, which is how a test tells which of them a node
    // shows.
    Tree.SetImages({QIcon(zero), QIcon(one)});
    All = Tree.AddRoot("All");
    Parties = Tree.AddChild(All, "Parties");
    Properties = Tree.AddChild(All, "Properties");
    Tax = Tree.AddRoot("Tax Report");
    // Added last but placed under the first branch, so depth-first order (SMITH is 2) differs from
    // the order of creation (SMITH would be 4).
    Leaf = Tree.AddChild(Parties, "SMITH");
    // Image 1 while selected; the ordinary image index stays as the tree set it, which the
    // selection test expects to be 0.
    for (TTreeNode* n : Tree.Nodes()) n->SetSelectedIndex(1);
    Tree.OnChange = [this](TTreeNode* n) { Changes.push_back(n); };
    Tree.resize(200, 200);
  }
  TUiTree Tree;
  // Nodes belong to Tree: after Clear, or a Delete of their branch, these pointers must not be
  // followed until SetUp assigns them again.
  TTreeNode *All, *Parties, *Properties, *Tax, *Leaf;
  // One entry per OnChange call, in order; nullptr stands for a selection that was cleared.
  std::vector<TTreeNode*> Changes;
};

TEST_F(TreeTest, NodesAreNumberedDepthFirst) {
  std::vector<std::string> texts;
  for (TTreeNode* n : Tree.Nodes()) texts.push_back(n->Text());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"All", "Parties", "SMITH", "Properties", "Tax Report"}));
  EXPECT_EQ(Leaf->AbsoluteIndex(), 2);
  EXPECT_EQ(Tax->AbsoluteIndex(), 4);
  EXPECT_EQ(Leaf->Parent(), Parties);
  // Index counts among siblings, so the second child of All is 1, while its number in the whole
  // tree is 3.
  EXPECT_EQ(Properties->Index(), 1);
  EXPECT_EQ(Tree.Node(3), Properties);
  // Five nodes are numbered 0 to 4, so 5 is the first number out of range; likewise All has only
  // the children 0 and 1.
  EXPECT_THROW(Tree.Node(5), Exception);
  EXPECT_THROW(All->Item(2), Exception);
}

TEST_F(TreeTest, SelectionCallsOnChangeOnceAndShowsTheSelectedImage) {
  int data = 7;
  Leaf->Data = &data;
  Tree.SetSelected(Leaf);
  // Selecting the node that is already selected must add no second entry to Changes.
  Tree.SetSelected(Leaf);
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0], Leaf);
  EXPECT_EQ(Tree.Selected()->Data, &data);
  EXPECT_EQ(Tree.toolTip(), "SMITH");
  // Copies of a QIcon share its cache key, so equal keys mean the very image from the tree's list,
  // not merely a similar one.
  EXPECT_EQ(Leaf->icon(0).cacheKey(), Tree.Images()[1].cacheKey());
  EXPECT_EQ(All->icon(0).cacheKey(), Tree.Images()[0].cacheKey());
  // Clearing the selection is a change too: it is reported with nullptr, and Leaf gets its
  // ordinary image back.
  Tree.SetSelected(nullptr);
  EXPECT_EQ(Changes.back(), nullptr);
  EXPECT_EQ(Leaf->icon(0).cacheKey(), Tree.Images()[0].cacheKey());
}

TEST_F(TreeTest, DeletingTheSelectedBranchLeavesNoDanglingSelection) {
  Tree.SetSelected(Leaf);
  Tree.Delete(Parties);  // takes Leaf with it
  // Five nodes less Parties and its child SMITH.
  EXPECT_EQ(Tree.NodeCount(), 3);
  // Moving the selection also deals with the node selected before, so a pointer still held to the
  // deleted Leaf would be used here.
  Tree.SetSelected(Properties);
  EXPECT_EQ(Tree.Selected(), Properties);
  // Taken after the last selection, so the comparison below covers Clear alone.
  std::size_t before = Changes.size();
  Tree.Clear();
  EXPECT_EQ(Tree.NodeCount(), 0);
  EXPECT_EQ(Changes.size(), before);  // clearing reports no change per node
  EXPECT_EQ(Tree.Selected(), nullptr);
}

// Deleting the selected node (or a branch holding it) reports the selection change while the
// tree is whole: every node OnChange can reach is a live node of the tree, none of the deleted.
TEST_F(TreeTest, OnChangeDuringDeleteSeesOnlyWholeNodes) {
  // Nodes are named by caption because each case builds new ones; a pointer kept from an earlier
  // case would be stale.
  struct Case {
    const char* selected;
    const char* deleted;
    int nodesLeft;
  };
  // The third number is what remains of five nodes: a leaf takes away one, Parties takes SMITH
  // along and leaves three.
  const Case cases[] = {{"SMITH", "SMITH", 4},      // the selected leaf
                        {"SMITH", "Parties", 3},    // the branch above the selection
                        {"Parties", "Parties", 3},  // the selected branch
                        {"Tax Report", "Tax Report", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "select " << c.selected << ", delete " << c.deleted);
    // SetUp only adds nodes, so without Clear the second case would start with ten.
    Tree.Clear();  // a fresh tree per case
    SetUp();
    // Gives the first node with that caption, or nullptr; captions in the fixture are unique.
    auto byText = [&](const char* text) {
      for (TTreeNode* n : Tree.Nodes())
        if (n->Text() == text) return n;
      return static_cast<TTreeNode*>(nullptr);
    };
    TTreeNode* deleted = byText(c.deleted);
    Tree.SetSelected(byText(c.selected));
    // Collected before the deletion, while the node can still be asked for its children. Direct
    // children are enough, as no deleted branch here goes deeper. Afterwards the addresses are
    // only compared, never followed.
    std::vector<TTreeNode*> gone{deleted};
    for (int i = 0; i < deleted->Count(); ++i) gone.push_back(deleted->Item(i));
    int calls = 0;
    // Set after the selection is made, so calls counts only what Delete reports. The checks run
    // inside the handler, at the moment when a half-removed node would be visible.
    Tree.OnChange = [&](TTreeNode* now) {
      ++calls;
      std::vector<TTreeNode*> nodes = Tree.Nodes();
      // The deleted nodes must be out of the list by the time the handler runs, not just after
      // Delete returns.
      EXPECT_EQ(static_cast<int>(nodes.size()), c.nodesLeft);
      for (TTreeNode* n : nodes) {
        EXPECT_EQ(std::count(gone.begin(), gone.end(), n), 0);
        EXPECT_EQ(n->Tree(), &Tree);
        EXPECT_FALSE(n->Text().empty());
      }
      EXPECT_EQ(Tree.Selected(), now);
      if (now) {
        EXPECT_GE(now->AbsoluteIndex(), 0);
      }
    };
    Tree.Delete(deleted);
    // Each case deletes the selected node or its parent, so at least one change is due; a report
    // by way of an intermediate selection is allowed.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(Tree.NodeCount(), c.nodesLeft);
    // The selection may end at nullptr or at a surviving node, but at none of the deleted.
    EXPECT_EQ(std::count(gone.begin(), gone.end(), Tree.Selected()), 0);
  }
}

TEST_F(TreeTest, RightClickSelectsTheNodeUnderTheMouseThenCallsOnMouseDown) {
  Tree.show();
  // The rectangle is in viewport coordinates, which is why the event below goes to the viewport
  // and not to the tree itself.
  QPoint at = Tree.visualItemRect(Tax).center();
  std::vector<Qt::MouseButton> downs;
  Tree.OnMouseDown = [&](Qt::MouseButton b, const QPoint&) {
    downs.push_back(b);
    EXPECT_EQ(Tree.Selected(), Tax);  // already selected when the handler runs
  };
  QMouseEvent press(QEvent::MouseButtonPress, at, Tree.viewport()->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so the results can be checked without running
  // the event loop.
  QApplication::sendEvent(Tree.viewport(), &press);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0], Qt::RightButton);
  EXPECT_EQ(Changes.back(), Tax);
}

// Rows are as high as Qt's own tree makes them for the same nodes, through changes that make a
// row taller or plain again (the tree measures one row for all only while every row is plain).
TEST(TreeRowsTest, EveryRowIsAsHighAsQtsOwnTreeMakesIt) {
  TUiTree tree;
  QTreeWidget own;
  // These settings match the reference to TUiTree's layout; with a header or another indentation
  // the rows would differ for reasons that have nothing to do with the tree.
  own.setHeaderHidden(true);
  own.setRootIsDecorated(false);
  own.setIndentation(20);
  // nodes[i] and items[i] are the same row in the two trees. Every step below must change both
  // alike and keep the indexes in line.
  std::vector<TTreeNode*> nodes;
  std::vector<QTreeWidgetItem*> items;
  // A parent must stand before its children, since the loop looks it up among the nodes already
  // built.
  const struct {
    const char* caption;
    int parent;  // index of the parent node; -1: a root
  } shape[] = {{"All", -1},
               {"Parties", 0},
               {"Young, Lisa: 12/13/2023 (... - 12/13/2023)", 1},
               {"Other", -1},
               {"Bk 4100 Pg 1", 3}};
  for (const auto& node : shape) {
    const QString caption = QString::fromUtf8(node.caption);
    auto* item = new QTreeWidgetItem(QStringList{caption});
    if (node.parent < 0) {
      nodes.push_back(tree.AddRoot(node.caption));
      own.addTopLevelItem(item);
    } else {
      nodes.push_back(tree.AddChild(nodes[static_cast<std::size_t>(node.parent)], node.caption));
      items[static_cast<std::size_t>(node.parent)]->addChild(item);
    }
    items.push_back(item);
  }
  // Only the reference needs this call: the rows can match only if TUiTree shows its children
  // without being told to.
  own.expandAll();
  for (QTreeView* view : {static_cast<QTreeView*>(&tree), static_cast<QTreeView*>(&own)})
    view->resize(200, 400);
  QPixmap picture(4, 4);
  picture.fill(Qt::red);
  // The steps run in order on the same two trees, each on the state the one before left. The
  // larger font, for example, still holds when the pictures arrive, so moving a step changes what
  // the later ones test.
  const struct {
    const char* change;
    std::function<void()> apply;
  } steps[] = {
      {"plain captions", [] {}},
      {"a caption of two lines",
       [&] {
         nodes[2]->SetText("Young, Lisa\nand Thomas");
         items[2]->setText(0, QStringLiteral("Young, Lisa\nand Thomas"));
       }},
      {"the first caption of two lines",
       [&] {
         // Rows 0 and 2 now have two lines and the others one, so a height taken from the first
         // row would be wrong for rows 1, 3 and 4.
         nodes[0]->SetText("All\nsearches");
         items[0]->setText(0, QStringLiteral("All\nsearches"));
       }},
      {"one line again",
       [&] {
         for (std::size_t i : {std::size_t{0}, std::size_t{2}}) {
           nodes[i]->SetText("Plain");
           items[i]->setText(0, QStringLiteral("Plain"));
         }
       }},
      {"a character only another face has",  // one line, but the other face's height
       [&] {
         nodes[4]->setText(0, QString::fromUtf8("Bk 4100 \u2A3F Pg 1"));
         items[4]->setText(0, QString::fromUtf8("Bk 4100 \u2A3F Pg 1"));
       }},
      {"a larger font",
       [&] {
         QFont font = tree.font();
         font.setPixelSize(30);
         tree.setFont(font);
         own.setFont(font);
       }},
      {"pictures taller than the text, but not on every row",
       [&] {
         tree.setIconSize(QSize(48, 48));
         own.setIconSize(QSize(48, 48));
         tree.SetImages({QIcon(picture)});
         // Index -1 means no picture; items[3] is left out below to match.
         nodes[3]->SetImageIndex(-1);  // one row without
         for (QTreeWidgetItem* item : items)
           if (item != items[3]) item->setIcon(0, QIcon(picture));
       }},
      {"a node added under pictures",
       [&] {
         // Last in the vectors but not on screen: as a child of All it stands above "Other", so
         // the rows below it move down.
         nodes.push_back(tree.AddChild(nodes[0], "Added"));
         items.push_back(new QTreeWidgetItem(items[0], QStringList{QStringLiteral("Added")}));
         items.back()->setIcon(0, QIcon(picture));
       }},
      {"no pictures",
       [&] {
         // An empty list takes the pictures from all nodes at once, while the reference has to be
         // cleared item by item.
         tree.SetImages({});
         for (QTreeWidgetItem* item : items) item->setIcon(0, QIcon());
       }},
      {"a deleted node",
       [&] {
         // Removes the "Added" row from both trees; deleting a QTreeWidgetItem takes it out of its
         // widget. The stale pointers are dropped so that the checks below don't use them.
         tree.Delete(nodes.back());
         delete items.back();
         nodes.pop_back();
         items.pop_back();
       }},
  };
  for (const auto& step : steps) {
    step.apply();
    // Lays the rows out now; Qt would otherwise put the work off until later.
    tree.doItemsLayout();
    own.doItemsLayout();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(tree.visualItemRect(nodes[i]).height(), own.visualItemRect(items[i]).height())
          << step.change << ": " << nodes[i]->Text();
      // The top depends on the heights of all rows above, so this also catches an error in a row
      // that was placed wrongly or left out.
      EXPECT_EQ(tree.visualItemRect(nodes[i]).top(), own.visualItemRect(items[i]).top())
          << step.change << ": " << nodes[i]->Text();
    }
  }
}

// The tree draws its nodes exactly as Qt's own tree draws the same items, at widths that
// leave captions whole, elide them, or leave no room at all, selected or not.
TEST(TreeDrawingTest, NodesLookAsInQtsOwnTree) {
  const char* captions[] = {
      "All",
      "Young, Lisa: 12/13/2023 09:41 (... - 12/13/2023)",
      "Lt 6 Blk 2 Oak Hills Subdivision, Phase 2: 12/13/2023 (01/01/1990 - 12/13/2023)",
      "Tax Status:172 Acorn Lane",
      "Trailing space, long enough to be elided at most widths ",
      "Bk 4100 \u2A3F Pg 1, a character only another face has, long enough",
      "Already elided\u2026 and then some more words to elide",
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
      "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
      "x",
  };
  // Six widths, each without and with a selection, make twelve comparisons, each on a fresh pair
  // of trees so that no state carries over.
  for (int width : {40, 90, 143, 177, 260, 700}) {
    for (bool selected : {false, true}) {
      TUiTree tree;
      QTreeWidget own;
      own.setHeaderHidden(true);
      own.setRootIsDecorated(false);
      own.setIndentation(20);
      own.setMouseTracking(true);
      // Captions of any characters, as a caller may set them on a node.
      TTreeNode* root = tree.AddRoot("");
      root->setText(0, QString::fromUtf8(captions[0]));
      auto* ownRoot = new QTreeWidgetItem(&own, QStringList{QString::fromUtf8(captions[0])});
      ownRoot->setIcon(0, QIcon());  // as the tree gives a node without a picture
      ownRoot->setExpanded(true);
      TTreeNode* last = root;
      QTreeWidgetItem* ownLast = ownRoot;
      // Every other caption is a child of the first, so it is drawn indented and has less width
      // than the viewport.
      for (std::size_t i = 1; i < std::size(captions); ++i) {
        last = tree.AddChild(root, "");
        last->setText(0, QString::fromUtf8(captions[i]));
        ownLast = new QTreeWidgetItem(ownRoot, QStringList{QString::fromUtf8(captions[i])});
        ownLast->setIcon(0, QIcon());
      }
      if (selected) {
        tree.SetSelected(last);
        own.setCurrentItem(ownLast);
      }
      for (QTreeView* view : {static_cast<QTreeView*>(&tree), static_cast<QTreeView*>(&own)})
        view->resize(width, 400);
      // grab() renders a widget even when it was never shown, so no window has to appear.
      const QImage drawn = tree.viewport()->grab().toImage();
      const QImage expected = own.viewport()->grab().toImage();
      // Two null images compare equal, so without this check a failed grab could pass as a match.
      ASSERT_FALSE(expected.isNull());
      EXPECT_TRUE(drawn == expected) << "width " << width << (selected ? ", selected" : "");
    }
  }
}

// A handler that throws, reached by the mouse, by a timer or by a signal, shows the exception's
// message in an error box under the application title; the exception goes no further, and the
// same handler runs again at the next click.
TEST(UserActionGuardTest, AnExceptionLeavingAHandlerIsShownAndGoesNoFurther) {
  testing::TScriptedResponder user;
  // Sends prompts to the responder for the length of the test, so an error box is recorded and
  // doesn't wait for a click.
  TScopedUi scoped(user);
  // The title is shared by the whole process, so it is kept here and put back at the end for the
  // tests that follow.
  const std::string title = ApplicationTitle();
  SetApplicationTitle("Examiner");
  QWidget window;
  window.resize(600, 300);
  auto* bar = new TUiToolBar(&window);
  auto* tree = new TUiTree(&window);
  tree->setGeometry(0, 60, 300, 200);
  TTreeNode* node = tree->AddRoot("All");
  int runs = 0;
  // Counts before it throws, so runs tells that the handler was entered even though it never
  // returns normally.
  auto fail = [&runs](const char* message) {
    ++runs;
    throw Exception(message);
  };
  QAction* save = MakeAction(&window, "actSave", "Save", "", [&] { fail("Order 17 is locked."); });
  QToolButton* saveButton = bar->AddButton(save, "ToolButton1");
  // Throws a standard exception and not the library's own Exception, so the guard must handle
  // both.
  QToolButton* plain = bar->AddButton("btnPlain", "Plain", "", [&] {
    ++runs;
    throw std::runtime_error("A plain failure");
  });
  tree->OnMouseDown = [&](Qt::MouseButton, const QPoint&) { fail("The tree failed."); };
  // A slot taking fewer arguments than its signal gives, as a member of the receiver.
  struct TReceiver : QObject {
    int* runs = nullptr;
    void Clicked() {
      ++*runs;
      throw Exception("The member failed.");
    }
  } receiver;
  receiver.runs = &runs;
  auto* other = new QToolButton(&window);
  other->setGeometry(400, 10, 80, 30);
  // Connect supplies the guard here; with QObject::connect the exception would leave through Qt's
  // event delivery.
  Connect(other, &QToolButton::clicked, &receiver, &TReceiver::Clicked);
  window.show();
  QApplication::processEvents();

  const QPoint onNode = tree->visualItemRect(node).center();
  const struct {
    const char* what;
    std::function<void()> act;
    const char* message;
  } cases[] = {
      {"action's button", [&] { testing::MouseClick(*saveButton); }, "Order 17 is locked."},
      {"plain button", [&] { testing::MouseClick(*plain); }, "A plain failure"},
      {"tree", [&] { testing::MouseClick(*tree->viewport(), Qt::RightButton, onNode); },
       "The tree failed."},
      {"member slot", [&] { testing::MouseClick(*other); }, "The member failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second round shows that the handler is still connected after it has thrown once.
    for (int time = 0; time < 2; ++time) {
      user.Clear();
      runs = 0;
      // An exception that got past the guard would surface here.
      EXPECT_NO_THROW(c.act());
      EXPECT_EQ(runs, 1);
      const std::vector<TUiMessage> shown = user.Messages();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].Text, c.message);
      EXPECT_EQ(shown[0].Caption, "Examiner");
      EXPECT_EQ(shown[0].Type, TMsgDlgType::mtError);
      EXPECT_EQ(shown[0].Buttons, mbOK);
    }
  }

  // A timer's handler, run by the event loop.
  user.Clear();
  QTimer timer;
  timer.setSingleShot(true);
  Connect(&timer, &QTimer::timeout, &window, [&] { fail("The timer failed."); });
  timer.start(0);
  // Stops at the first message or after 50 rounds, so a timer that never fires fails the
  // comparison below and doesn't hang the test.
  for (int i = 0; i < 50 && user.Messages().empty(); ++i) QApplication::processEvents();
  EXPECT_EQ(user.Texts(), std::vector<std::string>{"The timer failed."});
  SetApplicationTitle(title);
}

TEST(ToolBarTest, ButtonsSeparatorsAndVisibilityByName) {
  TUiToolBar bar;
  int saves = 0, scans = 0;
  QAction* save = MakeAction(&bar, "actSave", "Save", "Save searches.", [&] { ++saves; });
  QAction* mail = MakeAction(&bar, "actMail", "Mail", "");
  bar.AddButton(save, "tbSave");
  bar.AddSeparator();
  bar.AddButton(mail);
  bar.AddSeparator("tbLegalSep");
  bar.AddButton("tlbScanOnDemand", "Scan On Demand", "", [&] { ++scans; });
  // A button added without a name goes by its action's object name, and a separator without one is
  // listed as "|".
  EXPECT_EQ(bar.Layout(),
            (std::vector<std::string>{"tbSave", "|", "actMail", "tbLegalSep", "tlbScanOnDemand"}));
  EXPECT_EQ(bar.Button("tbSave")->text(), "Save");
  EXPECT_EQ(bar.Button("tbSave")->toolTip(), "Save searches.");
  EXPECT_EQ(bar.Button("tbSave")->size(), QSize(115, 30));
  bar.Button("tbSave")->click();
  bar.Button("tlbScanOnDemand")->click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(scans, 1);
  bar.SetButtonVisible("actMail", false);
  bar.SetButtonVisible("tbLegalSep", false);
  // The bar is never shown, so QWidget::isVisible would be false for every button; ButtonVisible
  // has to report what was set, or the check on tbSave would fail.
  EXPECT_FALSE(bar.ButtonVisible("actMail"));
  EXPECT_FALSE(bar.ButtonVisible("tbLegalSep"));
  EXPECT_TRUE(bar.ButtonVisible("tbSave"));
  // An unknown name is an error when changing a button, but gives just nullptr when looking one
  // up.
  EXPECT_THROW(bar.SetButtonVisible("tbNone", false), Exception);
  EXPECT_EQ(bar.Button("tbNone"), nullptr);
}

TEST(PopupMenuTest, RadioItemsKeepTagsAndPopupRunsOnPopupWithoutBlocking) {
  TUiPopupMenu menu("mnuFilter");
  int picked = -1;
  const char* names[] = {"All", "Selected", "Conveyances"};
  // The tag is captured by value, as each handler runs after the loop has ended; the item with tag
  // 0 starts out checked.
  for (int tag = 0; tag < 3; ++tag)
    menu.AddRadioItem(std::string("mnu") + names[tag], names[tag], tag, tag == 0,
                      [&picked, tag] { picked = tag; });
  // Triggering one radio item runs its handler, checks it and unchecks "All", which was checked at
  // the start.
  menu.Item("mnuConveyances")->trigger();
  EXPECT_EQ(picked, 2);
  EXPECT_TRUE(menu.Item("mnuConveyances")->isChecked());
  EXPECT_FALSE(menu.Item("mnuAll")->isChecked());
  EXPECT_EQ(TUiPopupMenu::Tag(*menu.Item("mnuConveyances")), 2);

  int popups = 0;
  menu.OnPopup = [&] {
    ++popups;
    menu.Item("mnuSelected")->setVisible(false);
  };
  // Returns while the menu is still open; a blocking call would wait here for a user, so the test
  // closes the menu itself at the end.
  menu.Popup(QPoint(10, 20));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu.PopupCount, 1);
  EXPECT_EQ(menu.LastPopupPos, QPoint(10, 20));
  EXPECT_FALSE(menu.Item("mnuSelected")->isVisible());
  menu.close();
}

}  // namespace
}  // namespace corvinel::ui
