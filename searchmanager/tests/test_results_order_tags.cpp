// The search-manager frame over an order from the service program: tags kept in step across
// every node and through Save and a reload, the filter menu, and Cut.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/FilterWindow.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

// A name search for SMITH and a legal search; record 2 came back from both.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Body>
  <ORDER UID="u17" UserName="Jane Examiner">
    <ORDERINFO RecordID="77" OrderID="3003" Company="Acme Title"/>
    <SearchSets>
      <SearchSet DateRun="01/16/2024 14:30:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S1" SearchType="NAME">
          <SearchOptions/>
          <Indexes><Index><PartyFirst><Name Last="SMITH" Full="SMITH"/></PartyFirst></Index></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="1" DocNo="100" FiledDate="07/09/2014" DocType="DEED"><PartyFirst><Name Last="JONES" First="BOB" Full="JONES BOB"/><Name Last="SMITH" First="JOHN" Full="SMITH JOHN"/></PartyFirst></Index>
          <Index ID="2" DocNo="200" FiledDate="02/13/2020" DocType="MORTGAGE"><PartyFirst><Name Last="SMITH" First="JOHN" Full="SMITH JOHN"/></PartyFirst></Index>
          <Index ID="3" DocNo="300" FiledDate="01/24/2021" DocType="RELEASE"><PartyFirst><Name Last="BANK" Full="BANK"/></PartyFirst></Index>
        </Indexes>
      </SearchSet>
      <SearchSet DateRun="01/17/2024 09:05:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S2" SearchType="LEGAL">
          <SearchOptions/>
          <Indexes><Index><Legals><Legal Lots="5"/></Legals></Index></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="2" DocNo="200" FiledDate="02/13/2020" DocType="MORTGAGE"><PartyFirst><Name Last="SMITH" First="JOHN" Full="SMITH JOHN"/></PartyFirst></Index>
          <Index ID="4" DocNo="400" FiledDate="03/03/2011" DocType="DEED"><PartyFirst><Name Last="OAK" Full="OAK"/></PartyFirst></Index>
        </Indexes>
      </SearchSet>
    </SearchSets>
  </ORDER>
</Body>
)";

