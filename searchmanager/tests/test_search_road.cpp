// Running searches from the search-manager frame against the service program: the refusals of an
// answer, adding an accepted one to the order and the tree, Refresh merging a fresh answer, and
// the follow-up searches of a results frame.
#include <gtest/gtest.h>

#include <QDialog>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel {
namespace {

// What the service fills into the options of the criteria it answers with.
struct TLimits {
  // The defaults let an answer through: 2 rows are below 100 and the hit limit is off. A test that
  // leaves limits_ alone therefore gets accepted searches, and TLimits{} brings that state back.
  std::string MaxRows = "100";
  std::string RowsInTempTable = "2";
  std::string EnableHitLimit = "FALSE";
  std::string HitLimit;
  std::string Hits;
};

// The SEARCH handler reads limits_ and records_ when a request arrives, so a test steers the next
// answer by changing them and needs no new handler. The helper methods parse the requests recorded
// since the last Fresh.
class SearchRoadTest : public testing::SearchManagerTest {
 protected:
  void SetUp() override {
    SearchManagerTest::SetUp();
    // SEARCH answers with the criteria it was sent, the limits of the moment, the records kept
    // for the criteria's ID and one usage event.
    service_->SetHandler("SEARCH", [this](const tools::TServiceRequest& r) {
      // The answer carries the criteria that were sent, ID included. This lets a test see which
      // criteria ran and lets records_ be looked up by search.
      TCriteria asked;
      asked.FromXMLString(r.Body);
      TSearchSet set;
      set.Criteria()->Assign(asked);
      TSearchOptions& o = *set.Criteria()->SearchOptions();
      o.MaxRows() = limits_.MaxRows;
      o.RowsInTempTable() = limits_.RowsInTempTable;
      o.EnableHitLimit() = limits_.EnableHitLimit;
      o.HitLimit() = limits_.HitLimit;
      o.Hits() = limits_.Hits;
      set.DateRun() = "02/01/2024 08:15:00";
      set.MDYEffectiveDateFrom() = "01/01/1995";
      set.MDYEffectiveDateTo() = "01/31/2024";
      auto records = records_.find(asked.ID());
      // An ID that is not in the map is answered without records. The row count in the options is
      // set separately, so a test can report 5000 rows without making one.
      if (records != records_.end()) set.Indexes().FromXMLString(records->second);
      TEvent* event = set.Events().NewItem();
      // The service marks the event SEARCH, so a REFRESH that comes back in LOGEVENTS was set on
      // the client's side.
      event->Action() = "SEARCH";
      event->Description() = "searched " + asked.ID();
      tools::TServiceAnswer a;
      a.Body = set.ToXMLString();
      return a;
    });
    // A save is answered with the saved order.
    service_->SetHandler("SAVEORDER", [](const tools::TServiceRequest&) {
      return tools::TServiceAnswer{200, "",
                                   "<Body><ORDER><ORDERINFO RecordID=\"12\"/></ORDER></Body>"};
    });
  }

  // For "812" and "44" the tree describes these criteria as "Bk 812 Pg 44".
  static std::unique_ptr<TCriteria> BookCriteria(const std::string& book, const std::string& page) {
    auto criteria = std::make_unique<TCriteria>();
    criteria->SearchType() = "BOOK";
    TIndex* record = criteria->Indexes().NewItem();
    record->BookNo() = book;
    record->PageNo() = page;
    return criteria;
  }

