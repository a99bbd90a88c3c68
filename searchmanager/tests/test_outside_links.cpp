// The frame's outside links against the service program, offscreen with the real browser engine:
// the tax report (request text, answer or message, a hostile or huge answer), the sanctions
// screening (one search per name, grantors first, the report pages), the property viewer's and
// the map's addresses, and printing a report node's page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/net/Soap.h"
#include "platform/print/PrintDialogs.h"
#include "platform/text/Text.h"
#include "platform/ui/ToolBar.h"
#include "platform/web/UrlOpener.h"
#include "platform/web/WebPane.h"
#include "platform/web/tests/WebWait.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "services/DataCollector.h"
#include "services/SearchWS.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/SearchManagerHarness.h"

namespace corvinel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Only the path: SetUp joins it to the test service's base address to make the VelmorDataCollector
// setting.
const std::string kCollector =
    "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector";
// The map test compares whole addresses, so the order and spelling of these parameters count. The
// encoded search text follows directly after "q=".
const std::string kMaps =
    "https://maps.google.com/maps?oe=utf-8&rls=org.mozilla:en-US:official&client=firefox-a&um=1"
    "&ie=UTF-8&q=";

// Strings out of a SOAP envelope are wide; they are narrowed here so that they can be joined to
// and compared with the plain literals of the tests.
std::string Ansi(const std::u16string& wide) { return text::WideToAnsi(wide); }

// Sets up one county and order 3003 for each test, with tax and sanctions links pointing at the
// local service. A test first changes countySettings_ and the canned answers and then calls
// Display, since the tax request goes out while the order is being displayed.
class OutsideLinksTest : public SearchManagerTest {
 protected:
  void SetUp() override {
    // The base goes first: the settings below need service_ for its address.
    SearchManagerTest::SetUp();
    // SetUrlOpener hands back the opener it replaces, which is kept for TearDown. The lambda holds
    // this, so it must not stay installed after the fixture is gone.
    previousOpener_ = web::SetUrlOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    TCounty county;
    county.Name() = "Du Page";
    county.FipsState() = "17";
    // The leading zero matters: the tax request is expected to carry 089 as a parameter but 89 in
    // its iCountyFIPS attribute.
    county.FipsCounty() = "089";
    Answer("COUNTYINFO", county.ToXMLString());
    // Each setting ends in CR LF, the last one too, so a test can append further lines. Several
    // tests append a name that is already here and count on the later value being used.
    countySettings_ = "ShowTaxLink=TRUE\r\nShowPatriotLink=TRUE\r\nVelmorDataCollector=" +
                      service_->BaseURL(kCollector) +
                      "\r\nPatriotURL=" + service_->BaseURL("/services/Search") + "\r\n";
    // The default answer; tests that need an order without searches replace it before Display.
    Answer("LOADORDER", OrderXml());
  }
  void TearDown() override {
    web::SetUrlOpener(previousOpener_);
    SearchManagerTest::TearDown();
  }

  // Order 3003: a property address with "&" in its street, a name search with two grantors and
  // a grantee, and an address search with "#" and "&" in it and no direction (or no searches).
  static std::string OrderXml(bool withSearches = true) {
    TOrder order;
    order.OrderInfo().OrderID() = "3003";
    order.UserInfo().UserName() = "Jane Examiner";
    TAddress& a = *order.OrderInfo().Addresses().NewItem();
    a.StreetNo() = "12";
    a.StreetDir() = "N";
    a.StreetName() = "ELM & OAK";
    a.StreetType() = "ST";
    a.City() = "DOVER";
    // The state here does not match the county's FIPS state 17. The tax request is expected to
    // carry 17, so that number comes from the county record, while the viewer's address carries DE
    // from here.
    a.State() = "DE";
    a.Zip() = "19901";
    // Makes a search set of the given type, lets fill write its first index and appends the set to
    // the order. The order of the calls matters: the address search, added last, is the one
    // expected to be selected after Display.
    auto add = [&order](const std::string& type, auto fill) {
      auto* set = new TSearchSet(&order.SearchSets());
      set->DateRun() = "01/16/2024 14:30:00";
      set->Criteria()->SearchType() = type;
      fill(*set->Criteria()->Indexes().NewItem());
      order.SearchSets().TDataObjectList::Add(set);
    };
    // Leaves after the address and the user name are filled in, so an order without searches still
    // has what the tax request needs.
    if (!withSearches) return order.ToXMLString();
    add("NAME", [](TIndex& r) {
      // The grantors go in as SMITH, then DOE; the screening test expects its searches in this
      // order, with the grantee ROE last.
      for (auto [last, first] : {std::pair{"SMITH", "JOHN"}, std::pair{"DOE", "JANE"}}) {
        TParty* p = r.Grantors().NewItem();
        p->Last() = last;
        p->First() = first;
      }
      TParty* p = r.Grantees().NewItem();
      p->Last() = "ROE";
      p->First() = "RICHARD";
    });
    add("ADDRESS", [](TIndex& r) {
      TAddress* s = r.Addresses().NewItem();
      // The space and "#" must come out as "100+%235": %23 is the "#" and the 5 follows it. The
      // direction stays unset, which leaves two spaces, and so "++", before the street name.
      s->StreetNo() = "100 #5";
      s->StreetName() = "MAIN & CO";
      s->StreetType() = "ST";
      s->City() = "AUSTIN";
      s->State() = "TX";
      s->Zip() = "78701";
    });
    return order.ToXMLString();
  }

