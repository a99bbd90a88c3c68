// The SearchManager control driven through its dispatch interface against the service program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchManagerImpl.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/SearchManagerHarness.h"
#include "tests/support/UserInput.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using com::Variant;
using testing::FiredEvent;
using testing::SearchManagerTest;

TEST_F(SearchManagerTest, DisplayLoadsTheOrderIntoTheTree) {
  Display("1001");
  EXPECT_EQ(Tree(), (std::vector<std::string>{
                        "All",
                        "  Parties",
                        "  Properties",
                        "    Lt 5 Blk 2 Oak Hills: 01/17/2024 09:05 (... - 01/10/2024)",
                        "  Other",
                        "    Bk 812 Pg 44: 01/16/2024 14:30 (01/01/1990 - 01/10/2024)",
                        "     (Pid 12-34-567): 01/18/2024 10:00 (01/01/2000 - 01/10/2024)",
                        "    Doc# 99-1: 01/19/2024 11:00 (01/01/2000 - 01/10/2024)",
                    }));
  // The set itself keeps the dots.
  EXPECT_EQ(Frame().Client()->Order->SearchSets().Items(1)->MDYEffectiveDateFrom(), "...");
  EXPECT_EQ(ui::FromQString(Frame().lblOrderNo().text()),
            "Order No: 1001          County: Du Page");
  EXPECT_EQ(ui::FromQString(Frame().lblEffDate().text()), "Effective Date: 01/10/2024");
  // The last search added is the selected one; its two-record grid gives the hit count.
  EXPECT_EQ(Frame().tvSearches().Selected(), NodeNamed("Doc# 99-1"));
  EXPECT_EQ(ui::FromQString(Frame().lblHits().text()), "1 Hits");

  // The client: compressed requests to the link service, the order asked for by its number.
  const auto requests = service_->Requests();
  auto load = std::find_if(requests.begin(), requests.end(),
                           [](const auto& r) { return r.Action == "LOADORDER"; });
  ASSERT_NE(load, requests.end());
  EXPECT_TRUE(load->Compressed);
  EXPECT_EQ(load->Param("OrderID"), "1001");
  const std::vector<std::string> actions = Actions();
  EXPECT_LT(std::find(actions.begin(), actions.end(), "GETNICKNAMEFILEVERSION"),
            std::find(actions.begin(), actions.end(), "LOADORDER"));
  EXPECT_TRUE(ui_.Messages().empty());
}

// The client Display makes: compressed, the control's user, county and company in its URLs;
// the order number once the order it names is asked for (the order loaded then replaces the
// company and the user).
TEST_F(SearchManagerTest, DisplayConnectsWithTheControlsUserAndCompany) {
  Display("1001");
  const auto requests = service_->Requests();
  auto load = std::find_if(requests.begin(), requests.end(),
                           [](const auto& r) { return r.Action == "LOADORDER"; });
  ASSERT_NE(load, requests.end());
  ASSERT_NE(load, requests.begin());
  for (auto r = requests.begin(); r != requests.end(); ++r) {
    SCOPED_TRACE(r->Action);
    EXPECT_EQ(r->Param("Compression"), "COMPRESSION_UZIP");
    EXPECT_EQ(r->Param("UserID"), "u17");
    EXPECT_EQ(r->Param("County"), "Du Page");
    if (r <= load) {
      EXPECT_EQ(r->Param("Company"), "Acme Title");
      EXPECT_EQ(r->Param("OrderID"), r == load ? "1001" : "");
    }
  }
  EXPECT_EQ(Frame().Client()->UserName, "Jane Examiner");
}

TEST_F(SearchManagerTest, AnOrderWithoutSearchesShowsTheEmptyGroups) {
  Display("2002");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"All", "  Parties", "  Properties", "  Other"}));
}

TEST_F(SearchManagerTest, ReportNodesFollowTheSettings) {
  countySettings_ = ("ShowTaxLink=TRUE\r\nShowImageLink=1\r\n");
  Display("2002");
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{"All", "  Parties", "  Properties", "  Other",
                                      "Tax Status (No Address specified)", "Property Viewer"}));
  EXPECT_EQ(Frame().TaxNode, NodeNamed("Tax Status"));
  EXPECT_EQ(Frame().PropertyViewerNode, NodeNamed("Property Viewer"));
}