  // The usage events the service received, one list per LOGEVENTS request.
  std::vector<std::vector<TEvent*>> LoggedEvents() {
    std::vector<std::vector<TEvent*>> sent;
    for (const auto& r : service_->Requests()) {
      if (r.Action != "LOGEVENTS") continue;
      // The returned pointers point into these lists, so the fixture keeps the lists until the
      // test ends. A further call parses the requests again into new lists and leaves earlier
      // pointers valid.
      auto& list = logged_.emplace_back(std::make_unique<TEvents>());
      list->FromXMLString(r.Body);
      std::vector<TEvent*> events;
      for (int i = 0; i < list->Count(); ++i) events.push_back(list->Items(i));
      sent.push_back(events);
    }
    return sent;
  }
  // The Action of every event received, in order.
  std::vector<std::string> LoggedActions() {
    std::vector<std::string> actions;
    for (const auto& list : LoggedEvents())
      for (const TEvent* e : list) actions.push_back(e->Action());
    return actions;
  }
  // The criteria of the SEARCH requests received.
  std::vector<std::unique_ptr<TCriteria>> SentCriteria() {
    std::vector<std::unique_ptr<TCriteria>> sent;
    for (const auto& r : service_->Requests()) {
      if (r.Action != "SEARCH") continue;
      sent.push_back(std::make_unique<TCriteria>());
      // Read back from the request body, so the result shows the criteria as they were sent, with
      // whatever the frame changed in them beforehand.
      sent.back()->FromXMLString(r.Body);
    }
    return sent;
  }
  // Leaves limits_ and records_ as they are, so an answer set up through them also holds for the
  // searches after this call.
  void Fresh() {
    ui_.Clear();
    service_->ClearRequests();
  }
  // Only for the node of a search: both the node's object and its search set are dereferenced
  // without a test.
  TSearchSet& SetOf(ui::TTreeNode* node) { return *TfraSearchManager::NodeObject(node)->SearchSet; }

  TLimits limits_;
  std::map<std::string, std::string> records_;  // criteria ID -> Indexes XML
  std::vector<std::unique_ptr<TEvents>> logged_;
};

// New Search traces its steps when the settings ask for it; cancelled, it searches nothing.
TEST_F(SearchRoadTest, ACancelledNewSearchTracesItsStepsAndChangesNothing) {
  // Set before Display, so that the order is opened with tracing on.
  countySettings_ = "IsInDebug=TRUE\r\n";
  Display("1001");
  const std::vector<std::string> shown = Tree();
  const int sets = Frame().Client()->Order->SearchSets().Count();
  // Starts at TRUE so that the FALSE checked below shows New Search resetting it, even when the
  // form is cancelled.
  Frame().RefreshFlag = "TRUE";
  Fresh();
  ui_.AnswerModal("frmSearch", [](QDialog&) { return ui::mrCancel; });
  Frame().actAddSearchExecute();
  EXPECT_EQ(Frame().RefreshFlag, "FALSE");
  EXPECT_EQ(Tree(), shown);
  EXPECT_EQ(Frame().Client()->Order->SearchSets().Count(), sets);
  const std::vector<std::string> actions = Actions();
  // The form's options are loaded even if the user then cancels, so one request is expected for
  // them and none for a search.
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "GETLFOPTIONS"), 1);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "SEARCH"), 0);

  // The log is named by a Windows path, which is mapped to a file on the machine running the test.
  // Binary mode leaves the line ends unchanged for SetText to split.
  std::ifstream file(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log"),
                     std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  rtl::TStringList written;
  written.SetText(log);
  std::vector<std::string> lines;
  for (int i = 0; i < written.Count(); ++i) {
    const std::string& line = written[i];
    // Cuts each line after its first ": ", which removes the part in front of the traced text. A
    // line without that mark is kept whole.
    const size_t stamp = line.find(": ");
    lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
  }
  const std::vector<std::string> steps = {"Entering TfraSearchManager.actAddSearchExecute",
                                          "Created Criteria",
                                          "Entering InitCriteria",
                                          "Exiting InitCriteria",
                                          "Loading LFOptions",
                                          "Exiting LFOptions"};
  // Only the first six lines are compared, so more may follow them. The size check has to be
  // fatal, because stepping an iterator past the end of a shorter list is undefined.
  ASSERT_GE(lines.size(), steps.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + steps.size()), steps);
}

