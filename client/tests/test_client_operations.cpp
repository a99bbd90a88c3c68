// Order, search and validation operations, their time-out reports, and the plain operations
// that read or write records.
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel::testing {
namespace {

// Report expects this text for both the start and the end of a call, so it fits while the test
// clock stands still. A test that sets another clock has to check the body itself, as
// ReportTimesLeaveOutMidnight does.
constexpr const char* kStamp = "3/4/2024 1:05:09 PM";

// Catches Exception alone; another type escapes and fails the test. A call that does not throw
// gives "(no exception)" rather than "", so it cannot be taken for an exception with an empty
// message.
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// The values come back in the failure reports: book "12" and page "34" are described there as "Bk
// 12 Pg 34".
void FillBook(TCriteria& criteria, const char* book, const char* page) {
  criteria.SearchType() = "BOOK";
  TIndex* record = criteria.Indexes().NewItem();
  record->BookNo() = book;
  record->PageNo() = page;
}

// The user fields are filled with values that differ from the client's, so that a test can tell a
// stamped event ("u17", "Jane Examiner") from one sent as it was ("old", "someone").
TEvent* AddEvent(TEvents& events, const char* action) {
  TEvent* event = events.NewItem();
  event->Action() = action;
  event->User() = "someone";
  event->UserID() = "old";
  return event;
}

// An order with three search sets: the first has two events, the others none.
std::string ThreeSetOrder() {
  TOrder order;
  order.OrderInfo().OrderID() = "1001";
  // The third set gets neither a search type nor an index. It still takes a place in a report's
  // description, which is why "Bk 12 Pg 34, Doc# 555, " ends with a separator.
  for (int i = 0; i < 3; ++i) {
    auto* set = order.SearchSets().NewItem();
    if (i == 0) {
      FillBook(*set->Criteria(), "12", "34");
      AddEvent(set->Events(), "SEARCH");
      AddEvent(set->Events(), "SEARCH");
    } else if (i == 1) {
      set->Criteria()->SearchType() = "DOC";
      set->Criteria()->Indexes().NewItem()->DocNo() = "555";
    }
  }
  return order.ToXMLString();
}

// Builds the whole expected REPORTERROR body, to be compared byte for byte. An empty message still
// takes its own line, and an empty description leaves the label and its tab, so the number of
// lines stays the same.
std::string Report(const std::string& title, const std::string& message,
                   const std::string& description, const std::string& order = "1001") {
  return title + "\r\n" + message + "\r\n" + "County Name:\tDu Page&Co\r\n" +
         "User Name:\tJane Examiner\r\n" + "Order Number:\t" + order + "\r\n" + "Description:\t" +
         description + "\r\n" + "Start Time:\t" + kStamp + "\r\n" + "End Time:\t" + kStamp + "\r\n";
}

class OrderOperations : public ClientTest {};

TEST_F(OrderOperations, LoadOrderStampsTheUserAndLogsEverySetsEventsOnce) {
  auto& client = Start();
  Answer("LOADORDER", ThreeSetOrder());
  client.LoadOrder();
  EXPECT_EQ(Actions(),
            (std::vector<std::string>{"LOADORDER", "LOGEVENTS", "LOGEVENTS", "LOGEVENTS"}));
  auto logs = RequestsOf("LOGEVENTS");
  // Usage events go to the home address, as the error reports do.
  EXPECT_EQ(logs[0].Base, "/home");
  TEvents first;
  first.FromXMLString(logs[0].Body);
  ASSERT_EQ(first.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // AddEvent had already filled both fields, so this shows that stamping overwrites a user and
    // does not just fill in blanks.
    EXPECT_EQ(first.Items(i)->UserID(), "u17");
    EXPECT_EQ(first.Items(i)->User(), "Jane Examiner");
  }
  EXPECT_EQ(logs[1].Body, TEvents().ToXMLString());  // sent although empty
  ASSERT_EQ(client.Order->SearchSets().Count(), 3);
  // Each list is emptied once it has been sent; an event left here could be sent again with a
  // later log of the same order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Order->SearchSets().Items(i)->Events().Count(), 0);
  EXPECT_EQ(client.Order->UserInfo().UID(), "u17");
  EXPECT_EQ(client.Order->UserInfo().UserName(), "Jane Examiner");
}

TEST_F(OrderOperations, LoadOrderFailureSendsOneReportHomeThenRaises) {
  auto& client = Start();
  Fail("LOADORDER", "status:500");
  // For LOADORDER a status 500 becomes this county message. The same status on LOGEVENTS keeps the
  // general text with the request name and the error code, as the next test shows.
  EXPECT_EQ(MessageOf([&] { client.LoadOrder(); }),
            "This County is not available at this time.  Please try again later.");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"LOADORDER", "REPORTERROR"}));
  auto report = RequestsOf("REPORTERROR").at(0);
  EXPECT_EQ(report.Base, "/home");
  // The load failed before any set was read, so there is nothing to describe and the description
  // is empty.
  EXPECT_EQ(report.Body, Report("A search timed out.", "", ""));
}