TEST_F(SearchManagerTest, ToolBarFollowsSettingsAndSearchMode) {
  struct Case {
    const char* settings;
    const char* mode;
    std::vector<std::string> hidden;
    bool treeShown;
  };
  // Layout is off in the built-in settings; View Index and Scan On Demand are off in the form.
  const std::vector<std::string> designed = {"tbViewIndex", "tlbScanOnDemand", "tbLegalSep",
                                             "tbLegal", "tbLayout"};
  const Case cases[] = {
      {"", "", designed, true},
      {"", "cvlclassic", designed, true},  // the modes are matched with their letter case
      {"",
       "CVLCLASSIC",
       {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton10", "ToolButton13", "tbViewIndex",
        "tlbScanOnDemand", "tbLegalSep", "tbLegal", "tbLayout"},
       true},
      {"",
       "CVLBUYERSEARCH",
       {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton6", "ToolButton10",
        "ToolButton13", "tbViewIndex", "tlbScanOnDemand", "tbLegalSep", "tbLegal", "tbLayout"},
       false},
      {"ShowMailButton=false\r\nShowASAButton=FALSE\r\nShowLayoutButton=False\r\n"
       "EnableIndexViewer=-1\r\nEnableScanOnDemand=TRUE\r\n",
       "",
       {"ToolButton13", "ToolButton10", "tbLayout", "tbLegalSep", "tbLegal"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " / " + c.settings);
    TearDown();
    SetUp();
    countySettings_ = (c.settings);
    Set("SearchMode", c.mode);
    Set("Buyer", "SMITH JOHN");
    // The search modes open New Search at once: the examiner closes the criteria dialog.
    ui_.AnswerModal("frmSearch", [](QDialog&) { return ui::mrCancel; });
    Display("2002");
    std::vector<std::string> hidden;
    for (const std::string& name : Frame().ToolBar1().Layout())
      if (name != "|" && !Frame().ToolBar1().ButtonVisible(name)) hidden.push_back(name);
    std::sort(hidden.begin(), hidden.end());
    std::vector<std::string> expected = c.hidden;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
    EXPECT_EQ(!Frame().panLeft().isHidden(), c.treeShown);
    if (!c.treeShown) {
      EXPECT_EQ(Frame().BuyerName, "SMITH JOHN");
    }
  }
}

TEST_F(SearchManagerTest, TheExaminerDragsTheSplitterToWidenTheSearchTree) {
  Display("2002");
  QWidget& window = *Frame().window();
  window.resize(1085, 400);
  window.show();
  QApplication::processEvents();
  QWidget& left = Frame().panLeft();
  EXPECT_EQ(left.width(), 143);
  QSplitter& splitter = Frame().Splitter();
  QSplitterHandle* handle = splitter.handle(1);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(handle->isVisible());
  const QPoint at(handle->width() / 2, handle->height() / 2);
  auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, handle->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseMove, at + QPoint(120, 0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at + QPoint(120, 0), Qt::NoButton);
  QApplication::processEvents();
  EXPECT_NEAR(left.width(), 143 + 120, 2);  // the handle's grip point may round by a pixel
  EXPECT_EQ(Frame().tvSearches().width(), left.width());
  // and back, but never to nothing
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseMove, at - QPoint(1000, 0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at - QPoint(1000, 0), Qt::NoButton);
  QApplication::processEvents();
  EXPECT_GT(left.width(), 0);
  EXPECT_LT(left.width(), 143);
  window.hide();
}

// The panes go into the splitter empty and the right one is styled there: the tree stays left,
// the handle keeps the right pane's name, and the right pane still paints white.
TEST_F(SearchManagerTest, TheRightPaneIsWhiteBesideTheTree) {
  Display("2002");
  QWidget& window = *Frame().window();
  window.resize(1024, 768);
  window.show();
  QApplication::processEvents();
  QSplitter& splitter = Frame().Splitter();
  ASSERT_EQ(splitter.count(), 2);
  EXPECT_EQ(splitter.widget(0), &Frame().panLeft());
  EXPECT_EQ(splitter.widget(1), &Frame().panRight());
  EXPECT_EQ(splitter.handle(1)->objectName().toStdString(), "qt_splithandle_panRight");
  const QImage shot = Frame().panRight().grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixelColor(0, 5), QColor(Qt::white));  // left of the first heading label
  EXPECT_NE(Frame().window()->grab().toImage().pixelColor(1, 1),
            QColor(Qt::white));  // the form's border
  window.hide();
}