// The same search is sent for each case and only the limits in its answer differ. An empty MaxRows
// is refused outright. With the hit limit on, Hits is held against HitLimit; with it off, the row
// count is held against MaxRows.
TEST_F(SearchRoadTest, AnAnswerIsRefusedOrAcceptedByItsLimits) {
  Display("2002");
  const std::string tooMany =
      "This search returned too many rows.  Please narrow your search criteria and try "
      "again.\r\nMax Rows is set at 100";
  auto charge = [](const std::string& hits, const std::string& limit) {
    return "The following search will return " + hits + " Hits. Your limit is " + limit +
           " Click OK to continue and accept charges to your account, or Cancel to quit.";
  };
  struct Case {
    const char* name;
    TLimits limits;
    int answer;  // to the charge prompt; mrNone: none may be asked
    bool accepted;
    std::vector<std::string> texts;
  };
  // Both bounds are inclusive: 10 hits at a limit of 10 ask and 9 do not, 100 rows at a MaxRows of
  // 100 are refused and 99 pass. A limit of 0 switches its check off. The two checks exclude each
  // other: 900 rows pass while the hit limit is on, and 500 hits ask nothing while it is off.
  const Case cases[] = {
      {"no MaxRows",
       {"", "2", "FALSE", "", ""},
       ui::mrNone,
       false,
       {"Search Manager did not return correctly"}},
      {"charges accepted", {"100", "2", "TRUE", "10", "12"}, ui::mrOK, true, {charge("12", "10")}},
      {"charges declined",
       {"100", "2", "TRUE", "10", "12"},
       ui::mrCancel,
       false,
       {charge("12", "10")}},
      {"hits at the limit ask",
       {"100", "2", "TRUE", "10", "10"},
       ui::mrOK,
       true,
       {charge("10", "10")}},
      {"hits below the limit", {"100", "2", "TRUE", "10", "9"}, ui::mrNone, true, {}},
      {"hit limit 0 never asks", {"100", "2", "TRUE", "0", "5000"}, ui::mrNone, true, {}},
      {"charged answers skip the row limit",
       {"100", "900", "TRUE", "10", "3"},
       ui::mrNone,
       true,
       {}},
      {"rows at MaxRows", {"100", "100", "FALSE", "10", "500"}, ui::mrNone, false, {tooMany}},
      {"rows below MaxRows", {"100", "99", "FALSE", "", ""}, ui::mrNone, true, {}},
      {"MaxRows 0 is no limit", {"0", "5000", "FALSE", "", ""}, ui::mrNone, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    limits_ = c.limits;
    // Set up only where a prompt is due. In the other cases a message box would appear among the
    // texts and fail the comparison below.
    if (c.answer != ui::mrNone) ui_.Answer(ui::kMessageBoxName, c.answer);
    // The caller owns the returned set and gets null for a refused answer; a refusal is not an
    // exception.
    std::unique_ptr<TSearchSet> answer = Frame().RunSearch(*BookCriteria("812", "44"));
    EXPECT_EQ(answer != nullptr, c.accepted);
    EXPECT_EQ(ui_.Texts(), c.texts);
    if (c.answer != ui::mrNone) {
      ASSERT_EQ(ui_.Messages().size(), 1u);
      EXPECT_EQ(ui_.Messages()[0].Type, ui::TMsgDlgType::mtWarning);
      EXPECT_EQ(ui_.Messages()[0].Buttons, ui::mbOKCancel);
    }
    // Only an accepted answer sends its usage events, stamped with the client's user.
    const auto logged = LoggedEvents();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(logged.size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
      ASSERT_EQ(logged[0].size(), 1u);
      EXPECT_EQ(logged[0][0]->UserID(), "u17");
      EXPECT_EQ(logged[0][0]->User(), "Jane Examiner");
      EXPECT_EQ(answer->Events().Count(), 0);  // sent and dropped
    }
  }
  EXPECT_EQ(Tree().size(), 4u);  // RunSearch alone adds nothing
}

TEST_F(SearchRoadTest, AnAcceptedSearchBecomesOneNodeUnderItsGroup) {
  Display("2002");
  auto name = std::make_unique<TCriteria>();
  name->SearchType() = "NAME";
  TParty* party = name->Indexes().NewItem()->Grantors().NewItem();
  party->Last() = "SMITH";
  party->First() = "JOHN";
  party->Normalize();
  auto address = std::make_unique<TCriteria>();
  address->SearchType() = "ADDRESS";
  address->Indexes().NewItem()->Addresses().NewItem()->City() = "WHEATON";
  struct Case {
    TCriteria* criteria;
    ui::TTreeNode* group;
  };
  const Case cases[] = {
      {BookCriteria("812", "44").release(), Frame().OtherNode},
      {name.get(), Frame().PartiesNode},
      {address.get(), Frame().PropertiesNode},
  };
  // Takes back the criteria released into the first case, so they are freed at the end; they serve
  // again for the refused and failing searches below.
  std::unique_ptr<TCriteria> book(cases[0].criteria);
  TSearchSets& sets = Frame().Client()->Order->SearchSets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criteria->SearchType());
    Fresh();
    const size_t nodes = Tree().size();
    const int before = sets.Count();
    Frame().NewSearchSet(*c.criteria);
    ASSERT_EQ(Tree().size(), nodes + 1);
    ASSERT_EQ(sets.Count(), before + 1);
    // New sets go to the end of the list, so the count from before the search is the index of the
    // new one.
    TSearchSet* added = sets.Items(before);
    EXPECT_EQ(added->Owner(), &sets);
    // The new node is also the selected one, so a Refresh right after a new search acts on that
    // search.
    ui::TTreeNode* node = Frame().tvSearches().Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent(), c.group);
    EXPECT_EQ(&SetOf(node), added);
    // The dates are those of the answer: a DateRun of 02/01/2024 08:15:00 is shown without its
    // seconds, followed by the effective dates in brackets.
    EXPECT_EQ(node->Text(),
              c.criteria->Describe() + ": 02/01/2024 08:15 (01/01/1995 - 01/31/2024)");
    EXPECT_EQ(LoggedActions(), std::vector<std::string>{"SEARCH"});
    EXPECT_EQ(ui_.BusyDepth(), 0);
  }

  // A refused answer adds nothing and sends nothing; a failing search leaves the cursor.
  const std::vector<std::string> shown = Tree();
  Fresh();
  limits_.MaxRows = "";
  Frame().NewSearchSet(*book);
  EXPECT_EQ(Tree(), shown);
  EXPECT_TRUE(LoggedEvents().empty());
  service_->SetFailure("SEARCH", tools::ParseFailRule("status:500:Busy"));
  // A service error leaves NewSearchSet as an exception, so the busy cursor has to be taken back
  // on that way out too; the depth of 0 below checks it.
  EXPECT_THROW(Frame().NewSearchSet(*book), Exception);
  EXPECT_EQ(ui_.BusyDepth(), 0);
  EXPECT_EQ(Tree(), shown);
}