// Runs the search-manager frame against a service started for each test, whose handlers answer
// from plain strings the test can change. Load builds the frame and fetches the order over that
// service, so settings_ and order_ must hold what a test wants before it runs. The helpers then
// select tree nodes, tick boxes and trigger menu items, and read the outcome back from two places:
// the grids, and the Selected flags of the order's own records. Comparing the two is how a view
// that has drifted from the data is caught.
class OrderTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone is fixed before the service and the frame exist, so local-time conversions don't
    // depend on the machine; tzset makes the C runtime pick up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    root_ = rootFolder_.emplace("corvinel-tags").Path();
    tools::TServiceOptions options;
    options.Fixtures = fs::path(CORVINEL_FIXTURES) / "searchmanager";
    service_ = std::make_unique<tools::TService>(options);
    service_->Start();
    // The settings lists come back as sent, with the test's own on top.
    auto settings = [this](const tools::TServiceRequest& r) {
      // The request's own list is the base and the lines of settings_ are laid over it by name.
      // The lambda captures this, so settings_ is read when the request arrives, not when the
      // handler is installed.
      rtl::TStringList list;
      list.SetText(r.Body);
      rtl::TStringList more;
      more.SetText(settings_);
      for (int i = 0; i < more.Count(); ++i) list.SetValues(more.Names(i), more.ValueFromIndex(i));
      return Text(list.Text());
    };
    service_->SetHandler("LOADCOUNTYMASTEROPTIONS", settings);
    service_->SetHandler("LOADCOUNTYOPTIONS", settings);
    // Sorts the order's document types for the filter menu: DEED is a conveyance, while MORTGAGE
    // and its RELEASE count as encumbrances. The expected rows of the filter tests rest on this:
    // Conveyances gives record 1 of the name search, Encumbrances gives 3 and 2.
    service_->SetHandler("SASETTINGSLOAD", [](const tools::TServiceRequest&) {
      return Text(
          "Conveyances=DEED\r\nAssignment0_DocType=MORTGAGE\r\nAssignment0_Releases=RELEASE\r\n");
    });
    // order_ is read at each request, so a test can swap in another order between the first load
    // and a reload.
    service_->SetHandler("LOADORDER",
                         [this](const tools::TServiceRequest&) { return Text(order_); });
    // Keeps the body the frame sent and answers with the order's ids alone. The answer carries no
    // search sets, so tags seen after a reload must have come through LOADORDER.
    service_->SetHandler("SAVEORDER", [this](const tools::TServiceRequest& r) {
      saved_ = r.Body;
      return Text(R"(<Body><ORDER><ORDERINFO RecordID="77" OrderID="3003"/></ORDER></Body>)");
    });
  }

  // The order matters: the frame goes first because its client is connected to the service, then
  // the service stops, and the temporary folder goes last.
  void TearDown() override {
    frame_.reset();
    service_->Stop();
    rootFolder_.reset();
  }

  static tools::TServiceAnswer Text(const std::string& body) {
    tools::TServiceAnswer a;
    a.Body = body;
    return a;
  }

  // Kept out of SetUp so that a test can change settings_ or order_ first. Both links of the
  // connection point at the test's own service.
  void Load() {
    frame_ = std::make_unique<TfraSearchManager>();
    TConnection connection;
    connection.Compression = 1;
    connection.LinkURI = service_->BaseURL("/link");
    connection.HomeURI = service_->BaseURL("/home");
    connection.County = "Du Page";
    connection.UserID = "u17";
    connection.UserName = "Jane Examiner";
    connection.Company = "Acme Title";
    frame_->SetClient(connection.NewClient());
    frame_->LoadOrder("3003");
  }

  TfraSearchManager& Frame() { return *frame_; }
  // Matches at the start of the node's text and gives the first hit in tree order, or null when
  // there is none. Show uses its node unchecked, so a prefix that matches nothing must be caught
  // before that.
  ui::TTreeNode* Node(const std::string& prefix) {
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes())
      if (node->Text().rfind(prefix, 0) == 0) return node;
    return nullptr;
  }
  // Selects the node (its grid loads on first show) and gives its results frame.
  TfraSMResults& Show(ui::TTreeNode* node) {
    Frame().tvSearches().SetSelected(node);
    return *TfraSearchManager::NodeObject(node)->Results;
  }
  // Ids in grid order, so comparing them checks the sorting as well as the filter. Row 0 holds the
  // headings, and rows without a check box are passed over before their record is asked for.
  static Ids Shown(const TfraSMResults& results) {
    Ids ids;
    const ui::TUiGridModel& grid = results.grdResults().Grid();
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row)) ids.push_back(results.RecordAtRow(row)->ID());
    return ids;
  }
  // Reads the boxes of the grid, not the records' Selected flags; OrderTags reads those. A test
  // needs both to show that view and data agree.
  static Ids Ticked(const TfraSMResults& results) {
    Ids ids;
    const ui::TUiGridModel& grid = results.grdResults().Grid();
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row) && grid.Checked(0, row))
        ids.push_back(results.RecordAtRow(row)->ID());
    return ids;
  }
  // The user's click on a row's box, as the view sends it to the model.
  static void Tick(TfraSMResults& results, const std::string& id, bool ticked) {
    ui::TUiGridModel& grid = results.grdResults().Grid();
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row) && results.RecordAtRow(row)->ID() == id) {
        // The grid's own calls count the heading as row 0, but Qt's model index leaves it out,
        // hence row - 1: with rows 3, 2, 1, record 2 is grid row 2 and model row 1.
        ASSERT_TRUE(grid.setData(grid.index(row - 1, 0), ticked ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole));
        // Leaving at once matters beyond skipping the failure below: a tick can refill the grid,
        // as unticking under the "Selected" filter does, and the remaining row numbers would then
        // mean other records.
        return;
      }
    // A fatal failure here ends this helper but not the calling test, which carries on with its
    // next line.
    FAIL() << "no row for record " << id;
  }
  // Records of the order with their Selected flags, set by set: "1-2+" is 1 clear, 2 ticked.
  std::vector<std::string> OrderTags() {
    // Copies of one record in different sets are separate objects with separate flags, so record 2
    // appears in both strings and the two can disagree.
    std::vector<std::string> sets;
    TSearchSets& all = Frame().Client()->Order->SearchSets();
    for (int s = 0; s < all.Count(); ++s) {
      std::string tags;
      for (int i = 0; i < all.Items(s)->Indexes().Count(); ++i) {
        const TIndex& record = *all.Items(s)->Indexes().Items(i);
        tags += record.ID() + (record.Selected ? "+" : "-");
      }
      sets.push_back(tags);
    }
    return sets;
  }
  std::string FilterCaption() { return ui::FromQString(Frame().Action("actFilter")->text()); }
  std::string Hits() { return ui::FromQString(Frame().lblHits().text()); }
  // Takes the ending of the item's name: "Other" finds mnuFilterOther.
  QAction* FilterItem(const char* kind) {
    return Frame().mnuFilter().Item(std::string("mnuFilter") + kind);
  }
  std::string CheckedFilterItem() {
    // The check marks are brought up to date when the menu is about to show, and the test never
    // opens it, so the signal is sent by hand. Without it the marks could be those of an earlier
    // filter or node.
    emit Frame().mnuFilter().aboutToShow();  // what the tool button does before it shows it
    for (QAction* item : Frame().mnuFilter().actions())
      if (item->isChecked()) return ui::FromQString(item->text());
    return "";
  }

  std::optional<testing::TTempRoot> rootFolder_;
  fs::path root_;
  // Declared before scoped_, which holds on to it, and before frame_: members are destroyed in
  // reverse order, so the responder outlives both.
  testing::TScriptedGuiResponder ui_;
  ui::TScopedUi scoped_{ui_};
  std::unique_ptr<tools::TService> service_;
  std::unique_ptr<TfraSearchManager> frame_;
  std::string order_ = kOrder;
  std::string settings_;
  // Stays empty until a SAVEORDER request arrives, which lets a test tell that Save reached the
  // service.
  std::string saved_;
};