TEST_F(SearchManagerTest, PrintButtonLosesItsMenuWhenSettingsSaySo) {
  Display("2002");
  EXPECT_EQ(Frame().ToolBar1().Button("ToolButton12")->menu(), &Frame().mnuPrintDocs());
  TearDown();
  SetUp();
  countySettings_ = ("ShowPrintAllMenu=false\r\n");
  Display("2002");
  EXPECT_NE(Frame().ToolBar1().Button("ToolButton12")->popupMode(), QToolButton::InstantPopup);
}

TEST_F(SearchManagerTest, ResultsFramesAreMadeWhenTheirNodeIsFirstShown) {
  Display("1001");
  // Only the search selected at the end was shown; the group nodes above it were not.
  std::vector<ui::TTreeNode*> withFrames, groups;
  for (ui::TTreeNode* node : Frame().tvSearches().Nodes()) {
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    if (!object) continue;
    if (object->Results.Made()) withFrames.push_back(node);
    if (node->Count() > 0) groups.push_back(node);
  }
  ASSERT_FALSE(groups.empty());
  for (ui::TTreeNode* node : withFrames) EXPECT_EQ(node->Count(), 0) << node->Text();
  EXPECT_EQ(Frame().findChildren<TfraSMResults*>().size(), withFrames.size());

  // Shown later, a group's frame is made then, with the node's settings and callbacks.
  ui::TTreeNode* group = groups.front();
  Frame().tvSearches().SetSelected(group);
  TfraSMResults* results = TfraSearchManager::NodeObject(group)->Results.Made();
  ASSERT_TRUE(results);
  EXPECT_FALSE(results->isHidden());
  EXPECT_EQ(results->SearchManager, &Frame());
  EXPECT_EQ(results->Layout, Frame().Layout);
  EXPECT_TRUE(results->OnTagChanged);
  EXPECT_TRUE(results->OnViewHTML);
  EXPECT_EQ(Frame().findChildren<TfraSMResults*>().size(), withFrames.size() + 1);
}

// Display selects each search as it adds it; only the one selected at the end is shown, and the
// frame in view is always the selected node's, with its own rows and hit count. What showing
// writes into a set (the printer settings of its criteria) reaches every search all the same.
TEST_F(SearchManagerTest, TheFrameInViewIsTheSelectedNodesAndPassedSearchesKeepTheirStamp) {
  countySettings_ =
      "CriteriaUseAlternatePrinter=TRUE\r\nAlternatePrintDriver=Label Writer\r\n"
      "AlternatePrintLabel=Bin 2\r\n";
  Display("1001");
  auto frameInView = [this]() -> TfraSMResults* {
    TfraSMResults* inView = nullptr;
    for (TfraSMResults* results : Frame().findChildren<TfraSMResults*>()) {
      if (!results->isVisibleTo(&Frame())) continue;
      EXPECT_EQ(inView, nullptr) << "two frames in view";
      inView = results;
    }
    return inView;
  };
  auto expectShown = [&](ui::TTreeNode* node) {
    SCOPED_TRACE(node->Text());
    ASSERT_EQ(Frame().tvSearches().Selected(), node);
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    TfraSMResults* shown = frameInView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, object->Results.Made());
    EXPECT_EQ(shown->SearchSet, object->GetSearchSet());
    const int rows = shown->grdResults().Grid().RowCount() - 1;
    EXPECT_EQ(rows > 0, object->GetSearchSet()->Indexes().Count() > 0);
    EXPECT_EQ(ui::FromQString(Frame().lblHits().text()), std::to_string(rows) + " Hits");
  };
  ui::TTreeNode* last = NodeNamed("Doc# 99-1");
  ASSERT_NE(last, nullptr);
  expectShown(last);
  // The searches passed on the way got no frame.
  EXPECT_EQ(Frame().findChildren<TfraSMResults*>().size(), 1u);

  TSearchSets& sets = Frame().Client()->Order->SearchSets();
  ASSERT_EQ(sets.Count(), 4);
  for (int i = 0; i < sets.Count(); ++i) {
    SCOPED_TRACE(i);
    const TSearchOptions& options = *sets.Items(i)->Criteria()->SearchOptions();
    EXPECT_EQ(options.EnableAlternatePrinter(), "TRUE");
    EXPECT_EQ(options.AlternatePrintDriver(), "Label Writer");
    EXPECT_EQ(options.AlternatePrintLabel(), "Bin 2");
  }

  // A search passed on the way shows its own records when it is selected, and so does the
  // search shown first, again.
  for (const char* name : {"Bk 812", "Lt 5 Blk 2", "Doc# 99-1"}) {
    Frame().tvSearches().SetSelected(NodeNamed(name));
    expectShown(NodeNamed(name));
  }
}