  // The collector answers every getData with this result, data and message.
  void AnswerTax(int result, const std::string& data, const std::string& message) {
    // The values are captured by copy because the handler runs after this method has returned.
    // Calling the method again puts a new answer in place of the old one, as the loop over the tax
    // cases needs.
    service_->SetHandler("getData", [=](const tools::TServiceRequest& r) {
      const net::TSoapMessage m = net::ReadEnvelope(r.Body);
      TVelmorDataExchange answer;
      answer.iRequestResult = result;
      answer.sResultData = text::AnsiToWide(data);
      answer.sRequestResultMessage = text::AnsiToWide(message);
      net::TSoapParts out;
      out.Add("return", answer);
      // The HTTP status stays 200 even when the collector's own result is 404; a refusal travels
      // inside the envelope. The operation name is taken from the request so that the response
      // matches it.
      return tools::TServiceAnswer{200, "", net::WriteResponseEnvelope(m.Operation, out),
                                   "text/xml; charset=\"utf-8\""};
    });
  }

  // The sanctions search: a hit for DOE, nothing for anyone else; each search is noted.
  void AnswerSanctions() {
    service_->SetHandler("Search", [this](const tools::TServiceRequest& r) {
      const net::TSoapMessage m = net::ReadEnvelope(r.Body);
      const std::string first = Ansi(m.Parts.Get<std::u16string>("firstName"));
      const std::string last = Ansi(m.Parts.Get<std::u16string>("lastName"));
      // One line per search: last name, first name, alternate identity, scope number.
      // "SMITH,JOHN,,2" is therefore a search with an empty alternate identity and the scope whose
      // enum value is 2.
      searched_.push_back(
          last + "," + first + "," + Ansi(m.Parts.Get<std::u16string>("alternateIdentity")) + "," +
          std::to_string(int(m.Parts.Get<SearchScope>("scope", SearchScopeInfo()))));
      Matches answer;
      answer.currentDate = std::u16string(u"2026-01-12T09:00:00");
      answer.lastUpdated = std::u16string(u"2026-01-05T06:00:00");
      // The answer has an entry for the searched name even when nothing matched; the entry's key
      // repeats the name as it arrived.
      auto e = std::make_unique<entry2>();
      auto key = std::make_unique<SearchCriteria>();
      key->firstName = text::AnsiToWide(first);
      key->lastName = text::AnsiToWide(last);
      e->key = std::move(key);
      // Set before the test for DOE, which appends to this list; for other names it stays empty.
      e->value = SdnMatches2();
      if (last == "DOE") {
        auto hit = std::make_unique<matches3>();
        hit->name_ = std::u16string(u"DOE, JANE");
        // The break is part of the text, so it travels escaped in the XML. The page is expected to
        // turn it back into a real line break.
        hit->sanctionsProgram = std::u16string(u"PROGRAM X<BR>second line");
        hit->streetAddress = std::u16string(u"1 Harbour Road");
        hit->city = std::u16string(u"Port Sample");
        e->value.Value().push_back(std::move(hit));
      }
      answer.sdnMatches.push_back(std::move(e));
      net::TSoapParts out;
      out.Add("return", answer);
      return tools::TServiceAnswer{200, "", net::WriteResponseEnvelope(m.Operation, out),
                                   "text/xml; charset=\"utf-8\""};
    });
  }

