// Settings: the built-in defaults, the load with its two overlays and the company swap, the
// copying into a new criteria, and the grid layout requests with the built-in layout.
#include <gtest/gtest.h>

#include <set>

#include "client/SearchManagerClient.h"
#include "client/Settings.h"
#include "client/tests/SettingsHarness.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel::testing {
namespace {

// ---- the defaults ----

TEST(SettingsDefaults, TableHas142RowsOf131Lines) {
  // The table has 142 rows but yields 131 lines, because the 11 rows with an empty default produce
  // no line in the list.
  auto rows = DefaultSettings();
  ASSERT_EQ(rows.size(), 142u);
  std::set<std::string> names;
  int withValue = 0;
  for (const TSettingDefault& row : rows) {
    // Names are folded to upper case before they go into the set, so two rows that differ only in
    // case count as a duplicate. The list finds names without regard to case, and the second of
    // such a pair could not be reached by name.
    EXPECT_TRUE(names.insert(text::UpperCase(row.Name)).second) << row.Name;
    // Value is a C string, so testing its first character tells an empty default from a real one.
    if (*row.Value) ++withValue;
  }
  EXPECT_EQ(withValue, 131);
  EXPECT_STREQ(rows.front().Name, "AdminMailAddress");
  EXPECT_STREQ(rows.back().Name, "ShowOrderDeleteButton");

  // The lines, in the table's order, are exactly the expected list.
  rtl::TStringList list;
  // The list starts empty here, so its text shows just what the table contributes. The whole-text
  // comparison below also pins the order of the lines and their line ends, which matters because
  // this text is the body of the first overlay request.
  WriteDefaultSettings(list);
  EXPECT_EQ(list.Count(), 131);
  EXPECT_EQ(list.Text(), ReadBytes(SettingsFixtures() / "default_settings.txt"));
}

TEST(SettingsDefaults, ValuesThatMatter) {
  rtl::TStringList list;
  WriteDefaultSettings(list);
  struct Case {
    const char* name;
    const char* value;
  };
  // Values gives an empty text both for an unknown name and for a name without a line, so the rows
  // that expect "" cannot tell the two apart. The IndexOfName check after the loop does that for
  // one of them.
  const Case cases[] = {
      {"AdminMailPrefix", "SEARCH MANAGER WARNING: "},  // keeps its trailing blank
      {"ASA Text for missing fields", "*"},             // names with blanks
      {"ThresholdNew order", "None"},
      {"AFWLinkEntity", "<Default>"},
      {"criteriause ar", ""},  // no such name
      {"CRITERIAUSEAR", "1"},  // names ignore case
      {"IsInDebug", "False"},
      {"IISMaxLength", "48000"},
      {"MaxRows", "100000"},
      {"AdminMailAddress", ""},  // no default: no line
      {"CriteriaDefaultFromDate", ""},
      {"TransferHost", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(list.Values(c.name), c.value) << c.name;
  EXPECT_EQ(list.IndexOfName("AdminMailAddress"), -1);

  // The installation's own endpoints keep the fixed paths.
  auto endsWith = [](const std::string& s, const std::string& tail) {
    // The length test has to come first: with a text shorter than the tail, the unsigned
    // subtraction would wrap and compare would throw out_of_range.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(list.Values("CvlMailService"), "/cvlmail/cvlmail.dll/soap/ICvlMail"));
  // Searching backwards from position 0 can match only at the start, so the result is 0 for a text
  // with this prefix and npos for others.
  EXPECT_EQ(list.Values("CvlMailService").rfind("http://", 0), 0u);
  EXPECT_TRUE(endsWith(list.Values("DataTraceService"), "/soap/servlet/rpcrouter"));
  EXPECT_EQ(list.Values("DataTraceService").rfind("https://", 0), 0u);
  EXPECT_TRUE(endsWith(list.Values("ImageLinkURL"), "/RoduvAvivu/view.do"));
  EXPECT_TRUE(endsWith(list.Values("PatriotURL"), "/services/Search"));
  EXPECT_FALSE(list.Values("AlternatePrintDriver").empty());
  EXPECT_EQ(list.Values("AlternatePrintDriver"), list.Values("AlternatePrintLabel"));
  const std::string account = list.Values("SystemAccount");
  // Three characters are the least that leave something between the two quotes checked below, and
  // the check stops the test before front and back could touch an empty string.
  ASSERT_GE(account.size(), 3u);
  EXPECT_EQ(account.front(), '"');
  EXPECT_EQ(account.back(), '"');
}

TEST(SettingsDefaults, WritingOverAListReplacesValuesAndDropsEmptyOnes) {
  TSearchManagerClient client;
  rtl::TStringList list;
  list.Add("MaxRows=12");
  list.Add("MailPassword=secret");  // no default: writing the empty value removes it
  list.Add("Custom=kept");
  // Starting from three lines, MaxRows is overwritten where it stands, MailPassword disappears and
  // Custom is not in the table. That leaves the 131 default lines plus Custom, which gives the 132
  // counted at the end.
  client.SetDefaultSettings(list);
  EXPECT_EQ(list.Values("MaxRows"), "100000");
  EXPECT_EQ(list.IndexOfName("MaxRows"), 0);  // replaced in place
  EXPECT_EQ(list.IndexOfName("MailPassword"), -1);
  EXPECT_EQ(list.Values("Custom"), "kept");
  EXPECT_EQ(list.Count(), 132);
}

// ---- the load ----

class SettingsLoad : public ClientHarness {
 protected:
  // The files in this folder are named after the actions they answer, which lets the tests compare
  // request bodies and the final list with the same files.
  std::string FixtureFolder() const override { return "overlay"; }
};

// Follows the text through the load. The defaults are the body of the first request, the master
// answer is the body of the third, and the county answer is what the list finally holds. The
// request in between turns the company name into the id that the third one carries.
TEST_F(SettingsLoad, ThreeRequestsWithTheCompanySwap) {
  rtl::TStringList& settings = client_->GetSettings();
  // The caller gets the client's own list and not a copy, so a change made through the reference
  // is seen by the client too.
  EXPECT_EQ(&settings, &client_->Settings);

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto& master = requests[0];
  EXPECT_EQ(master.Action, "LOADCOUNTYMASTEROPTIONS");
  EXPECT_EQ(master.Base, "/home");
  // The service receives the complete defaults, so its answer can stand in for the whole list and
  // need not be merged on the client.
  EXPECT_EQ(master.Body, ReadBytes(SettingsFixtures() / "default_settings.txt"));
  EXPECT_EQ(master.Param("Company"), "Acme Title");
  EXPECT_TRUE(master.Compressed);

  const auto& id = requests[1];
  EXPECT_EQ(id.Action, "GETCOMPANYID");
  EXPECT_EQ(id.Base, "/home");
  EXPECT_EQ(id.Body, "Acme Title");
  EXPECT_EQ(id.Param("Company"), "Acme Title");

  const auto& county = requests[2];
  EXPECT_EQ(county.Action, "LOADCOUNTYOPTIONS");
  EXPECT_EQ(county.Base, "/link");
  EXPECT_EQ(county.Body, ReadBytes(SettingsFixtures() / "overlay" / "LOADCOUNTYMASTEROPTIONS"));
  // The order's company is exchanged for the id just for this request. The check on the order
  // below shows that the name is back once the load has ended.
  EXPECT_EQ(county.Param("Company"), "C042");  // the id while the county options load
  EXPECT_EQ(county.Param("OrderID"), "ORD-1");

  EXPECT_EQ(client_->Order->OrderInfo().Company(), "Acme Title");
  EXPECT_EQ(settings.Text(), ReadBytes(SettingsFixtures() / "overlay" / "LOADCOUNTYOPTIONS"));
  EXPECT_EQ(settings.Values("CriteriaSource"), "COUNTY");
  EXPECT_EQ(settings.Values("IsInDebug"), "");  // the overlay replaced the whole list

  // Loaded once: later reads send nothing.
  client_->GetSettings();
  // The count is still the three of the first call, since a filled list counts as loaded.
  EXPECT_EQ(Requests().size(), 3u);
}

// An empty list is what marks the settings as not loaded. When both overlays answer with nothing,
// the second call finds Count at 0 and sends the same three requests again, six in all.
TEST_F(SettingsLoad, EmptyOverlaysLeaveAnEmptyListThatLoadsAgain) {
  Answer("LOADCOUNTYMASTEROPTIONS", "");
  Answer("LOADCOUNTYOPTIONS", "");
  EXPECT_EQ(client_->GetSettings().Count(), 0);
  EXPECT_EQ(client_->GetSettings().Count(), 0);
  EXPECT_EQ(Actions(), (std::vector<std::string>{"LOADCOUNTYMASTEROPTIONS", "GETCOMPANYID",
                                                 "LOADCOUNTYOPTIONS", "LOADCOUNTYMASTEROPTIONS",
                                                 "GETCOMPANYID", "LOADCOUNTYOPTIONS"}));
}

// Each row stops the load at a different request. What the list keeps is the last text that
// arrived whole: the defaults if the first request fails, the master answer if the second or third
// does.
TEST_F(SettingsLoad, FailedOverlayIsRaisedLoggedAndKeptForLife) {
  struct Case {
    const char* failing;
    size_t requests;   // sent before the failure stopped the load
    const char* kept;  // what the list holds afterwards
  };
  const Case cases[] = {
      {"LOADCOUNTYMASTEROPTIONS", 1, "default_settings.txt"},
      {"GETCOMPANYID", 2, "overlay/LOADCOUNTYMASTEROPTIONS"},
      {"LOADCOUNTYOPTIONS", 3, "overlay/LOADCOUNTYMASTEROPTIONS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    service_->ClearRequests();
    service_->ClearFailures();
    // The log is removed for each case so that a line found below was written by this case and not
    // by the one before.
    fs::remove(LogFile());
    // A client that has failed once does not load again, so each case needs a new one.
    client_ = MakeClient();
    tools::TFailRule rule = tools::ParseFailRule("status:503:Overlay down");
    service_->SetFailure(c.failing, rule);

    try {
      client_->GetSettings();
      // Reached only if GetSettings returns normally; without it a load that swallowed the error
      // would pass the test.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // The message joins the service's text and the action, for example "Overlay down
      // (GETCOMPANYID)".
      EXPECT_EQ(e.Message(), std::string("Overlay down (") + c.failing + ")");
    }
    EXPECT_EQ(Requests().size(), c.requests);
    // The LOADCOUNTYOPTIONS case matters most here: it fails while the order carries the id, so
    // the name must be put back on the error path as well.
    EXPECT_EQ(client_->Order->OrderInfo().Company(), "Acme Title");
    EXPECT_EQ(client_->Settings.Text(), ReadBytes(SettingsFixtures() / c.kept));

    // The trace is off, yet the failure leaves its line.
    const std::string log = ReadBytes(LogFile());
    EXPECT_NE(log.find(std::string("Settings: ") + c.failing + " failed"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Overlay down"), std::string::npos) << log;

    // Not retried for the rest of the client's life.
    service_->ClearFailures();
    // The failure rule is gone, so a retry would succeed and raise the request count. The call
    // must neither throw nor send, and the count stays at 1, 2 or 3 depending on the case.
    client_->GetSettings();
    EXPECT_EQ(Requests().size(), c.requests);
  }
}

// ---- into a criteria ----

class ApplySettings : public ClientHarness {
 protected:
  // Filling the list beforehand makes the client treat its settings as loaded. The row limit is
  // then the one request the tests have to expect, and its answer is fixed here. The base SetUp
  // must run first because it provides the client.
  void SetUp() override {
    ClientHarness::SetUp();
    client_->SetDefaultSettings(client_->Settings);  // loaded: no overlay requests
    Answer("THINCLIENTMAXROWS", "2500");
  }
  // An empty value removes the line instead of storing an empty one, so passing "" also undoes
  // what an earlier case set.
  void Set(const char* name, const char* value) { client_->Settings.SetValues(name, value); }
};

TEST_F(ApplySettings, CopiesTheDefaultsAndTakesTheServiceRowLimit) {
  TCriteria criteria;
  criteria.SearchType() = "NAME";
  client_->ApplySettingsToCriteria(criteria);
  // The options are read only after the settings were applied. Most expected values are the
  // defaults themselves, in the spelling the table uses; MaxRows is the exception that comes from
  // the service.
  const TSearchOptions& o = *criteria.SearchOptions();
  EXPECT_EQ(o.NameTypes(), "ALL");
  EXPECT_EQ(o.Source(), "GENERAL");
  EXPECT_EQ(o.UseAR(), "1");
  EXPECT_EQ(o.FilterDates(), "FALSE");
  EXPECT_EQ(o.EnableAlternatePrinter(), "FALSE");
  EXPECT_EQ(o.AlternatePrintDriver(), client_->Settings.Values("AlternatePrintDriver"));
  EXPECT_EQ(o.AlternatePrintLabel(), client_->Settings.Values("AlternatePrintLabel"));
  EXPECT_EQ(o.IncludeNullArbs(), "FALSE");
  EXPECT_EQ(o.ExactLegal(), "FALSE");
  EXPECT_EQ(o.UseInitial(), "TRUE");
  EXPECT_EQ(o.UseNickName(), "TRUE");
  EXPECT_EQ(o.UseLegacy(), "TRUE");
  EXPECT_EQ(o.UseSoundex(), "TRUE");
  EXPECT_EQ(o.SoundexMatchingPercent(), "70");
  // The default of 100000 was replaced by the service's answer, while HitLimit below keeps its own
  // 100000.
  EXPECT_EQ(o.MaxRows(), "2500");
  EXPECT_EQ(o.EnableHitLimit(), "FALSE");
  EXPECT_EQ(o.HitLimit(), "100000");
  EXPECT_EQ(o.MonitorRefresh(), "TRUE");
  EXPECT_EQ(o.UseDefaultFromDate, "FALSE");
  EXPECT_EQ(o.UseDefaultToDate, "FALSE");
  EXPECT_EQ(o.DefaultFromDate, "");
  // This option is rewritten as "True" or "False" after being read as a Boolean, unlike the
  // neighbouring flags, which keep the text of their setting.
  EXPECT_EQ(o.UseAutoChain(), "False");
  EXPECT_EQ(o.bIncludeOrders(), "FALSE");
  EXPECT_EQ(o.bAllowIncludeOrders(), "FALSE");
  EXPECT_EQ(o.bAllowIncludeStarters(), "FALSE");
  EXPECT_EQ(o.SearchBlanks(), "FALSE");
  EXPECT_EQ(o.DateFrom(), "");
  EXPECT_EQ(o.DateTo(), "");
  const TDisplayOptions& d = criteria.DisplayOptions();
  EXPECT_EQ(d.SearchByName(), "TRUE");
  EXPECT_EQ(d.SearchByLand(), "TRUE");
  EXPECT_EQ(d.SearchByAddress(), "TRUE");
  EXPECT_EQ(d.SearchByBook(), "FALSE");
  EXPECT_EQ(d.SearchByDoc(), "FALSE");
  EXPECT_EQ(d.SearchByRelated(), "TRUE");
  EXPECT_EQ(d.SearchByDTTax(), "FALSE");
  EXPECT_EQ(d.SearchByDTArb(), "FALSE");
  EXPECT_EQ(d.SearchWithAutoChain(), "FALSE");
  EXPECT_EQ(d.AllowSSN(), "FALSE");
  // The packet size goes to the client itself and not into the criteria.
  EXPECT_EQ(client_->IISMaxLength, 48000);

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Action, "THINCLIENTMAXROWS");
  EXPECT_EQ(requests[0].Base, "/home");
  // The body is the user id and the county, joined by a bar.
  EXPECT_EQ(requests[0].Body, "u17|Dakota");
}

// Three sources apply in rising order: the general MaxRows, the order's own setting, then the
// service's answer. With 900 for the order, an answer of 2500 wins, and an empty answer leaves
// 900.
TEST_F(ApplySettings, RowLimitSources) {
  struct Case {
    const char* orderMaxRows;  // "Order Search Options_MaxRows"
    const char* answer;        // THINCLIENTMAXROWS
    const char* expected;
  };
  const Case cases[] = {
      {"", "2500", "2500"},
      {"900", "2500", "2500"},  // the service's answer is final
      {"900", "", "900"},       // an empty answer keeps what the settings gave
      {"", "", "100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.orderMaxRows) + "/" + c.answer);
    // All cases share one client. In the last row the empty value removes the 900 of the row
    // before, which is why the general 100000 shows through.
    Set("Order Search Options_MaxRows", c.orderMaxRows);
    Answer("THINCLIENTMAXROWS", c.answer);
    TCriteria criteria;
    client_->ApplySettingsToCriteria(criteria);
    EXPECT_EQ(criteria.SearchOptions()->MaxRows(), c.expected);
  }
}

TEST_F(ApplySettings, DefaultDatesOnlyForNameSearches) {
  struct Case {
    const char* searchType;
    const char* useFrom;
    const char* useTo;
    const char* dateFrom;
    const char* dateTo;
  };
  const Case cases[] = {
      {"NAME", "TRUE", "true", "01/01/1990", "03/05/2024"},  // upper-cased before the test
      {"NAME", "FALSE", "TRUE", "keep-from", "03/05/2024"},
      {"NAME", "1", "-1", "keep-from", "keep-to"},  // only "TRUE" counts here
      {"LEGAL", "TRUE", "TRUE", "keep-from", "keep-to"},
      {"name", "TRUE", "TRUE", "keep-from", "keep-to"},  // the type is compared exactly
  };
  // Set once for all cases, since the from date has to appear in DefaultFromDate whether or not it
  // is applied to the search.
  Set("CriteriaDefaultFromDate", "01/01/1990");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.searchType) + " " + c.useFrom + " " + c.useTo);
    Set("CriteriaUseDefaultFromDate", c.useFrom);
    Set("CriteriaUseDefaultToDate", c.useTo);
    TCriteria criteria;
    criteria.SearchType() = c.searchType;
    // These markers are no dates, so a field that was left alone can be told from one that was
    // cleared or filled.
    criteria.SearchOptions()->DateFrom() = "keep-from";
    criteria.SearchOptions()->DateTo() = "keep-to";
    client_->ApplySettingsToCriteria(criteria);
    const TSearchOptions& o = *criteria.SearchOptions();
    EXPECT_EQ(o.DateFrom(), c.dateFrom);
    EXPECT_EQ(o.DateTo(), c.dateTo);
    // The flag is stored in upper case even when no date is applied: "true" becomes "TRUE", and
    // "1" stays "1" without switching anything on.
    EXPECT_EQ(o.UseDefaultFromDate, text::UpperCase(c.useFrom));
    EXPECT_EQ(o.DefaultFromDate, "01/01/1990");
  }
}

TEST_F(ApplySettings, AutoChainAndPacketSize) {
  struct Case {
    const char* autoChain;
    const char* useAutoChain;
    const char* iisMaxLength;
    int32_t packet;
  };
  // The chain flag is trimmed and read without regard to case, so " true " gives "True" while
  // "yes" gives "False". The packet size is taken whenever it is an integer, with no range check,
  // as -5 shows.
  const Case cases[] = {
      {"1", "True", "30000", 30000},
      {" true ", "True", "abc", 777},  // not an integer: the client keeps its value
      {"yes", "False", "", 777},
      {"FALSE", "False", "-5", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoChain);
    Set("CriteriaUseAutoChain", c.autoChain);
    Set("IISMaxLength", c.iisMaxLength);
    // Reset for each case, because the first one leaves 30000 in the shared client and would hide
    // whether "abc" kept the old value.
    client_->IISMaxLength = 777;
    TCriteria criteria;
    client_->ApplySettingsToCriteria(criteria);
    EXPECT_EQ(criteria.SearchOptions()->UseAutoChain(), c.useAutoChain);
    EXPECT_EQ(client_->IISMaxLength, c.packet);
  }
}

// Apart from the few options that are normalised, text is copied as it stands, so "false" and
// "True" keep their case.
TEST_F(ApplySettings, ValuesTravelAsTheSettingsHoldThem) {
  Set("CriteriaUseSoundex", "false");
  Set("SearchByDoc", "True");
  Set("CriteriaSource", "");  // no line: the option becomes empty
  TCriteria criteria;
  // An old value in the criteria shows that a missing setting overwrites the option and does not
  // merely skip it.
  criteria.SearchOptions()->Source() = "OLD";
  client_->ApplySettingsToCriteria(criteria);
  EXPECT_EQ(criteria.SearchOptions()->UseSoundex(), "false");
  EXPECT_EQ(criteria.DisplayOptions().SearchByDoc(), "True");
  EXPECT_EQ(criteria.SearchOptions()->Source(), "");
}

TEST_F(ApplySettings, PrinterSettingsTouchOnlyThePrinterFields) {
  Set("CriteriaUseAlternatePrinter", "TRUE");
  Set("AlternatePrintDriver", "Closing PDF");
  Set("AlternatePrintLabel", "Label PDF");
  TCriteria criteria;
  // A row limit that differs from the default and from the service's answer shows that this call
  // leaves the other options alone and does not ask the service.
  criteria.SearchOptions()->MaxRows() = "10";
  client_->ApplyPrinterSettings(criteria);
  EXPECT_EQ(criteria.SearchOptions()->EnableAlternatePrinter(), "TRUE");
  EXPECT_EQ(criteria.SearchOptions()->AlternatePrintDriver(), "Closing PDF");
  EXPECT_EQ(criteria.SearchOptions()->AlternatePrintLabel(), "Label PDF");
  EXPECT_EQ(criteria.SearchOptions()->MaxRows(), "10");
  EXPECT_TRUE(Requests().empty());
}

// Nothing catches the error on the way: the row limit set from the settings is no substitute when
// the request fails, in contrast to an empty answer.
TEST_F(ApplySettings, FailedRowLimitRequestPassesToTheCaller) {
  service_->SetFailure("THINCLIENTMAXROWS", tools::ParseFailRule("status:500"));
  TCriteria criteria;
  EXPECT_THROW(client_->ApplySettingsToCriteria(criteria), Exception);
}

// ---- grid layout ----

class LayoutRequests : public ClientHarness {};

TEST_F(LayoutRequests, EmptyAnswerGivesTheBuiltInLayout) {
  // The built-in text is compared on its own first, so a wrong layout below points to the parsing
  // or to the request.
  EXPECT_EQ(DefaultLayoutXml(), ReadBytes(SettingsFixtures() / "default_layout.xml"));

  TLayout* layout = client_->GetLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(client_->Layout, layout);
  // The asserts on the counts stop the test before the item checks use an index that does not
  // exist; index 66 is the last of 67 columns.
  ASSERT_EQ(layout->Columns().Count(), 67);
  int visible = 0;
  for (int i = 0; i < layout->Columns().Count(); ++i)
    if (layout->Columns().Items(i)->Visible() == "TRUE") ++visible;
  EXPECT_EQ(visible, 27);
  EXPECT_EQ(layout->Columns().Items(0)->Name(), "Index.Changed");
  EXPECT_EQ(layout->Columns().Items(59)->Name(), "Land.LandId");
  EXPECT_EQ(layout->Columns().Items(59)->Caption(), "iLandId");
  EXPECT_EQ(layout->Columns().Items(66)->MinWidth(), "0");
  ASSERT_EQ(layout->SortItems().Count(), 1);
  EXPECT_EQ(layout->SortItems().Items(0)->Name(), "Index.FiledDate");
  EXPECT_EQ(layout->SortItems().Items(0)->Direction(), "DESC");
  ASSERT_EQ(layout->IconLinks().Count(), 1);
  EXPECT_EQ(layout->IconLinks().Items(0)->Hint(), "Image");
  EXPECT_EQ(layout->IconLinks().Items(0)->Visible(), "Index.ImageID");

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Action, "GETDEFAULTLAYOUT");
  EXPECT_EQ(requests[0].Base, "/link");
  EXPECT_EQ(requests[0].Body, "");
}

// GetLayout asks the service on each call and returns a new object. The client's Layout moves on
// to the newest one, but a pointer handed out earlier must remain valid.
TEST_F(LayoutRequests, ServiceLayoutAndEarlierObjectsStayUsable) {
  TLayout* first = client_->GetLayout();  // built-in
  Answer("GETDEFAULTLAYOUT", ReadBytes(SettingsFixtures() / "layout" / "GETDEFAULTLAYOUT"));
  TLayout* second = client_->GetLayout();
  EXPECT_NE(first, second);
  EXPECT_EQ(client_->Layout, second);
  ASSERT_EQ(second->Columns().Count(), 2);
  EXPECT_EQ(second->Columns().Items(0)->Caption(), "Seller");
  EXPECT_EQ(second->SortItems().Items(0)->Name(), "Index.DocNo");
  // The frame still holds the first one while the designer works on the second.
  EXPECT_EQ(first->Columns().Count(), 67);
}

// Both a refused request and an answer that cannot be parsed must throw before the client's Layout
// is replaced, so the earlier layout stays current.
TEST_F(LayoutRequests, FailuresMakeNoLayout) {
  TLayout* before = client_->GetLayout();
  struct Case {
    const char* rule;    // a fail rule, or nullptr
    const char* answer;  // used when rule is nullptr
  };
  const Case cases[] = {{"status:500:Layout store down", nullptr},
                        {nullptr, "<Body><Layout><ColumnFormats>"}};  // cut short
  for (const Case& c : cases) {
    // Without this the status rule of the first case would still apply in the second, which would
    // then throw without ever parsing the cut answer.
    service_->ClearFailures();
    if (c.rule) service_->SetFailure("GETDEFAULTLAYOUT", tools::ParseFailRule(c.rule));
    else Answer("GETDEFAULTLAYOUT", c.answer);
    EXPECT_THROW(client_->GetLayout(), Exception);
    EXPECT_EQ(client_->Layout, before);
  }
}

// A reset is a save with an empty body under the same action. The layout text itself is sent
// unchanged.
TEST_F(LayoutRequests, SaveAndReset) {
  const std::string xml = ReadBytes(SettingsFixtures() / "layout" / "GETDEFAULTLAYOUT");
  client_->SetLayout(xml);
  client_->ResetLayout();
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Action, "SAVELAYOUT");
  EXPECT_EQ(requests[0].Base, "/link");
  EXPECT_EQ(requests[0].Body, xml);
  EXPECT_EQ(requests[1].Action, "SAVELAYOUT");
  EXPECT_EQ(requests[1].Body, "");
}

}  // namespace
}  // namespace corvinel::testing