TEST_F(SearchManagerTest, ViewRequestsReachTheHost) {
  Display("1001");
  ui::TTreeNode* book = NodeNamed("Bk 812");
  Frame().tvSearches().SetSelected(book);
  TfraSMResults& results = *TfraSearchManager::NodeObject(book)->Results;
  ASSERT_TRUE(results.OnViewImage);
  ASSERT_TRUE(results.OnViewHTML);
  EXPECT_EQ(Get("LastStreetAddress"), "");  // nothing viewed yet
  EXPECT_EQ(Get("LastPID"), "");

  results.OnViewImage(results, 9001, "FIRSTLAST");
  results.OnViewHTML(results, "http://plat.example/view?id=7");
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].Id, evOnDblClick);
  EXPECT_EQ(events_[0].SMAction, "ViewImage");
  EXPECT_EQ(events_[0].ImageID, 9001);
  EXPECT_EQ(events_[0].Pages, "FIRSTLAST");
  EXPECT_EQ(events_[1].Id, evOnDblClick);
  EXPECT_EQ(events_[1].SMAction, "ViewHTML");
  EXPECT_EQ(events_[1].LinkURI, "http://plat.example/view?id=7");
  EXPECT_EQ(com::GetProperty(*control_, "ImageID").ToInt32(), 9001);

  // What the host writes stays until the next request.
  Set("SMAction", "Handled");
  EXPECT_EQ(Get("SMAction"), "Handled");
  // Setters of the Last properties accept anything and change nothing.
  Set("LastCity", "Elsewhere");
  EXPECT_EQ(Get("LastCity"), "");

  // The page address replaced LinkURI: the next Display hands it to the new client.
  Set("LinkURI", service_->BaseURL("/viewed"));
  service_->ClearRequests();
  Display("1001");
  const auto requests = service_->Requests();
  auto load = std::find_if(requests.begin(), requests.end(),
                           [](const auto& r) { return r.Action == "LOADORDER"; });
  ASSERT_NE(load, requests.end());
  EXPECT_EQ(load->Base, "/viewed");
}