  // The pointers lead into requests_, which is filled afresh here. Pointers from an earlier call
  // must not be used after the next one.
  std::vector<const tools::TServiceRequest*> Requests(const std::string& action) {
    std::vector<const tools::TServiceRequest*> found;
    requests_ = service_->Requests();
    for (const auto& r : requests_)
      if (r.Action == action) found.push_back(&r);
    return found;
  }

  // The first search under a group node.
  ui::TTreeNode* SearchUnder(ui::TTreeNode* group) {
    // Takes direct children only, in tree order, and gives null when the group has none; callers
    // check for that.
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes())
      if (node->Parent() == group) return node;
    return nullptr;
  }
  ui::TTreeNode* NameSearch() { return SearchUnder(Frame().PartiesNode); }
  // The browser is asked for only once the frame says it has one. isVisibleTo tells whether the
  // pane would show if the frame did, so the answer does not depend on the form being on screen.
  bool PaneShown() { return Frame().HasWebBrowser() && Pane().isVisibleTo(&Frame()); }

  void Select(ui::TTreeNode* node) {
    // A failed ASSERT leaves only this method, not the calling test, which goes on with the old
    // selection.
    ASSERT_NE(node, nullptr);
    Frame().tvSearches().SetSelected(node);
  }
  web::TWebPane& Pane() { return Frame().WebBrowser(); }
  // The node must have a search object. The Patriot group node has none, so it must not be passed
  // here; its children can be.
  TfraSMResults& ResultsOf(ui::TTreeNode* node) {
    return *TfraSearchManager::NodeObject(node)->Results;
  }

  web::TUrlOpener previousOpener_;
  // Addresses given to the replaced opener, in order; no browser is started for them.
  std::vector<std::string> opened_;
  std::vector<std::string> searched_;
  // Keeps the requests alive to which the pointers from Requests lead.
  std::vector<tools::TServiceRequest> requests_;
};