TEST_F(OrderOperations, LoadOrderReportDescribesTheSetsItHolds) {
  auto& client = Start();
  Answer("LOADORDER", ThreeSetOrder());
  // The load itself succeeds and the failure comes afterwards, while the first set's events are
  // sent. By then the client's order holds the three sets, which the report can describe.
  Fail("LOGEVENTS", "status:500");
  EXPECT_EQ(MessageOf([&] { client.LoadOrder(); }),
            "A request for data failed.\r\nRequest: LOGEVENTS\r\nError code: 500");
  // One LOGEVENTS, not three: the first failure ends the loop over the sets, and the report
  // follows at once.
  EXPECT_EQ(Actions(), (std::vector<std::string>{"LOADORDER", "LOGEVENTS", "REPORTERROR"}));
  // Line 2 stays empty for an order; the descriptions are joined with ", ".
  EXPECT_EQ(RequestsOf("REPORTERROR").at(0).Body,
            Report("A search timed out.", "", "Bk 12 Pg 34, Doc# 555, "));
}

TEST_F(OrderOperations, AFailingReportIsWhatTheCallerSees) {
  auto& client = Start();
  Fail("LOADORDER", "reset");
  Fail("REPORTERROR", "status:502:Report Desk Down");
  // The second failure replaces the first: nothing of the reset reaches the caller. A status that
  // carries its own text is shown as that text with the action in parentheses.
  EXPECT_EQ(MessageOf([&] { client.LoadOrder(); }), "Report Desk Down (REPORTERROR)");
}

TEST_F(OrderOperations, ReportTimesLeaveOutMidnight) {
  auto& client = Start();
  // A date without a time of day, which is midnight. The text form then drops the time, giving
  // "3/4/2024" where kStamp has "3/4/2024 1:05:09 PM".
  rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 4); });
  Fail("LOADORDER", "status:500");
  EXPECT_THROW(client.LoadOrder(), Exception);
  const std::string body = RequestsOf("REPORTERROR").at(0).Body;
  EXPECT_NE(body.find("Start Time:\t3/4/2024\r\nEnd Time:\t3/4/2024\r\n"), std::string::npos)
      << body;
}