// The image icon of a result row, clicked with the mouse, asks through its page menu; the host's
// sink reads the request inside its handler.
TEST_F(SearchManagerTest, ImageIconPageModeReachesTheHost) {
  Display("1001");
  QWidget& form = control_->Form();
  form.resize(1000, 600);
  form.show();
  ui::TTreeNode* book = NodeNamed("Bk 812");
  ASSERT_NE(book, nullptr);
  Frame().tvSearches().SetSelected(book);
  QApplication::processEvents();
  TfraSMResults& results = *TfraSearchManager::NodeObject(book)->Results;
  ui::TUiGrid& grid = results.grdResults();
  ASSERT_TRUE(results.GridShown());
  ASSERT_GE(results.FirstLayoutColumn, 2);  // the default layout's image icon is column 1
  ASSERT_EQ(results.RecordAtRow(1)->ImageID(), "9001");

  // Only the requests matter here (showing the form fires its own events).
  auto requests = [this] {
    std::vector<FiredEvent> r;
    for (const FiredEvent& e : events_)
      if (e.Id == evOnDblClick) r.push_back(e);
    return r;
  };
  // Who asks: the frame's request as the control set it, seen on its way.
  std::vector<QObject*> senders;
  Frame().OnViewImage = [this, &senders, host = Frame().OnViewImage](QObject* sender, int32_t id,
                                                                     const std::string& pages) {
    senders.push_back(sender);
    host(sender, id, pages);
  };
  const QPointF at = grid.visualRect(grid.Grid().index(0, 1)).center();
  const QPointF global = grid.viewport()->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, global, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &e);
  }
  ASSERT_EQ(results.mnuPopVI().PopupCount, 1);
  EXPECT_TRUE(requests().empty());
  results.mnuPopVI().Item("mnuVIFirstLast")->trigger();
  results.mnuPopVI().hide();

  const std::vector<FiredEvent> sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].SMAction, "ViewImage");
  EXPECT_EQ(sent[0].ImageID, 9001);
  EXPECT_EQ(sent[0].Pages, "FIRSTLAST");
  // The frame asks in its own name, not in the results frame's; the Last properties keep
  // reporting no record.
  EXPECT_EQ(senders, std::vector<QObject*>{&Frame()});
  EXPECT_FALSE(control_->LastRecord);
  EXPECT_EQ(Get("LastStreetAddress"), "");
}

// Before Display there is no order: every action of the frame, clicked, does nothing.
TEST_F(SearchManagerTest, BeforeAnOrderIsOpenTheFrameActionsDoNothing) {
  QWidget& form = control_->Form();
  form.resize(1900, 800);  // wide enough for every button on the bar itself
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(Frame().Client(), nullptr);
  const std::vector<std::string> tree = Tree();
  // Save, Cancel, Analyze, Layout and the legal button's own action.
  for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton10", "tbLayout", "tbLegal"}) {
    SCOPED_TRACE(name);
    auto* button = Frame().findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    testing::MouseClick(*button, Qt::LeftButton, QPoint(8, button->height() / 2));
  }
  // The legal menu's items, picked with the mouse.
  ui::TUiPopupMenu& legals = Frame().mnuLegals();
  for (const char* name : {"actLegalIndexView", "actLegalView", "actLegalFilter"}) {
    SCOPED_TRACE(name);
    legals.popup(form.mapToGlobal(QPoint(20, 20)));
    QAction* item = legals.Item(name);
    ASSERT_NE(item, nullptr);
    testing::MouseClick(legals, Qt::LeftButton, legals.actionGeometry(item).center());
    legals.hide();
  }
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_TRUE(service_->Requests().empty());
  EXPECT_EQ(Tree(), tree);
  EXPECT_EQ(Frame().Client(), nullptr);

  // The control lives on: an order opens as always.
  Display("1001");
  EXPECT_NE(NodeNamed("Bk 812"), nullptr);
}

// Opening another order shows none of the old order's hits.
TEST_F(SearchManagerTest, AnotherOrderDropsTheOldHitCount) {
  Display("1001");
  ui::TTreeNode* book = NodeNamed("Bk 812");
  ASSERT_NE(book, nullptr);
  Frame().tvSearches().SetSelected(book);
  ASSERT_NE(ui::FromQString(Frame().lblHits().text()), "");
  Display("2002");
  EXPECT_EQ(Frame().tvSearches().Selected(), nullptr);
  EXPECT_EQ(ui::FromQString(Frame().lblHits().text()), "");
}

TEST_F(SearchManagerTest, DisplayFailsWithTheClientsMessage) {
  service_->SetFailure("LOADORDER", tools::ParseFailRule("status:500:Busy"));
  com::DispId id = 0;
  ASSERT_EQ(control_->GetIDsOfNames(u"display", id), com::S_OK);
  com::TArguments args{Variant::FromAnsi("1001"), Variant::FromAnsi("Du Page")};
  com::ExcepInfo excep;
  Variant result;
  EXPECT_EQ(control_->Invoke(id, com::DISPATCH_METHOD, args, &result, &excep),
            com::DISP_E_EXCEPTION);
  EXPECT_TRUE(com::Failed(excep.code));
  const std::string message = kMsgCountyNotAvailable;
  EXPECT_EQ(text::WideToAnsi(excep.description), message);
  ASSERT_EQ(ui_.Texts(), std::vector<std::string>{message});
}