TEST_F(OutsideLinksTest, TheTaxRequestReachesTheCollectorAndItsAnswerOrMessageIsThePage) {
  const fs::path secretFile = root_->Path() / "secret.txt";
  // The file really exists and is closed at the end of this statement, so its absence from the
  // page cannot come from a missing or unwritten file.
  std::ofstream(secretFile) << "SECRET TAX FILE";
  const std::string secret = "file://" + secretFile.string();
  // About 2.5 MB, more than the 2 MB that QWebEngineView's setHtml can show. The marker is the
  // last paragraph, so finding it means the whole answer arrived.
  const std::string big = [] {
    std::string html = "<html><body>";
    while (html.size() < 2500 * 1024)
      html += "<p>Installment 0123456789 paid in full, no penalty.</p>\r\n";
    return html + "<p>END OF TAX REPORT</p></body></html>";
  }();
  // What the collector answers, the text the page must show and the text it must not show; an
  // empty absent skips that last check.
  struct Case {
    int result;
    std::string data, message, shown, absent;
  } cases[] = {
      {200, "<html><body><h2>Tax Status Report</h2><p>2025 taxes PAID</p></body></html>", "",
       "2025 taxes PAID", ""},
      {404, "", "No tax record for this parcel", "No tax record for this parcel", ""},
      // A hostile answer: its script does not run and the file it points at is not read.
      {200,
       "<p id=p>Tax page</p><script>document.getElementById('p').textContent='PWNED'"
       "</script><iframe src='" +
           secret + "'></iframe><object data='" + secret + "'></object><a href='" + secret +
           "'>records</a>",
       "", "Tax page", "PWNED"},
      {200, big, "", "END OF TAX REPORT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Drops the requests of the earlier cases, so the count of one below covers this Display
    // alone.
    service_->ClearRequests();
    AnswerTax(c.result, c.data, c.message);
    Display("3003");
    const auto asked = Requests("getData");
    ASSERT_EQ(asked.size(), 1u);
    auto request = net::ReadEnvelope(asked[0]->Body)
                       .Parts.Get<std::unique_ptr<TVelmorDataExchange>>("Request");
    ASSERT_TRUE(request);
    // The id differs from run to run, so only its form is checked: two digits, a colon, two
    // digits.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$")
                    .match(QString::fromStdU16String(request->sRequestId))
                    .hasMatch());
    // The values are form-encoded before they go into the XML: "ELM & OAK" becomes "ELM+%26+OAK",
    // so no bare "&" reaches the markup. ID_1 is the order's id and NAME is its user.
    EXPECT_EQ(Ansi(request->sRequestData),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<DataRequest sRequestType=\"TAX\" iCountyFIPS=\"89\" iStateFIPS=\"17\">"
              "<sRequestParameter sName=\"COUNTY_FIPS\">089</sRequestParameter>"
              "<sRequestParameter sName=\"STATE_FIPS\">17</sRequestParameter>"
              "<sRequestParameter sName=\"STREET_NUMBER_1\">12</sRequestParameter>"
              "<sRequestParameter sName=\"STREET_DIR\">N</sRequestParameter>"
              "<sRequestParameter sName=\"STREET_1\">ELM+%26+OAK</sRequestParameter>"
              "<sRequestParameter sName=\"STREET_TYPE\">ST</sRequestParameter>"
              "<sRequestParameter sName=\"CITY\">DOVER</sRequestParameter>"
              "<sRequestParameter sName=\"ZIP\">19901</sRequestParameter>"
              "<sRequestParameter sName=\"ID_1\">3003</sRequestParameter>"
              "<sRequestParameter sName=\"NAME\">Jane+Examiner</sRequestParameter>"
              "</DataRequest>");
    ASSERT_NE(Frame().TaxNode, nullptr);
    // rfind with position 0 can match only at the start, so this is a starts-with test; the other
    // checks of this form work the same way.
    EXPECT_EQ(Frame().TaxNode->Text().rfind("Tax Status:12 N ", 0), 0u) << Frame().TaxNode->Text();
    // The node keeps the answer unchanged, the hostile one included. What holds the script and the
    // file back must therefore be the pane, not an edit of the text. The message stands in only
    // when the data is empty.
    EXPECT_EQ(ResultsOf(Frame().TaxNode).HtmlText, c.data.empty() ? c.message : c.data);

    Select(Frame().TaxNode);
    EXPECT_TRUE(PaneShown());
    const std::string text = WaitForText(Pane(), c.shown);
    EXPECT_THAT(text, HasSubstr(c.shown));
    EXPECT_FALSE(Pane().ScriptsEnabled());
    if (!c.absent.empty()) {
      EXPECT_THAT(text, Not(HasSubstr(c.absent)));
    }
    EXPECT_THAT(text, Not(HasSubstr("SECRET")));
    // Nor did the file reach a frame of the page.
    const std::optional<QVariant> framesClean =
        RunScript(Pane(),
                  "Array.from(document.querySelectorAll('iframe, object')).every(function(f){"
                  "try{var d = f.contentDocument; return !d || d.body === null ||"
                  " d.body.innerText.indexOf('SECRET') < 0;}catch(e){return true;}})");
    // No value means the check itself did not run, which must not count as a pass. A frame passes
    // if it has no document or body, lacks the word or refuses access; a page without frames
    // passes because every() is true for an empty list.
    ASSERT_TRUE(framesClean.has_value());
    EXPECT_TRUE(framesClean->toBool());
    // A search node hides the pane again.
    Select(Frame().PartiesNode);
    EXPECT_FALSE(PaneShown());
  }
}

// The tax page goes to the pane when it is what the examiner sees: behind the selected search
// it waits for its node; in an order without searches it shows at once.
TEST_F(OutsideLinksTest, TheTaxPageShowsWhenItIsWhatTheExaminerSees) {
  AnswerTax(200, "<p>Taxes of 2025 paid</p>", "");
  Display("3003");
  ui::TTreeNode* selected = Frame().tvSearches().Selected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected, SearchUnder(Frame().PropertiesNode));  // the last search added
  TfraSMResults* shown = TfraSearchManager::NodeObject(selected)->Results.Made();
  // Made() may give null, and the next line uses the frame.
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisibleTo(&Frame()));
  EXPECT_FALSE(PaneShown());
  // The page is already kept at the node although the pane is still hidden.
  EXPECT_EQ(ResultsOf(Frame().TaxNode).HtmlText, "<p>Taxes of 2025 paid</p>");
  Select(Frame().TaxNode);
  EXPECT_TRUE(PaneShown());
  EXPECT_THAT(WaitForText(Pane(), "Taxes of 2025"), HasSubstr("Taxes of 2025 paid"));

  // The same order without its searches: nothing is selected then, so nothing stands in front of
  // the tax page.
  Answer("LOADORDER", OrderXml(false));
  Display("3003");
  EXPECT_EQ(Frame().tvSearches().Selected(), nullptr);
  EXPECT_TRUE(PaneShown());
  EXPECT_THAT(WaitForText(Pane(), "Taxes of 2025"), HasSubstr("Taxes of 2025 paid"));
}