TEST_F(OrderOperations, SaveOrderKeepsOnlyRecordIdAndStartDateOfTheAnswer) {
  auto& client = Start();
  client.Settings.SetText("IISMaxLength=100000\r\n");
  TOrder answer;
  // All four fields differ from those of the open order, so the checks below can tell which are
  // taken over (record id, start date) and which are not (order id, company).
  answer.OrderInfo().RecordID() = "88";
  answer.OrderInfo().StartDate() = "01/02/2020";
  answer.OrderInfo().OrderID() = "9999";
  answer.OrderInfo().Company() = "Other";
  // This event separates the two saves: after SAVEORDER it is ignored and no LOGEVENTS follows,
  // while SAVEORDERINFO stamps it and sends it on.
  AddEvent(answer.Events(), "SAVE");
  Answer("SAVEORDER", answer.ToXMLString());
  Answer("SAVEORDERINFO", answer.ToXMLString());

  client.SaveOrder();
  // The save reads the size from the settings into the client's field; the second save below finds
  // "abc" there and leaves the 100000 in place.
  EXPECT_EQ(client.IISMaxLength, 100000);
  EXPECT_EQ(client.Order->OrderInfo().RecordID(), "88");
  EXPECT_EQ(client.Order->OrderInfo().StartDate(), "01/02/2020");
  EXPECT_EQ(client.Order->OrderInfo().OrderID(), "1001");
  EXPECT_EQ(client.Order->OrderInfo().Company(), "Smith & Co.");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"SAVEORDER"}));

  // SAVEORDERINFO also logs the answer's events; a setting that is no number keeps the size.
  Service().ClearRequests();
  client.Settings.SetText("IISMaxLength=abc\r\n");
  client.SaveOrderInfo();
  EXPECT_EQ(client.IISMaxLength, 100000);
  EXPECT_EQ(Actions(), (std::vector<std::string>{"SAVEORDERINFO", "LOGEVENTS"}));
  TEvents logged;
  logged.FromXMLString(RequestsOf("LOGEVENTS").at(0).Body);
  ASSERT_EQ(logged.Count(), 1);
  EXPECT_EQ(logged.Items(0)->User(), "Jane Examiner");
}

TEST_F(OrderOperations, CloseOrderSendsTheConfirmedDateAndNothingOnCancel) {
  auto& client = Start();
  // Scripted answers are filed under the form's name. Cancel must end the call before anything is
  // sent, or the order would be closed against the user's choice.
  Ui().Answer(ui::kDateFormName, ui::mrCancel);
  client.CloseOrder();
  EXPECT_TRUE(Requests().empty());

  Ui().Answer(ui::kDateFormName, ui::mrOK, "05/06/2024");
  client.CloseOrder();
  auto sent = RequestsOf("CLOSEORDER");
  ASSERT_EQ(sent.size(), 1u);
  // The body is the order's XML, the separator " || " and the date as confirmed. The XML is taken
  // after the call, so this also relies on CloseOrder leaving the order unchanged.
  EXPECT_EQ(sent[0].Body, client.Order->ToXMLString() + " || 05/06/2024");
  auto shown = Ui().Messages();
  // Both prompts are recorded, the cancelled one and the confirmed one.
  ASSERT_EQ(shown.size(), 2u);
  // The prompt is preset with the setting (its default "none").
  EXPECT_EQ(shown[0].Kind, ui::TUiMessage::TKind::Date);
  EXPECT_EQ(shown[0].Caption + "|" + shown[0].Text + "|" + shown[0].Value,
            "Save as Starter|Starter Date|none");
}

class SearchOperations : public ClientTest {
 protected:
  // A search answer with two events; its criteria's hit limit as given.
  static std::string AnswerSet(const char* enableHitLimit, const char* firstDescription = "") {
    TSearchSet set;
    set.Criteria()->SearchOptions()->EnableHitLimit() = enableHitLimit;
    // The hit count that a search copies to each event's Batch when the hit limit is on.
    set.Criteria()->SearchOptions()->Hits() = "57";
    // The description goes on the first event alone, so a test can see whether a notice found
    // there also holds back the marking of the second.
    AddEvent(set.Events(), "SEARCH")->Description() = firstDescription;
    AddEvent(set.Events(), "SEARCH");
    set.Indexes().NewItem()->DocNo() = "D1";
    return set.ToXMLString();
  }
};