TEST_F(SearchRoadTest, RefreshMergesTheFreshAnswer) {
  Display("1001");
  ui::TTreeNode* node = NodeNamed("Bk 812");
  TSearchSet& set = SetOf(node);
  // Taken before the first merge, so the service can later answer with exactly the records the
  // order was opened with.
  const std::string stored = set.Indexes().ToXMLString();
  Frame().tvSearches().SetSelected(node);

  // The same records: nothing to merge.
  records_["S1"] = stored;
  Fresh();
  Frame().actUpdateExecute();
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"No changes were found for Bk 812 Pg 44"});
  EXPECT_EQ(set.Indexes().Count(), 2);
  // The answer's dates and criteria (the service filled in the limits) are the set's now.
  EXPECT_EQ(node->Text(), "Bk 812 Pg 44: 02/01/2024 08:15 (01/01/1995 - 01/31/2024)");
  // The limit comes only from the service's answer, so finding it here shows that the set took
  // over the answer's criteria.
  EXPECT_EQ(set.Criteria()->SearchOptions()->MaxRows(), "100");
  EXPECT_EQ(Frame().tvSearches().Selected(), node);

  // A cut search counts as changed, and the cut is undone.
  Frame().actCutDuplicatesExecute();
  ASSERT_TRUE(set.Criteria()->DuplicatesRemoved);
  Fresh();
  Frame().actUpdateExecute();
  // The service still answers with the original records, so the report of changes comes from the
  // cut and not from new data.
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Changes found for Bk 812 Pg 44"});
  EXPECT_FALSE(set.Criteria()->DuplicatesRemoved);

  // A new record and a gone one.
  TIndexes fresh;
  fresh.FromXMLString(stored);
  // One record goes and one comes, so the count stays at 2 and only the IDs can show the change.
  fresh.Delete(1);
  TIndex* added = fresh.NewItem();
  added->ID() = "40";
  added->DocType() = "LIEN";
  records_["S1"] = fresh.ToXMLString();
  Fresh();
  Frame().actUpdateExecute();
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Changes found for Bk 812 Pg 44"});
  ASSERT_EQ(set.Indexes().Count(), 2);
  // The merge keeps record 7, drops the one missing from the answer and puts the new one behind,
  // marked as added.
  EXPECT_EQ(set.Indexes().Items(0)->ID(), "7");
  EXPECT_EQ(set.Indexes().Items(1)->ID(), "40");
  EXPECT_EQ(set.Indexes().Items(1)->Changed(), "Added");
  // The added record must belong to the search's own list and no longer to the one it arrived in.
  EXPECT_EQ(set.Indexes().Items(1)->Owner(), &set.Indexes());
  EXPECT_EQ(ui_.BusyDepth(), 0);
}