// With both report nodes the viewer's page comes after the tax page, as their nodes are made.
TEST_F(OutsideLinksTest, ThePropertyViewerGoesAfterTheTaxPage) {
  AnswerTax(200, "<p>Taxes of 2025 paid</p>", "");
  // Appended before Display, so both report nodes are made in each round.
  countySettings_ += "ShowImageLink=TRUE\r\nImageLinkURL=" + service_->BaseURL("/viewer") +
                     "\r\nGlobExplorerUser=GE1\r\n";
  for (bool withSearches : {true, false}) {
    SCOPED_TRACE(withSearches);
    Answer("LOADORDER", OrderXml(withSearches));
    Display("3003");
    // The pane's address is the viewer's in both rounds, hidden or not, so the viewer was the last
    // to load.
    EXPECT_EQ(Pane().LocationURL().rfind(service_->BaseURL("/viewer") + "?group=GE1&", 0), 0u)
        << Pane().LocationURL();
    EXPECT_EQ(PaneShown(), !withSearches);
  }
}

TEST_F(OutsideLinksTest, ACollectorThatCannotBeReachedIsShownAndTheTreeIsBuilt) {
  // This later line replaces the collector address from SetUp with a local port where nothing is
  // expected to listen, so the connection fails.
  countySettings_ += "VelmorDataCollector=http://127.0.0.1:1/nowhere\r\n";
  Display("3003");
  ASSERT_FALSE(ui_.Messages().empty());
  EXPECT_EQ(ui_.Messages()[0].Text.rfind("Tax Link Failed With Message: ", 0), 0u)
      << ui_.Messages()[0].Text;
  // The failure must not stop the building of the tree: the tax node and the searches are still
  // there.
  EXPECT_NE(Frame().TaxNode, nullptr);
  EXPECT_NE(NameSearch(), nullptr);
}