TEST_F(SearchManagerTest, AnEarlierClientLivesAsLongAsItsTree) {
  Display("1001");
  EXPECT_FALSE(Frame().HoldsRetiredClient());
  // A second order that fails to load leaves the first order's tree, whose grids still use
  // the first client.
  service_->SetFailure("LOADORDER", tools::ParseFailRule("status:500"));
  EXPECT_THROW(Display("1001"), com::EOleError);
  EXPECT_TRUE(Frame().HoldsRetiredClient());
  ui::TTreeNode* all = Frame().AllNode;
  ASSERT_NE(all, nullptr);
  Frame().tvSearches().SetSelected(all);
  EXPECT_EQ(TfraSearchManager::NodeObject(all)->GetSearchSet()->Indexes().Count(), 3);
  // A load that succeeds rebuilds the tree: the old client is freed.
  service_->ClearFailures();
  Display("2002");
  EXPECT_FALSE(Frame().HoldsRetiredClient());
  EXPECT_EQ(Tree().size(), 4u);
}

TEST_F(SearchManagerTest, CancelThatFailsAfterTheReloadLeavesNoNodeOnAFreedSet) {
  Display("1001");
  const std::vector<std::string> shown = Tree();
  ASSERT_GT(Frame().Client()->Order->SearchSets().Count(), 0);
  // The order reloads (its old sets are freed), then the analysis settings fail.
  service_->SetFailure("SASETTINGSLOAD", tools::ParseFailRule("status:500"));
  EXPECT_ANY_THROW(Frame().actCancelExecute());
  TSearchSets& sets = Frame().Client()->Order->SearchSets();
  for (ui::TTreeNode* node : Frame().tvSearches().Nodes()) {
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    if (object && object->SearchSet && !object->OwnsSearchSet) {
      EXPECT_GE(sets.IndexOf(object->SearchSet), 0) << node->Text();
    }
    Frame().tvSearches().SetSelected(node);
  }
  // A cancel that succeeds shows the reloaded order again.
  service_->ClearFailures();
  Frame().actCancelExecute();
  EXPECT_EQ(Tree(), shown);
}

TEST_F(SearchManagerTest, AHostWindowThatTakesTheFormAlongLeavesTheControlSound) {
  auto* host = new QWidget;
  control_->Form().setParent(host);
  delete host;  // the form goes with the host's window
  EXPECT_EQ(control_->Widget(), nullptr);
  EXPECT_THROW(control_->Form(), Exception);
  EXPECT_THROW(Display("1001"), com::EOleError);
  control_->Events().Unadvise(cookie_);
  control_.reset();  // must not free the form a second time
}

TEST_F(SearchManagerTest, MergedSetsListEqualRecordsOnce) {
  Display("1001");
  // Record 7 came back from two searches with equal fields.
  TSearchNode& all = *TfraSearchManager::NodeObject(Frame().AllNode);
  Frame().tvSearches().SetSelected(Frame().AllNode);
  ASSERT_TRUE(all.OwnsSearchSet);
  std::vector<std::string> ids;
  for (int i = 0; i < all.SearchSet->Indexes().Count(); ++i)
    ids.push_back(all.SearchSet->Indexes().Items(i)->ID());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"20", "7", "8"}));
  EXPECT_FALSE(Frame().Action("actRemoveSearch")->isEnabled());
}

TEST_F(SearchManagerTest, RemoveSearchOnlyForSearchNodes) {
  countySettings_ = ("ShowTaxLink=TRUE\r\nShowImageLink=TRUE\r\n");
  Display("1001");
  const int sets = Frame().Client()->Order->SearchSets().Count();
  for (ui::TTreeNode* fixed : {Frame().AllNode, Frame().PartiesNode, Frame().PropertiesNode,
                               Frame().OtherNode, Frame().TaxNode, Frame().PropertyViewerNode}) {
    Frame().tvSearches().SetSelected(fixed);
    Frame().actRemoveSearchExecute();
  }
  EXPECT_EQ(Frame().tvSearches().NodeCount(), 10);
  EXPECT_EQ(Frame().Client()->Order->SearchSets().Count(), sets);

  // Show "All" first so its merged set refers to the records about to go.
  Frame().tvSearches().SetSelected(Frame().AllNode);
  Frame().tvSearches().SetSelected(NodeNamed("Bk 812"));
  Frame().actRemoveSearchExecute();
  EXPECT_EQ(NodeNamed("Bk 812"), nullptr);
  EXPECT_EQ(Frame().Client()->Order->SearchSets().Count(), sets - 1);
  Frame().tvSearches().SetSelected(Frame().AllNode);
  EXPECT_EQ(TfraSearchManager::NodeObject(Frame().AllNode)->SearchSet->Indexes().Count(), 2);
}