TEST_F(OrderTagsTest, ATickFollowsEveryViewOfTheRecordAndSurvivesSaveAndReload) {
  Load();
  ui::TTreeNode* name = Node("Smith:");
  ui::TTreeNode* legal = Node("Lt 5");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(legal, nullptr);
  TfraSMResults& legalResults = Show(legal);  // loaded before the tick: it must follow
  TfraSMResults& all = Show(Frame().AllNode);
  // The "All" node starts under the "Selected" filter, so with nothing ticked it has no rows.
  ASSERT_EQ(FilterCaption(), "Selected");
  EXPECT_EQ(Shown(all), Ids{});

  TfraSMResults& nameResults = Show(name);
  Tick(nameResults, "2", true);
  // One tick in the name search sets the flag on both copies of record 2, including the one in the
  // legal search's set.
  EXPECT_EQ(OrderTags(), (std::vector<std::string>{"1-2+3-", "2+4-"}));
  EXPECT_EQ(Ticked(legalResults), Ids{"2"});
  EXPECT_EQ(Shown(all), Ids{"2"});  // "All" refilled under its "Selected" filter
  EXPECT_EQ(Shown(Show(Frame().PartiesNode)), Ids{"2"});

  // A refill reads the tags from the records.
  Show(name);
  // The filter drops record 1 and rebuilds the rows; 3 comes before 2 because it was filed in 2021
  // and 2 in 2020. The tick on 2 has to survive the rebuild.
  FilterItem("Encumbrances")->trigger();
  EXPECT_EQ(Shown(nameResults), (Ids{"3", "2"}));
  EXPECT_EQ(Ticked(nameResults), Ids{"2"});

  // Save sends the ticks; the reloaded order shows them.
  Tick(nameResults, "3", true);
  Frame().actSaveExecute();
  ASSERT_FALSE(saved_.empty());
  // The service now returns exactly what was saved. Left at the original order, the reload would
  // bring back records without ticks and prove nothing about Save.
  order_ = saved_;
  // Cancel is what fetches the order again here. Nodes and results are looked up anew afterwards
  // instead of using the references taken before it.
  Frame().actCancelExecute();
  EXPECT_EQ(OrderTags(), (std::vector<std::string>{"1-2+3+", "2+4-"}));
  EXPECT_EQ(Ticked(Show(Node("Smith"))), (Ids{"3", "2"}));
  EXPECT_EQ(Ticked(Show(Node("Lt 5"))), Ids{"2"});
  TfraSMResults& reloadedAll = Show(Frame().AllNode);
  // Record 2 is ticked in two sets yet takes one row under "All".
  EXPECT_EQ(Shown(reloadedAll), (Ids{"3", "2"}));

  // Unticked under "All": the row leaves it and every other view follows.
  Tick(reloadedAll, "2", false);
  EXPECT_EQ(Shown(reloadedAll), Ids{"3"});
  EXPECT_EQ(OrderTags(), (std::vector<std::string>{"1-2-3+", "2-4-"}));
  EXPECT_EQ(Ticked(Show(Node("Smith"))), Ids{"3"});
  EXPECT_TRUE(ui_.Texts().empty());
}