TEST_F(OutsideLinksTest, ScreeningSearchesEachNameGrantorsFirstAndKeepsThePagePerNode) {
  AnswerTax(200, "<p>tax</p>", "");
  AnswerSanctions();
  Display("3003");
  ui::TTreeNode* names = NameSearch();
  ASSERT_NE(names, nullptr);
  // The menu works on the selected node, and after Display that is the address search.
  Select(names);
  // The popup handler decides which items are visible, so it has to run before the item is
  // checked.
  Frame().mnuSearchesPopup();
  QAction* screen = Frame().mnuSearches().Item("SearchPatriotDatabase1");
  ASSERT_TRUE(screen->isVisible());
  screen->trigger();

  // One search per name, the two grantors before the grantee.
  EXPECT_EQ(searched_,
            (std::vector<std::string>{"SMITH,JOHN,,2", "DOE,JANE,,2", "ROE,RICHARD,,2"}));
  ASSERT_NE(Frame().PatriotNode, nullptr);
  EXPECT_EQ(Frame().PatriotNode->Parent(), nullptr);
  EXPECT_EQ(Frame().tvSearches().Nodes().back()->Parent(), Frame().PatriotNode);
  ui::TTreeNode* first = Frame().tvSearches().Selected();
  ASSERT_EQ(first->Parent(), Frame().PatriotNode);
  // The group node only holds the reports; each page belongs to a child.
  EXPECT_EQ(TfraSearchManager::NodeObject(Frame().PatriotNode), nullptr);

  const std::string& html = ResultsOf(first).HtmlText;
  auto count = [&html](const std::string& what) {
    int n = 0;
    for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  // Three names give three report headings, and the two counts below add up to them: one hit for
  // DOE, none for SMITH and ROE.
  EXPECT_EQ(count("Patriot/Fraud Report</h1>"), 3);
  EXPECT_EQ(count("Matches Found !!!"), 1);
  EXPECT_EQ(count("Patriot Search produced no matches"), 2);
  EXPECT_LT(html.find("SMITH"), html.find("DOE"));
  EXPECT_LT(html.find("DOE"), html.find("ROE"));
  // The hit text's escaped break is a break again; every line ends in CR LF.
  EXPECT_THAT(html, HasSubstr("PROGRAM X<br>second line"));
  // Lower-cased first, so that an escaped break is found in either spelling.
  EXPECT_THAT(text::LowerCase(html), Not(HasSubstr("&lt;br&gt;")));
  // The first line feed must be the one right behind a carriage return: with the CR at 40 it is at
  // 41. A page without line breaks fails as well, since npos is not npos + 1.
  EXPECT_EQ(html.find('\n'), html.find("\r\n") + 1);

  // RICHARD belongs to the last name searched, so once it shows, the parts before it are there
  // too.
  const std::string shown = WaitForText(Pane(), "RICHARD");
  EXPECT_THAT(shown, HasSubstr("Matches Found !!!"));
  EXPECT_THAT(shown, HasSubstr("Searched for: DOE JANE"));
  EXPECT_THAT(shown, HasSubstr("PROGRAM X\nsecond line"));
  EXPECT_THAT(shown, HasSubstr("Service provided by Velmor Data Services"));

  // A second screening is a second child; each child keeps its own page.
  service_->SetHandler("Search", {});
  // The second screening runs without a handler and without settings, and is still expected to add
  // its child node.
  countySettings_.clear();
  // The first screening moved the selection to its report, so the name search has to be selected
  // again.
  Select(names);
  Frame().SearchPatriotDatabase1Click();
  ASSERT_EQ(Frame().PatriotNode->Count(), 2);
  ui::TTreeNode* second = Frame().tvSearches().Selected();
  EXPECT_NE(second, first);
  EXPECT_EQ(ResultsOf(first).HtmlText, html);
  Select(first);
  EXPECT_THAT(WaitForText(Pane(), "Matches Found"), HasSubstr("DOE JANE"));

  // The tree menu stays shut on the Patriot nodes.
  const int popups = Frame().mnuSearches().PopupCount;
  Frame().tvSearchesMouseDown(Qt::RightButton, QPoint(1, 1));
  EXPECT_EQ(Frame().mnuSearches().PopupCount, popups);
}

TEST_F(OutsideLinksTest, AScreeningThatFailsIsShownAndItsNodeStays) {
  countySettings_ += "PatriotURL=http://127.0.0.1:1/services/Search\r\n";
  AnswerTax(200, "<p>tax</p>", "");
  Display("3003");
  // Drops whatever Display has shown, so the single message below is the screening's.
  ui_.Clear();
  Select(NameSearch());
  Frame().SearchPatriotDatabase1Click();
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].Text.rfind("Patriot Link Failed With Message: ", 0), 0u);
  ASSERT_NE(Frame().PatriotNode, nullptr);
  EXPECT_EQ(Frame().PatriotNode->Count(), 1);
}

TEST_F(OutsideLinksTest, ThePropertyViewerGoesToTheEncodedAddressWithScriptsOn) {
  countySettings_ +=
      "ShowTaxLink=FALSE\r\nShowImageLink=TRUE\r\nImageLinkURL=" + service_->BaseURL("/viewer") +
      "\r\nGlobExplorerUser=GE1\r\n";
  Display("3003");
  ui::TTreeNode* viewer = Frame().PropertyViewerNode;
  ASSERT_NE(viewer, nullptr);
  // The street parts are joined with spaces and then encoded, so "12 N ELM & OAK ST" becomes
  // "12+N+ELM+%26+OAK+ST".
  EXPECT_EQ(Pane().LocationURL(), service_->BaseURL("/viewer") +
                                      "?group=GE1&address=12+N+ELM+%26+OAK+ST&city=DOVER&state=DE"
                                      "&zip=19901&zoom_level=10");
  // Unlike the tax page, which is shown with scripts off.
  EXPECT_TRUE(Pane().ScriptsEnabled());
  // The caption changes some time after Display. The wait ends at any other text; the next line
  // checks that it is the right one.
  ASSERT_TRUE(WaitUntil([&] { return viewer->Text() != "Property Viewer (Loading)"; }));
  EXPECT_EQ(viewer->Text(), "Property Viewer: 12 N ELM & OAK ST");
  // Showing the node again goes to the kept address.
  Select(viewer);
  // For this node HtmlText holds an address, not markup.
  EXPECT_EQ(ResultsOf(viewer).HtmlText, Pane().LocationURL());
  EXPECT_TRUE(WaitUntil([this] { return PaneShown(); }));
}