TEST_F(SearchOperations, MarksBatchAndRefreshOnTheEvents) {
  // Two independent rules. Batch takes the hits when the hit limit is true ("TRUE" or "1"). Action
  // becomes REFRESH when the refresh flag is true and MonitorRefresh is not: "TRUE" with "TRUE"
  // stays SEARCH, while " true" with "" gives REFRESH, so blanks and case do not matter in the
  // flag.
  struct Case {
    const char* hitLimit;
    const char* refreshFlag;
    const char* monitorRefresh;
    const char* batch;
    const char* action;
  } cases[] = {
      {"TRUE", "FALSE", "FALSE", "57", "SEARCH"}, {"FALSE", "TRUE", "FALSE", "", "REFRESH"},
      {"1", "TRUE", "TRUE", "57", "SEARCH"},      {"FALSE", " true", "", "", "REFRESH"},
      {"FALSE", "", "FALSE", "", "SEARCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hitLimit) + "/" + c.refreshFlag + "/" + c.monitorRefresh);
    auto& client = Start();
    Answer("SEARCH", AnswerSet(c.hitLimit));
    client.RefreshFlag = c.refreshFlag;
    TCriteria criteria;
    FillBook(criteria, "12", "34");
    criteria.SearchOptions()->MonitorRefresh() = c.monitorRefresh;
    auto set = client.Search(criteria);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Indexes().Count(), 1);
    ASSERT_EQ(set->Events().Count(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(set->Events().Items(i)->Batch(), c.batch);
      EXPECT_EQ(set->Events().Items(i)->Action(), c.action);
    }
    EXPECT_TRUE(Ui().Messages().empty());
    // Each case starts with a new fixture, so no answer, request or message carries over. SetUp
    // comes last because the framework runs TearDown once more after the test body.
    TearDown();
    SetUp();
  }
}

TEST_F(SearchOperations, TimeLimitNoticeIsShownAndTheAnswerLeftAsItCame) {
  auto& client = Start();
  Answer("SEARCH", AnswerSet("TRUE", kTimeLimitNotice));
  // With the hit limit and the refresh flag both on, an ordinary answer would be marked "57" and
  // REFRESH. That the second event keeps "" and SEARCH shows that the notice suspends both
  // markings.
  client.RefreshFlag = "TRUE";
  TCriteria criteria;
  auto set = client.Search(criteria);
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_EQ(Ui().Messages()[0].Type, ui::TMsgDlgType::mtCustom);  // ShowMessage
  EXPECT_EQ(Ui().Messages()[0].Text, kTimeLimitNotice);
  EXPECT_EQ(set->Events().Items(1)->Batch(), "");
  EXPECT_EQ(set->Events().Items(1)->Action(), "SEARCH");
}

TEST_F(SearchOperations, AnAnswerWithoutEventsIsReturnedUnmarked) {
  auto& client = Start();
  TSearchSet empty;
  // Both markings are called for, but there is no event to carry them, so the client must cope
  // with an empty list before it looks at a first event.
  empty.Criteria()->SearchOptions()->EnableHitLimit() = "TRUE";
  Answer("SEARCH", empty.ToXMLString());
  client.RefreshFlag = "TRUE";
  TCriteria criteria;
  auto set = client.Search(criteria);
  EXPECT_EQ(set->Events().Count(), 0);
  EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(SearchOperations, FailuresAreReportedWithMessageAndDescription) {
  struct Case {
    const char* action;
    const char* failure;
    const char* title;
    std::string message;
  } cases[] = {
      {"SEARCH", "reset", "A search timed out.", "Too many records.  Please narrow your search."},
      {"VALIDATELAND", "status:500", "A search timed out on validation.",
       "A request for data failed.\r\nRequest: VALIDATELAND\r\nError code: 500"},
      {"VALIDATECONTROLS", "status:400:Bad Land", "A search timed out on validation.",
       "Bad Land (VALIDATECONTROLS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto& client = Start();
    Fail(c.action, c.failure);
    TCriteria criteria;
    FillBook(criteria, "12", "34");
    // A std::string, so that the comparisons below compare text and not pointers.
    const std::string action = c.action;
    EXPECT_EQ(MessageOf([&] {
                if (action == "SEARCH") client.Search(criteria);
                if (action == "VALIDATELAND") client.ValidateLand(criteria);
                if (action == "VALIDATECONTROLS") client.ValidateControls(criteria);
              }),
              c.message);
    auto reports = RequestsOf("REPORTERROR");
    ASSERT_EQ(reports.size(), 1u);
    // The report's second line repeats the message the caller gets, unlike LoadOrder's, which
    // leaves it blank. For a reset search both hold the "Too many records" text, not the
    // transport's own error.
    EXPECT_EQ(reports[0].Body, Report(c.title, c.message, "Bk 12 Pg 34"));
    TearDown();
    SetUp();
  }
}

TEST_F(SearchOperations, AMalformedAnswerIsReportedAndRaised) {
  auto& client = Start();
  // The exchange succeeds and the XML breaks off inside an attribute, so the failure comes from
  // parsing. It must take the same road as a failed request: one report, then the exception.
  Answer("SEARCH", "<Body><SearchSet DateRun=");
  TCriteria criteria;
  EXPECT_THROW(client.Search(criteria), Exception);
  EXPECT_EQ(RequestsOf("REPORTERROR").size(), 1u);
}

TEST_F(SearchOperations, ValidationReadsTheAnswerIntoANewSet) {
  auto& client = Start();
  TValidationSearchSet answer;
  answer.IsLandValidated() = "TRUE";
  answer.ValidationMessage() = "ok";
  Answer("VALIDATELAND", answer.ToXMLString());
  TCriteria criteria;
  auto set = client.ValidateLand(criteria);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->IsLandValidated(), "TRUE");
  EXPECT_EQ(set->ValidationMessage(), "ok");
  EXPECT_TRUE(RequestsOf("REPORTERROR").empty());
}

class PlainOperations : public ClientTest {};

TEST_F(PlainOperations, StateInfoSendsTheThreeValuesAndTakesAllThreeBack) {
  auto& client = Start();
  TStateInfo answer;
  answer.FipsCode() = "18";
  answer.Name() = "Indiana";
  answer.Abbreviation() = "IN";
  Answer("STATEINFO", answer.ToXMLString());
  // The arguments are both input and output. Each differs from the answer's value, so a field that
  // was not copied back would show.
  std::string fips = "17", name = "Illinois", abbreviation = "IL";
  client.GetStateInfo(fips, name, abbreviation);
  EXPECT_EQ(fips, "18");
  EXPECT_EQ(name, "Indiana");
  EXPECT_EQ(abbreviation, "IN");
  TStateInfo sent;
  // The request must hold the values from before the call, which the answer has since replaced in
  // the variables.
  sent.FromXMLString(RequestsOf("STATEINFO").at(0).Body);
  EXPECT_EQ(sent.FipsCode(), "17");
  EXPECT_EQ(sent.Name(), "Illinois");
  EXPECT_EQ(sent.Abbreviation(), "IL");
}

TEST_F(PlainOperations, ListsComeBackEmptyNotNullAndRecordsFilled) {
  auto& client = Start();
  TCriteria criteria;
  // PHONEBOOK has no scripted answer yet, so the service answers with an empty body; the caller
  // still gets a list it can count without a null check.
  auto none = client.GetPhoneBookNames(criteria);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Count(), 0);

  TPhoneBookNames names;
  names.NewItem()->Last() = "SMITH";
  names.NewItem()->Last() = "JONES";
  Answer("PHONEBOOK", names.ToXMLString());
  EXPECT_EQ(client.GetPhoneBookNames(criteria)->Count(), 2);

  TCounty county;
  county.FipsCounty() = "43";
  county.FipsState() = "17";
  Answer("COUNTYINFO", county.ToXMLString());
  auto got = client.GetCountyInfo("Du Page");
  EXPECT_EQ(got->FipsCounty(), "43");
  EXPECT_EQ(got->FipsState(), "17");

  Fail("COUNTYINFO", "status:500");
  EXPECT_THROW(client.GetCountyInfo("Du Page"), Exception);
}

TEST_F(PlainOperations, AutoChainFlagAndOptionsLists) {
  auto& client = Start();
  // A number other than zero or the word "True" counts as true, with blanks around it ignored.
  // Other text, even "yes" or nothing, is false and raises no exception.
  for (auto [text, value] :
       {std::pair{"-1", true}, {"True", true}, {" 1 ", true}, {"yes", false}, {"", false}}) {
    Answer("GETAUTOCHAINFLAG", text);
    EXPECT_EQ(client.GetAutoChainFlag(), value) << text;
  }
  client.SetAutoChainFlag(false);
  EXPECT_EQ(RequestsOf("SETAUTOCHAINFLAG").at(0).Body, "False");

  Answer("LOADCOUNTYOPTIONS", "X=1\r\nY=2\r\n");
  rtl::TStringList list;
  // An entry from before the call, to show that loading replaces the list and does not append to
  // it.
  list.SetText("A=1");
  client.LoadCountyOptions(list);
  EXPECT_EQ(list.Text(), "X=1\r\nY=2\r\n");
}

TEST_F(PlainOperations, AfwLinkRecordCarriesTheClientsLinkSettings) {
  auto& client = Start();
  client.AFWLinkHost = "afw.local";
  client.AFWLinkPort = 7257;
  // The angle brackets would break the XML if they were written unescaped, so this value also
  // checks the way through escaping and back.
  client.AFWLinkEntity = "<Default>";
  client.AFWSendExcept("exception text");
  TAFWLink sent;
  sent.FromXMLString(RequestsOf("AFWSENDEXCEPT").at(0).Body);
  EXPECT_EQ(sent.AFWHost(), "afw.local");
  EXPECT_EQ(sent.AFWPort(), "7257");
  EXPECT_EQ(sent.AFWEntity(), "<Default>");
  EXPECT_EQ(sent.Data(), "exception text");
}

TEST_F(PlainOperations, PingShowsTheAnswer) {
  auto& client = Start();
  Answer("PING", "PONG 1.2");
  client.Ping();
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_EQ(Ui().Messages()[0].Type, ui::TMsgDlgType::mtInformation);
  EXPECT_EQ(Ui().Messages()[0].Text, "PONG 1.2");
}

TEST_F(PlainOperations, WithoutItsOwnUiTheClientAsksTheInstalledOne) {
  auto& client = Start();
  client.Ui = nullptr;
  // Declared before the scope that installs it, so it is destroyed after the scope has ended and
  // is never installed while dead.
  TScriptedResponder installed;
  const ui::TScopedUi scope(installed);
  Answer("PING", "PONG 1.2");
  client.Ping();
  EXPECT_EQ(installed.Texts(), std::vector<std::string>{"PONG 1.2"});
  EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(PlainOperations, StampAndLogEventsEmptiesTheListLogEventsKeepsIt) {
  auto& client = Start();
  TEvents events;
  AddEvent(events, "PRINT");
  client.LogEvents(events);
  EXPECT_EQ(events.Count(), 1);
  // LogEvents sends the events as they are, without stamping the user, and leaves the list to the
  // caller.
  EXPECT_EQ(events.Items(0)->User(), "someone");
  client.StampAndLogEvents(events);
  EXPECT_EQ(events.Count(), 0);
  TEvents sent;
  // Index 1, because request 0 is the unstamped one from LogEvents. The list is already empty
  // here, so the stamped values can be seen only in what was sent.
  sent.FromXMLString(RequestsOf("LOGEVENTS").at(1).Body);
  ASSERT_EQ(sent.Count(), 1);
  EXPECT_EQ(sent.Items(0)->UserID(), "u17");
  EXPECT_EQ(sent.Items(0)->User(), "Jane Examiner");
  EXPECT_EQ(sent.Items(0)->Action(), "PRINT");
}

}  // namespace
}  // namespace corvinel::testing