TEST_F(SearchRoadTest, RefreshNamesTheSearchWithItsAmpersandsDoubled) {
  Display("2002");
  auto criteria = std::make_unique<TCriteria>();
  criteria->SearchType() = "DOC";
  criteria->Indexes().NewItem()->DocNo() = "77&78";
  Frame().NewSearchSet(*criteria);
  // The tree shows the number with its single ampersand; only the message doubles it, because a
  // single one in a dialog label can be taken as the mark of a shortcut key. So 77&78 becomes
  // 77&&78.
  ASSERT_NE(NodeNamed("Doc# 77&78"), nullptr);
  Fresh();
  Frame().actUpdateExecute();
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"No changes were found for Doc# 77&&78"});
}

TEST_F(SearchRoadTest, RefreshOfAGroupRefreshesEachSearchBelowIt) {
  Display("1001");
  // The captions are parts of node texts. At first each search is to be answered with the records
  // it already has, so a reported change can come only from the edit below.
  for (const char* caption : {"Bk 812", " (Pid", "Doc# 99-1"}) {
    TSearchSet& set = SetOf(NodeNamed(caption));
    records_[set.Criteria()->ID()] = set.Indexes().ToXMLString();
  }
  TIndexes changed;
  changed.FromXMLString(records_["S4"]);
  // The record keeps its ID and only its type differs, so a change inside a known record must
  // count as a change as well.
  changed.Items(0)->DocType() = "PARTIAL RELEASE";
  records_["S4"] = changed.ToXMLString();

  Frame().tvSearches().SetSelected(Frame().OtherNode);
  Fresh();
  Frame().actUpdateExecute();
  EXPECT_EQ(ui_.Texts(), (std::vector<std::string>{"No changes were found for Bk 812 Pg 44",
                                                   "No changes were found for  (Pid 12-34-567)",
                                                   "Changes found for Doc# 99-1"}));
  std::vector<std::string> ids;
  for (const auto& c : SentCriteria()) ids.push_back(c->ID());
  // One request goes out per search below the group, in the same order as the messages.
  EXPECT_EQ(ids, (std::vector<std::string>{"S1", "S3", "S4"}));
  EXPECT_EQ(SetOf(NodeNamed("Doc# 99-1")).Indexes().Items(0)->DocType(), "PARTIAL RELEASE");
  // Every refreshed search sent its events as refresh events.
  EXPECT_EQ(LoggedActions(), std::vector<std::string>(3, "REFRESH"));
  // The group is selected again at the end, so a second Refresh would cover the same searches.
  EXPECT_EQ(Frame().tvSearches().Selected(), Frame().OtherNode);
}