TEST_F(OutsideLinksTest, TheMapSearchGoesEncodedToTheDesktopOpener) {
  AnswerTax(200, "<p>tax</p>", "");
  Display("3003");
  Select(NameSearch());
  Frame().mnuSearchesPopup();
  // A name search has no address to send, so the item is hidden there.
  EXPECT_FALSE(Frame().mnuSearches().Item("SubmitAddresstoGoogleMaps1")->isVisible());
  Select(SearchUnder(Frame().PropertiesNode));
  Frame().mnuSearchesPopup();
  QAction* map = Frame().mnuSearches().Item("SubmitAddresstoGoogleMaps1");
  ASSERT_TRUE(map->isVisible());
  map->trigger();
  // Exactly one address was opened. The "++" comes from the missing street direction.
  EXPECT_EQ(opened_,
            (std::vector<std::string>{kMaps + "100+%235++MAIN+%26+CO+ST+AUSTIN+TX+78701"}));
}

TEST_F(OutsideLinksTest, AReportNodePrintsItsPageToTheSpoolAfterTheDialog) {
  AnswerTax(200, "<html><body><h1>Tax Status Report</h1><p>All taxes paid</p></body></html>", "");
  Display("3003");
  // Must exist before the print starts, because the job is looked for in it.
  TPrintSpool spool;
  Select(NameSearch());
  // On a search node there is no page to print, and the method says so by returning false.
  EXPECT_FALSE(Frame().PrintWebPage());
  Select(Frame().TaxNode);
  WaitForText(Pane(), "All taxes paid");
  // The dialog's answer is set in advance because trigger() opens the dialog.
  ui_.Answer(print::kPrintDialogName, ui::mrOK);
  Frame().Action("actPrint")->trigger();  // the tool bar's Print on a report node
  // The job does not have to be there when trigger() returns, so it is waited for.
  ASSERT_TRUE(WaitUntil([&] { return spool.Jobs().size() == 1; }));
  const print::TJobRecord job = spool.LastJob();
  EXPECT_EQ(job.Title, Frame().TaxNode->Text());
  EXPECT_THAT(TPrintSpool::PdfText(TPrintSpool::PdfOf(job)), HasSubstr("All taxes paid"));
}

TEST_F(OutsideLinksTest, TheScreeningPageShowsAtBothScreenSizes) {
  AnswerTax(200, "<p>tax</p>", "");
  AnswerSanctions();
  Display("3003");
  QWidget& form = control_->Form();
  Select(NameSearch());
  Frame().SearchPatriotDatabase1Click();
  WaitForText(Pane(), "RICHARD");
  for (QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
    form.resize(size);
    form.show();
    // The pane's place in the form's own coordinates, which grab needs to cut it out.
    const QRect pane(Pane().mapTo(&form, QPoint(0, 0)), Pane().size());
    EXPECT_GT(pane.width(), size.width() / 2);
    // The page is laid out for the pane's new width before it is looked at.
    ASSERT_TRUE(WaitUntil([&] {
      // Asked again until the page reports the view's width; a script without a result counts as
      // not yet.
      const std::optional<QVariant> width = RunScript(Pane(), "window.innerWidth");
      return width && width->toInt() == Pane().View().width();
    }));
    // The engine's frame at that width arrives a moment after the layout.
    QElapsedTimer settle;
    settle.start();
    // A plain pause of a little over 800 ms; the condition looks only at the clock, so the result
    // is not checked.
    WaitUntil([&settle] { return settle.elapsed() > 800; });
    // More than 50 inked pixels tell a painted page from an empty pane.
    ASSERT_TRUE(WaitUntil([&] { return InkedPixels(form.grab(pane).toImage()) > 50; }));
    // With the variable set, each size leaves a picture there, such as patriot-1280.png; otherwise
    // nothing is written. The pictures do not affect the result.
    if (const char* dir = std::getenv("CORVINEL_GRAB_DIR"))
      form.grab().save(QString::fromStdString(std::string(dir) + "/patriot-" +
                                              std::to_string(size.width()) + ".png"));
  }
}

}  // namespace
}  // namespace corvinel::testing