TEST_F(SearchManagerTest, RightClickPopsTheSearchMenu) {
  Display("1001");
  ui::TUiPopupMenu& menu = Frame().mnuSearches();
  const int before = menu.PopupCount;
  Frame().tvSearchesMouseDown(Qt::LeftButton, QPoint(5, 5));
  EXPECT_EQ(menu.PopupCount, before);
  Frame().tvSearches().SetSelected(Frame().AllNode);
  Frame().tvSearchesMouseDown(Qt::RightButton, QPoint(5, 5));
  EXPECT_EQ(menu.PopupCount, before + 1);
  menu.hide();
  EXPECT_FALSE(menu.Item("SearchPatriotDatabase1")->isVisible());
}

// The read-only criteria text holds the caption of the node shown, whether it is asked for
// before or after the node is shown, and stays hidden below the panes.
TEST_F(SearchManagerTest, TheCriteriaTextHoldsTheShownNodesCaption) {
  Display("1001");
  ui::TTreeNode* shown = Frame().tvSearches().Selected();
  ASSERT_NE(shown, nullptr);
  QLineEdit& text = Frame().memSearchText();
  EXPECT_EQ(ui::FromQString(text.text()), shown->Text());
  EXPECT_TRUE(text.isReadOnly());
  EXPECT_TRUE(text.isHidden());
  auto* column = qobject_cast<QBoxLayout*>(Frame().layout());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->indexOf(&text), column->indexOf(&Frame().Splitter()) + 1);
  for (const char* name : {"Bk 812", "All"}) {
    ui::TTreeNode* node = std::string(name) == "All" ? Frame().AllNode : NodeNamed(name);
    Frame().tvSearches().SetSelected(node);
    EXPECT_EQ(ui::FromQString(text.text()), node->Text()) << name;
  }
  EXPECT_TRUE(text.isHidden());
}