// An edited copy of a search's criteria runs through the node's refresh: only an accepted answer
// replaces the stored criteria; a refused one leaves the search as Save will store it.
TEST_F(SearchRoadTest, EditedCriteriaChangeTheSearchOnlyWhenTheirAnswerIsAccepted) {
  Display("1001");
  ui::TTreeNode* node = NodeNamed("Bk 812");
  Frame().tvSearches().SetSelected(node);
  TSearchSet& set = SetOf(node);
  const std::string criteria = set.Criteria()->ToXMLString();
  const std::string records = set.Indexes().ToXMLString();
  const std::string text = node->Text();
  TCriteria edited;
  // Assign makes a copy, so the edit below does not reach the criteria stored in the search.
  edited.Assign(*set.Criteria());
  edited.Indexes().Items(0)->BookNo() = "900";

  // Refused: the search, its records and its node stay as they were.
  for (const char* refusal : {"no MaxRows", "charges declined"}) {
    SCOPED_TRACE(refusal);
    Fresh();
    // The loop variable is a character pointer, so it is compared as a std::string; two pointers
    // would be compared by address. The second set of limits brings up the charge prompt, since 5
    // hits exceed a limit of 1.
    limits_ = refusal == std::string("no MaxRows") ? TLimits{"", "2", "FALSE", "", ""}
                                                   : TLimits{"100", "2", "TRUE", "1", "5"};
    if (limits_.EnableHitLimit == "TRUE") ui_.Answer(ui::kMessageBoxName, ui::mrCancel);
    // The node's own Refresh runs under the flag as it stands, while the Refresh action sets it to
    // TRUE. That is why the accepted run at the end is logged as SEARCH.
    Frame().RefreshFlag = "FALSE";
    TfraSearchManager::NodeObject(node)->Refresh(&edited);
    ASSERT_EQ(SentCriteria().size(), 1u);
    // The edited book number did reach the service, so the unchanged search below is due to the
    // refusal and not to a search that never ran.
    EXPECT_EQ(SentCriteria()[0]->Indexes().Items(0)->BookNo(), "900");
    EXPECT_EQ(set.Criteria()->ToXMLString(), criteria);
    EXPECT_EQ(set.Indexes().ToXMLString(), records);
    EXPECT_EQ(node->Text(), text);
    EXPECT_TRUE(LoggedEvents().empty());
  }
  Fresh();
  Frame().actSaveExecute();
  const std::vector<std::string> actions = Actions();
  // Fatal, because the saved order is read from the first request below.
  ASSERT_EQ(actions, std::vector<std::string>{"SAVEORDER"});
  TOrder saved;
  saved.FromXMLString(service_->Requests()[0].Body);
  ASSERT_EQ(saved.SearchSets().Count(), 4);
  EXPECT_EQ(saved.SearchSets().Items(0)->Criteria()->Indexes().Items(0)->BookNo(), "812");

  // Accepted: merged, described by the criteria that ran, which the search takes from the answer.
  limits_ = TLimits{};
  // The edited copy kept the ID S1, so it is answered with the old records. This is why no changes
  // are reported although the book number differs.
  records_["S1"] = records;
  Fresh();
  TfraSearchManager::NodeObject(node)->Refresh(&edited);
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"No changes were found for Bk 900 Pg 44"});
  EXPECT_EQ(set.Criteria()->Indexes().Items(0)->BookNo(), "900");
  // The edited copy was never given this limit by the test; it is the value the service filled in.
  EXPECT_EQ(set.Criteria()->SearchOptions()->MaxRows(), "100");
  EXPECT_EQ(node->Text(), "Bk 900 Pg 44: 02/01/2024 08:15 (01/01/1995 - 01/31/2024)");
  EXPECT_EQ(LoggedActions(), std::vector<std::string>{"SEARCH"});
}

// New Search, Refresh and a follow-up search after a Refresh: the client marks only the
// refresh's events.
TEST_F(SearchRoadTest, OnlyRefreshSearchesAreMarkedAsRefreshes) {
  countySettings_ = "MonitorRefresh=FALSE\r\n";  // a follow-up takes it from the settings
  Display("2002");
  Fresh();
  Frame().NewSearchSet(*BookCriteria("812", "44"));
  EXPECT_EQ(Frame().Client()->RefreshFlag, "FALSE");
  // Acts on the node that NewSearchSet has just selected.
  Frame().actUpdateExecute();
  EXPECT_EQ(Frame().RefreshFlag, "TRUE");
  EXPECT_EQ(Frame().Client()->RefreshFlag, "TRUE");
  TfraSMResults& results = *TfraSearchManager::NodeObject(Frame().tvSearches().Selected())->Results;
  ASSERT_TRUE(results.OnFollowUpSearch);
  auto followUp = BookCriteria("813", "1");
  // The flag is still TRUE from the Refresh, so the follow-up has to reset it in both the frame
  // and the client before it searches; otherwise its event would go out as REFRESH.
  results.OnFollowUpSearch(results, *followUp);
  EXPECT_EQ(Frame().RefreshFlag, "FALSE");
  EXPECT_EQ(Frame().Client()->RefreshFlag, "FALSE");
  EXPECT_EQ(LoggedActions(), (std::vector<std::string>{"SEARCH", "REFRESH", "SEARCH"}));
  EXPECT_NE(NodeNamed("Bk 813 Pg 1"), nullptr);
}