TEST_F(OrderTagsTest, SelectAllOnAGroupNodeTicksEveryCopy) {
  Load();
  TfraSMResults& all = Show(Frame().AllNode);
  // Under the starting "Selected" filter there would be no rows to select, so the filter is
  // widened first.
  FilterItem("All")->trigger();
  ASSERT_EQ(Shown(all), (Ids{"3", "2", "1", "4"}));  // record 2 once, newest first
  all.mnuResults().Item("mnuSelectAll")->trigger();
  // Four rows are ticked but five flags are set, since record 2 has a copy in each set.
  EXPECT_EQ(OrderTags(), (std::vector<std::string>{"1+2+3+", "2+4+"}));
  // Deselecting under "Selected" is the harder case: each cleared record no longer belongs in the
  // grid, so rows go away as a result of the very command working through them.
  FilterItem("Selected")->trigger();
  all.mnuResults().Item("mnuDeselectAll")->trigger();
  EXPECT_EQ(Shown(all), Ids{});
  EXPECT_EQ(OrderTags(), (std::vector<std::string>{"1-2-3-", "2-4-"}));
  EXPECT_EQ(Ticked(Show(Node("Lt 5"))), Ids{});
  // Filling must be back to false once the refills set off by the two commands are over.
  EXPECT_FALSE(all.Filling);
}