TEST_F(SearchManagerTest, SearchStatusFromWarnings) {
  Display("2002");
  struct Case {
    std::vector<std::string> warnings;
    const char* type;
    bool withLand;
    std::string status;
    bool box;
  };
  const Case cases[] = {
      {{}, "NAME", false, "No matches found.", false},
      {{"SOMETHING ELSE"},
       "NAME",
       false,
       "Data Currently Not Available.  Try Again Later or Contact Customer Support.",
       false},
      {{"ME05 bad", "RS26 none"}, "NAME", false, "No matches found.", false},
      {{"RS26 none", "ME05 bad"},
       "NAME",
       false,
       "Invalid Search. Please Review Your Search Request or Contact Customer Support",
       false},
      {{"SEARCH RESULTS LIMIT EXCEEDED"}, "NAME", false, "Too many records.", true},
      {{"SEARCH RESULTS LIMIT EXCEEDED"},
       "ADDRESS",
       true,
       "Data Currently Not Available.  Try Again Later or Contact Customer Support.",
       false},
      {{"SEARCH RESULTS LIMIT EXCEEDED"}, "LEGAL", true, "Too many records.", true},
      {{"Data Trace cross reference failed"},
       "ADDRESS",
       false,
       "Unsuccessful cross reference.  APN or Address match to title search not available. "
       "Search subject property by legal description.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ui_.Clear();
    TSearchSet set;
    set.Criteria()->SearchType() = c.type;
    TIndex* criteriaRecord = set.Criteria()->Indexes().NewItem();
    if (c.withLand) criteriaRecord->Lands().NewItem();
    for (const std::string& w : c.warnings) set.Warnings().NewItem()->Value() = w;
    Frame().SetSearchStatus(set);
    EXPECT_EQ(Frame().SearchStatus, c.status);
    EXPECT_EQ(ui_.Texts(),
              c.box ? std::vector<std::string>{"Too many records.  Please Narrow your search."}
                    : std::vector<std::string>{});
  }
}

TEST_F(SearchManagerTest, DispatchInterfaceNamesAndIds) {
  const std::pair<const char16_t*, com::DispId> members[] = {{u"Visible", 1},
                                                             {u"AutoScroll", 2},
                                                             {u"AutoSize", 3},
                                                             {u"AxBorderStyle", 4},
                                                             {u"Caption", -518},
                                                             {u"Color", -501},
                                                             {u"Font", -512},
                                                             {u"KeyPreview", 5},
                                                             {u"PixelsPerInch", 6},
                                                             {u"PrintScale", 7},
                                                             {u"Scaled", 8},
                                                             {u"Active", 9},
                                                             {u"DropTarget", 10},
                                                             {u"HelpFile", 11},
                                                             {u"DoubleBuffered", 12},
                                                             {u"VisibleDockClientCount", 13},
                                                             {u"Enabled", -514},
                                                             {u"Cursor", 14},
                                                             {u"Display", 18},
                                                             {u"SMAction", 15},
                                                             {u"HomeURI", 16},
                                                             {u"ImageID", 17},
                                                             {u"LastStreetAddress", 20},
                                                             {u"LastCity", 21},
                                                             {u"LastState", 22},
                                                             {u"LastZip", 23},
                                                             {u"LastPID", 24},
                                                             {u"LinkURI", 19},
                                                             {u"UserId", 25},
                                                             {u"UserName", 26},
                                                             {u"Buyer", 27},
                                                             {u"Pages", 28},
                                                             {u"CompanyName", 201},
                                                             {u"SearchMode", 202}};
  for (const auto& [name, expected] : members) {
    com::DispId id = 0;
    EXPECT_EQ(control_->GetIDsOfNames(name, id), com::S_OK);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(Get("Caption"), "SearchManager");
  EXPECT_EQ(com::GetProperty(*control_, "Color").ToInt32(), 50321600);
  EXPECT_EQ(com::GetProperty(*control_, "PixelsPerInch").ToInt32(), 96);
  EXPECT_EQ(com::GetProperty(*control_, "AxBorderStyle").ToInt32(), afbNone);
  EXPECT_THROW(com::SetProperty(*control_, "AxBorderStyle", Variant(int32_t{9})), com::EOleError);
  auto font = com::GetProperty(*control_, "Font").ToDispatch();
  ASSERT_TRUE(font);
  EXPECT_EQ(com::GetProperty(*font, "Name").ToAnsi(), "MS Sans Serif");
  com::SetProperty(*control_, "KeyPreview", Variant::FromRawBool(1));
  EXPECT_EQ(com::GetProperty(*control_, "KeyPreview").RawBool(), com::VARIANT_TRUE);
}

TEST_F(SearchManagerTest, FormEventsReachTheHost) {
  QWidget& form = control_->Form();
  QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &press);
  EXPECT_TRUE(events_.empty());  // the form's double click fires nothing
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &release);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].Id, evOnClick);
}

TEST(SearchManagerFactory, RegisteredAsAControlsUnit) {
  com::Units().Clear();
  RegisterSearchManagerUnit();
  com::Units().Initialize();
  std::shared_ptr<com::TClassFactory> factory;
  ASSERT_EQ(com::GetClassObject(CLSID_SearchManager, com::IID_IClassFactory, factory), com::S_OK);
  EXPECT_EQ(factory->Info().toolboxBitmap, 6);
  EXPECT_EQ(factory->Info().miscStatus, 0x12000u);
  std::shared_ptr<com::TDispatchObject> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISearchManager, object), com::S_OK);
  EXPECT_NE(object->FindConnectionPoint(DIID_ISearchManagerEvents), nullptr);
  object.reset();
  com::Units().Finalize();
  EXPECT_EQ(com::GetClassObject(CLSID_SearchManager, com::IID_IClassFactory, factory),
            com::CLASS_E_CLASSNOTAVAILABLE);
  com::Units().Clear();
}

}  // namespace
}  // namespace corvinel