TEST_F(SearchRoadTest, AFailedFollowUpSearchIsShownNotThrown) {
  Display("1001");
  const std::vector<std::string> shown = Tree();
  TfraSMResults& results = *TfraSearchManager::NodeObject(Frame().AllNode)->Results;
  // The word after the status is the error text, which is shown to the user with the name of the
  // failed action: "Busy (SEARCH)".
  service_->SetFailure("SEARCH", tools::ParseFailRule("status:500:Busy"));
  Fresh();
  auto criteria = BookCriteria("1", "2");
  // NewSearchSet lets the same failure out as an exception. Here the callback itself has to catch
  // and show it, because the results frame only reports that a search is wanted.
  EXPECT_NO_THROW(results.OnFollowUpSearch(results, *criteria));
  ASSERT_FALSE(ui_.Texts().empty());
  EXPECT_EQ(ui_.Texts().back(), "Busy (SEARCH)");
  EXPECT_EQ(Tree(), shown);
  EXPECT_EQ(ui_.BusyDepth(), 0);
}

// A follow-up name search from a results frame filtered on conveyances looks for the searched
// party in the period it held title, as the examiner's ticked conveyances of the order show it.
TEST_F(SearchRoadTest, AFollowUpOnConveyancesNarrowsToTheTitlePeriod) {
  // Sets the document types that count as conveyances, divided by a bar. It comes before Display
  // so that the order is opened with them.
  Answer("SASETTINGSLOAD", "Conveyances=WD|QCD\r\n");
  // The default date of 01/01/1980 is where a period starts when no conveyance gives a date. The
  // three FALSE settings are what a name follow-up has to override.
  countySettings_ =
      "CriteriaUseDefaultFromDate=TRUE\r\nCriteriaDefaultFromDate=01/01/1980\r\n"
      "CriteriaUseLegacy=FALSE\r\nCriteriaUseInitial=FALSE\r\nCriteriaUseNickname=FALSE\r\n";
  // Filing order of the ticked conveyances: WARD (no date), OLDS, WARD, ADAMS, BAKER, CLARK,
  // FROST; the mortgage and the unticked deed do not count.
  auto record = [](const char* id, const char* filed, const char* type, const char* from,
                   const char* to, bool ticked) {
    // The first party conveys to the second, so a name is a seller in PartyFirst and a buyer in
    // PartySecond.
    return std::string("<Index ID=\"") + id + "\" FiledDate=\"" + filed + "\" DocType=\"" + type +
           "\" Selected=\"" + (ticked ? "TRUE" : "FALSE") + "\"><PartyFirst><Name Last=\"" + from +
           "\" First=\"X\"/></PartyFirst><PartySecond><Name Last=\"" + to +
           "\" First=\"X\"/></PartySecond></Index>";
  };
  auto set = [](const char* id, const char* type, const std::string& records) {
    return std::string("<SearchSet DateRun=\"01/16/2024 14:30:00\"><SearchCriteria ID=\"") + id +
           "\" SearchType=\"" + type + "\"><SearchOptions/><Indexes><Index BookNo=\"1\"/>" +
           "</Indexes><DisplayOptions/></SearchCriteria><Indexes>" + records +
           "</Indexes></SearchSet>";
  };
  // The conveyances are spread over two searches and not in date order, so a period can be found
  // only by gathering and sorting them across the order. Record 7 has its type in lower case and
  // still counts: it ends the period of DAVIS.
  Answer("LOADORDER",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><ORDER><ORDERINFO OrderID=\"3003\"/>"
         "<SearchSets>" +
             set("S1", "BOOK",
                 record("1", "05/10/2005", "WD", "BAKER", "CLARK", true) +
                     record("2", "03/01/2000", "WD", "ADAMS", "BAKER", true) +
                     record("3", "01/01/1995", "QCD", "OLDS", "NOONE", true) +
                     record("5", "09/09/2012", "MORTGAGE", "DAVIS", "BANK", true)) +
             set("S2", "LEGAL",
                 record("4", "07/20/2010", "QCD", "CLARK", "DAVIS", true) +
                     record("6", "11/11/2015", "WD", "DAVIS", "EVANS", false) +
                     record("7", "08/08/2011", "wd", "FROST", "GRAY", true) +
                     record("8", "", "WD", "HILL", "WARD", true) +
                     record("9", "04/04/1999", "WD", "WARD", "KING", true)) +
             "</SearchSets></ORDER></Body>");
  Display("3003");
  TfraSMResults& results = *TfraSearchManager::NodeObject(Frame().PartiesNode)->Results;

  struct Case {
    const char* party;
    uint8_t filter;
    std::string from;
    std::string to;
  };
  // BAKER buys on 03/01/2000 in record 2 and sells on 05/10/2005 in record 1. ADAMS has no
  // purchase, so the start is the date of the conveyance just before the sale, 04/04/1999. DAVIS
  // buys on 07/20/2010; the mortgage and the unticked deed are passed over, so the end is the next
  // conveyance, 08/08/2011.
  const Case cases[] = {
      {"BAKER", 2, "03/01/2000", "05/10/2005"},  // bought, then sold
      {"ADAMS", 2, "04/04/1999", "03/01/2000"},  // only sold: from the conveyance before
      {"DAVIS", 2, "07/20/2010", "08/08/2011"},  // only bought: to the next conveyance
      {"GRAY", 2, "08/08/2011", "12/31/2023"},   // bought last: nothing after it
      {"WARD", 2, "01/01/1980", "04/04/1999"},   // bought on a record without a date
      {"OLDS", 2, "01/01/1980", "01/01/1995"},   // the conveyance before has no date
      {"EVANS", 2, "01/01/1980", "12/31/2023"},  // only in an unticked record
      {"BAKER", 0, "01/01/1980", "12/31/2023"},  // another filter keeps the settings' dates
      {"BAKER", 3, "01/01/1980", "12/31/2023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.party) + " filter " + std::to_string(c.filter));
    Fresh();
    results.Filter.Kind = c.filter;
    TCriteria criteria;
    criteria.SearchType() = "NAME";
    // This end date stays in the criteria wherever the conveyances give none, as for GRAY and
    // EVANS.
    criteria.SearchOptions()->DateTo() = "12/31/2023";
    TParty* party = criteria.Indexes().NewItem()->Grantors().NewItem();
    party->Last() = c.party;
    party->First() = "X";
    party->Normalize();
    results.OnFollowUpSearch(results, criteria);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{});
    const auto sent = SentCriteria();
    ASSERT_EQ(sent.size(), 1u);
    const TSearchOptions& o = *sent[0]->SearchOptions();
    EXPECT_EQ(o.DateFrom(), c.from);
    EXPECT_EQ(o.DateTo(), c.to);
    EXPECT_EQ(o.DocTypes(), c.filter == 2 ? "CONVEYANCES" : "");
    // The setting lists WD before QCD, but the types go out as QCD,WD, with a comma after each
    // one, the last included.
    EXPECT_EQ(o.DocTypeList(), c.filter == 2 ? "QCD,WD," : "");
    // Joining the three values checks them at once. They are TRUE under each filter in the table
    // although the settings say FALSE, so the widening depends on the name search and not on the
    // filter.
    EXPECT_EQ(o.UseLegacy() + o.UseInitial() + o.UseNickName(), "TRUETRUETRUE");
  }

  // Not a name search: neither narrowed nor widened.
  Fresh();
  // The conveyance filter is on again, so it is the type of the search that keeps its dates from
  // being narrowed.
  results.Filter.Kind = 2;
  auto book = BookCriteria("1", "2");
  book->SearchOptions()->DateTo() = "12/31/2023";
  results.OnFollowUpSearch(results, *book);
  const auto sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->SearchOptions()->DateTo(), "12/31/2023");
  EXPECT_EQ(sent[0]->SearchOptions()->DocTypes(), "");
  // The value is that of the settings, which a book search leaves in force.
  EXPECT_EQ(sent[0]->SearchOptions()->UseLegacy(), "FALSE");
}

}  // namespace
}  // namespace corvinel