TEST_F(OrderTagsTest, FilterMenuFiltersTheRowsAndTicksTheKindInForce) {
  Load();
  Show(Frame().AllNode);
  EXPECT_EQ(FilterCaption(), "Selected");
  EXPECT_EQ(CheckedFilterItem(), "Selected");

  TfraSMResults& results = Show(Node("Smith"));
  // The filter belongs to the node: "All" stays on "Selected" while a search node starts with
  // every row shown.
  EXPECT_EQ(CheckedFilterItem(), "All");
  struct Case {
    const char* kind;
    Ids shown;
  };
  // kind serves three times, as the ending of the menu item's name, as the caption of the filter
  // action and as the text of the checked item. "Selected" expects no rows because nothing has
  // been ticked.
  const Case cases[] = {{"Conveyances", {"1"}},
                        {"Encumbrances", {"3", "2"}},
                        {"Special", {}},
                        {"Selected", {}},
                        {"All", {"3", "2", "1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FilterItem(c.kind)->trigger();
    EXPECT_EQ(Shown(results), c.shown);
    EXPECT_EQ(FilterCaption(), c.kind);
    EXPECT_EQ(CheckedFilterItem(), c.kind);
    EXPECT_EQ(Hits(), std::to_string(c.shown.size()) + " Hits");
  }

  // Other: the types ticked in the dialog.
  ui_.AnswerModal("frmFilter", [](QDialog& d) {
    // The answer is scripted before the menu item is triggered and runs in place of the user.
    // RELEASE is found by its text, so the order of the list doesn't matter, and it leaves record
    // 3 alone.
    QListWidget& list = static_cast<TfrmFilter&>(d).lstDocTypes();
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text() == "RELEASE") list.item(i)->setCheckState(Qt::Checked);
    return int(ui::mrOK);
  });
  FilterItem("Other")->trigger();
  EXPECT_EQ(Shown(results), Ids{"3"});
  EXPECT_EQ(FilterCaption(), "Other");
  // Cancelled: the kind and the rows stay.
  FilterItem("Conveyances")->trigger();
  ui_.AnswerModal("frmFilter", [](QDialog&) { return int(ui::mrCancel); });
  FilterItem("Other")->trigger();
  EXPECT_EQ(Shown(results), Ids{"1"});
  EXPECT_EQ(FilterCaption(), "Conveyances");
  EXPECT_EQ(CheckedFilterItem(), "Conveyances");
}

TEST_F(OrderTagsTest, CutShowsOneRowPerRecordWithTheMatchingPartyFirst) {
  Load();
  TfraSMResults& results = Show(Node("Smith"));
  ASSERT_EQ(results.grdResults().Grid().RowCount(), 1 + 3);
  // The row count stays at three because what is cut here is a second party, not a record: record
  // 1 matched through SMITH JOHN and also lists JONES BOB.
  Frame().actCutDuplicatesExecute();
  const ui::TUiGridModel& grid = results.grdResults().Grid();
  ASSERT_EQ(grid.RowCount(), 1 + 3);
  // The column is found by its heading, so the test doesn't depend on where the layout puts it.
  int grantor = -1;
  for (int c = 0; c < grid.ColCount(); ++c)
    if (grid.Cell(c, 0) == "Grantor") grantor = c;
  ASSERT_GE(grantor, 0);
  // Sorted by the default layout: newest filed date first.
  EXPECT_EQ(Shown(results), (Ids{"3", "2", "1"}));
  // Grid row 3 is record 1, the oldest of the three. Its cell is down to the party that matches
  // the search for SMITH, although the order lists JONES BOB first.
  EXPECT_EQ(grid.Cell(grantor, 3), "SMITH JOHN");
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"1 duplicates removed."});
  EXPECT_EQ(Hits(), "(Duplicates Removed)  3 Hits");

  // A filter change shows the full rows again and drops the flag.
  FilterItem("All")->trigger();
  // The cut party is back, so cutting did not lose it; the matching party still leads the cell.
  EXPECT_EQ(grid.Cell(grantor, 3), "SMITH JOHN\r\nJONES BOB");
  EXPECT_EQ(Hits(), "3 Hits");
}

TEST_F(OrderTagsTest, TheRemoveDuplicatesSettingCutsEverySearchAsItIsAdded) {
  // Must be set before Load, because the settings are fetched and the searches added while the
  // order loads.
  settings_ = "Order Search Options_Defaults_RemoveDuplicates=TRUE\r\n";
  Load();
  // A single message for two searches: the legal search has one party per record and so nothing to
  // cut, yet its flag is set below all the same.
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"1 duplicates removed."});  // the name search
  TSearchSets& sets = Frame().Client()->Order->SearchSets();
  EXPECT_TRUE(sets.Items(0)->Criteria()->DuplicatesRemoved);
  EXPECT_TRUE(sets.Items(1)->Criteria()->DuplicatesRemoved);
  // Looks at the record itself before any node is shown: the matching party has moved to the
  // front, where the order's XML had JONES BOB.
  EXPECT_EQ(sets.Items(0)->Indexes().Items(0)->Grantors().Items(0)->Full(), "SMITH JOHN");
  Show(Node("Smith"));
  EXPECT_EQ(Hits(), "(Duplicates Removed)  3 Hits");
}

}  // namespace
}  // namespace corvinel
