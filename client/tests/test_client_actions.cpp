// Every action code: the operation that sends it, its base address, its exact URL and body.
#include <functional>

#include "client/MailThread.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel::testing {
namespace {

// The query every request of the standard client carries, for one action.
std::string ExpectedQuery(const std::string& action, const std::string& imageId = "0",
                          const std::string& pageNo = "0",
                          const std::string& compression = "COMPRESSION_UZIP") {
  // The query is compared as one string, so the order of the parameters and their escaping both
  // count. A blank is written as a plus sign in the company but as %20 in the county.
  return "OrderID=1001&Company=Smith+%26+Co%2E&Action=" + action +
         "&UserID=u17&County=Du%20Page&Co&Compression=" + compression + "&ImageID=" + imageId +
         "&PageNo=" + pageNo;
}

// Builds a new object on each call. The request and the expected body therefore come from separate
// criteria with equal content.
std::unique_ptr<TCriteria> BookCriteria() {
  auto criteria = std::make_unique<TCriteria>();
  criteria->SearchType() = "BOOK";
  TIndex* record = criteria->Indexes().NewItem();
  record->BookNo() = "12";
  record->PageNo() = "34";
  return criteria;
}

// One row of the table: the code is the index into ActionNames, call runs the operation, and body
// gives the text that the service should have received.
struct ActionCase {
  const char* action;
  int code;
  const char* base;  // "/link" or "/home"
  std::function<void(TSearchManagerClient&)> call;
  // The exact body, or a function of the client giving it (records sent as XML).
  std::function<std::string(TSearchManagerClient&)> body;
  bool compressed = true;
};

// The text is captured by value, so the returned function stays usable after this call has ended.
std::function<std::string(TSearchManagerClient&)> Text(std::string text) {
  return [text](TSearchManagerClient&) { return text; };
}
// Serialises the client's order at the moment it is called, which in the test is after the
// operation has run.
std::string OrderXml(TSearchManagerClient& c) { return c.Order->ToXMLString(); }
std::string CriteriaXml(TSearchManagerClient&) { return BookCriteria()->ToXMLString(); }

// The codes have gaps. Image operations, mail and partial XML need other queries, another client
// or other checks, and have tests of their own below.
std::vector<ActionCase> AllActions() {
  std::string out;
  return {
      {"LOADORDER", 0, "/link", [](auto& c) { c.LoadOrder(); }, Text("")},
      {"SEARCH", 1, "/link", [](auto& c) { c.Search(*BookCriteria()); }, CriteriaXml},
      {"PHONEBOOK", 2, "/link", [](auto& c) { c.GetPhoneBookNames(*BookCriteria()); }, CriteriaXml},
      {"SAVEORDER", 3, "/link", [](auto& c) { c.SaveOrder(); }, OrderXml},
      {"SASETTINGSLOAD", 4, "/link",
       [](auto& c) {
         // Locals such as this one only take the answer; the table checks nothing but the request.
         std::string t;
         c.SASettingsLoad(t);
       },
       Text("")},
      {"SADATALOAD", 5, "/link",
       [](auto& c) {
         std::string t;
         c.SADataLoad(t);
       },
       Text("")},
      {"SADATASAVE", 6, "/link", [](auto& c) { c.SADataSave("Rule1=a|b"); }, Text("Rule1=a|b")},
      {"GETDEFAULTLAYOUT", 8, "/link",
       [](auto& c) {
         std::string t;
         c.GetDefaultLayout(t);
       },
       Text("")},
      {"SAVELAYOUT", 9, "/link", [](auto& c) { c.SaveLayout("<Body/>"); }, Text("<Body/>")},
      {"GETLFOPTIONS", 10, "/link", [](auto& c) { c.GetLFOptions(); }, Text("")},
      {"LOADORDERINFO", 11, "/link", [](auto& c) { c.LoadOrderInfo(); }, Text("")},
      {"SAVEORDERINFO", 12, "/link", [](auto& c) { c.SaveOrderInfo(); }, OrderXml},
      {"GETPICKLIST", 13, "/link",
       [](auto& c) {
         // A cached list would send no request, so this row relies on a cache without a file for
         // kind 1.
         rtl::TStringList items;
         c.GetPickList(1, items);
       },
       Text("1")},
      {"DELETEORDER", 14, "/link", [](auto& c) { c.DeleteOrder(); }, OrderXml},
      {"CLOSEORDER", 15, "/link", [](auto& c) { c.CloseOrder(); },
       [](auto& c) { return c.Order->ToXMLString() + " || 05/06/2024"; }},
      {"GETCOMPANIES", 16, "/home",
       [](auto& c) {
         std::string a;
         c.GetCompanies("q1", a);
       },
       Text("q1")},
      {"GETORDERS", 17, "/link",
       [](auto& c) {
         std::string a;
         c.GetOrders("Acme", a);
       },
       Text("Acme")},
      {"IMAGEFROMWHERE", 19, "/link",
       [](auto& c) {
         std::string a;
         c.ImageFromWhere(a);
       },
       Text("")},
      {"LOGEVENTS", 20, "/home",
       [](auto& c) {
         TEvents events;
         events.NewItem()->Action() = "PRINT";
         c.LogEvents(events);
       },
       [](auto&) {
         // The expected XML is made from a second, equal list by the same serialiser, so the row
         // checks what is sent and not the XML format itself.
         TEvents events;
         events.NewItem()->Action() = "PRINT";
         return events.ToXMLString();
       }},
      {"STATEINFO", 21, "/home",
       [](auto& c) {
         // The three values travel in one TStateInfo record, which the expected body fills in the
         // same order.
         std::string f = "17", n = "Illinois", a = "IL";
         c.GetStateInfo(f, n, a);
       },
       [](auto&) {
         TStateInfo s;
         s.FipsCode() = "17";
         s.Name() = "Illinois";
         s.Abbreviation() = "IL";
         return s.ToXMLString();
       }},
      {"PING", 22, "/home", [](auto& c) { c.Ping(); }, Text("")},
      {"THINCLIENTMAXROWS", 23, "/home",
       [](auto& c) {
         // User and county are joined by a bar into one body, "u9|Kane".
         std::string m;
         c.GetThinClientMaxRows("u9", "Kane", m);
       },
       Text("u9|Kane")},
      {"COUNTYINFO", 24, "/home", [](auto& c) { c.GetCountyInfo("Kane"); }, Text("Kane")},
      {"QUICKIMAGESEARCH", 26, "/link",
       [](auto& c) {
         // The answer argument stands between page and document, so "D3" comes last in the call
         // but is still part of the request.
         std::string a;
         c.QuickImageSearch("B1", "P2", a, "D3");
       },
       [](auto&) {
         TQuickImage q;
         q.Book() = "B1";
         q.Page() = "P2";
         q.Document() = "D3";
         return q.ToXMLString();
       }},
      {"GETVELMORLOOKUP", 29, "/link", [](auto& c) { c.GetVelmorLookup(); }, Text("")},
      {"LOGLOOKUP", 30, "/link",
       [](auto& c) {
         TEvents events;
         events.NewItem()->Extra() = "lookup";
         c.LogLookup(events);
       },
       [](auto&) {
         TEvents events;
         events.NewItem()->Extra() = "lookup";
         return events.ToXMLString();
       }},
      {"REPORTERROR", 31, "/home", [](auto& c) { c.ReportError("report\r\n"); },
       Text("report\r\n")},
      {"SETAUTOCHAINFLAG", 32, "/link", [](auto& c) { c.SetAutoChainFlag(true); }, Text("True")},
      {"GETAUTOCHAINFLAG", 33, "/link", [](auto& c) { c.GetAutoChainFlag(); }, Text("")},
      {"GETRECORDID", 34, "/link",
       [](auto& c) {
         std::string r;
         c.GetRecordID("x1", r);
       },
       Text("x1")},
      {"RENEWORDER", 35, "/link", [](auto& c) { c.RenewOrder(); }, Text("")},
      {"GETUSERNAME", 36, "/link",
       [](auto& c) {
         std::string r;
         c.GetUserName("x2", r);
       },
       Text("x2")},
      {"LOADPREVIOUSORDERS", 37, "/link",
       [](auto& c) {
         std::string a;
         c.LoadPreviousOrders(a);
       },
       OrderXml},
      {"LOADCOUNTYMASTEROPTIONS", 38, "/home",
       [](auto& c) {
         rtl::TStringList list;
         // The text has no line break at its end, but the expected body has one, because the list
         // writes a break after each line.
         list.SetText("A=1\r\nB=2");
         c.LoadCountyMasterOptions(list);
       },
       Text("A=1\r\nB=2\r\n")},
      {"LOADCOUNTYOPTIONS", 39, "/link",
       [](auto& c) {
         rtl::TStringList list;
         list.SetText("A=1");
         c.LoadCountyOptions(list);
       },
       Text("A=1\r\n")},
      {"GETINITIALFROMDATE", 40, "/home",
       [](auto& c) {
         // The operation takes no argument and sends the client's field, so the date must be set
         // before the call.
         c.InitialFromDate = "01/01/2001";
         c.GetInitialFromDate();
       },
       Text("01/01/2001")},
      {"GETINITIALTODATE", 41, "/home",
       [](auto& c) {
         c.InitialToDate = "12/31/2001";
         c.GetInitialToDate();
       },
       Text("12/31/2001")},
      {"LOADHTML", 42, "/link",
       [](auto& c) {
         // Loading sends the bare name. The SAVEHTML row below sends the name, a bar and the text,
         // and the bar inside the text goes out unchanged.
         std::string h;
         c.LoadHtml("tax", h);
       },
       Text("tax")},
      {"SAVEHTML", 43, "/link", [](auto& c) { c.SaveHtml("tax", "<p>1|2</p>"); },
       Text("tax|<p>1|2</p>")},
      {"GETCOMPANYID", 44, "/home",
       [](auto& c) {
         std::string id;
         c.GetCompanyID("Acme", id);
       },
       Text("Acme")},
      {"GETNICKNAMEFILE", 48, "/home", [](auto& c) { c.RefreshNickNameFile(0); }, Text("")},
      {"GETNICKNAMEFILEVERSION", 49, "/home", [](auto& c) { c.RefreshNickNameFile(0); }, Text("")},
      {"GETNAMINGCONVENTION", 50, "/link",
       [](auto& c) {
         // This row calls SendRequest itself with the action's constant, where the other rows go
         // through a named operation.
         std::string a;
         c.SendRequest(acGetNamingConvention, "n", a, true);
       },
       Text("n")},
      {"GETDOCINFOFROMIMGID", 51, "/link",
       [](auto& c) {
         std::string x;
         c.GetDocInfoFromImgID("77", x);
       },
       Text("77")},
      {"GETIMAGEPATH", 52, "/link",
       [](auto& c) {
         std::string p;
         c.GetImagePath("77", p);
       },
       Text("77")},
      {"VALIDATELAND", 53, "/link", [](auto& c) { c.ValidateLand(*BookCriteria()); }, CriteriaXml},
      {"VALIDATECONTROLS", 54, "/link", [](auto& c) { c.ValidateControls(*BookCriteria()); },
       CriteriaXml},
  };
}

class ActionTable : public ClientTest {};

TEST_F(ActionTable, ActionNamesFollowTheCodes) {
  EXPECT_STREQ(ActionNames[0], "LOADORDER");
  // Code 25 has no row in AllActions, so its name is checked only here.
  EXPECT_STREQ(ActionNames[25], "PARTIALXML");
  EXPECT_STREQ(ActionNames[50], "GETNAMINGCONVENTION");
  EXPECT_STREQ(ActionNames[54], "VALIDATECONTROLS");
  for (const ActionCase& c : AllActions()) EXPECT_STREQ(ActionNames[c.code], c.action);
  // Index 0 stands for no compression and has an empty name, which is what the image requests
  // below carry in their query.
  EXPECT_STREQ(CompressionNames[0], "");
  EXPECT_STREQ(CompressionNames[1], "COMPRESSION_UZIP");
}

// Runs each row against a newly set up service and client, then compares the one request of that
// action with base address, query and body.
TEST_F(ActionTable, EachOperationSendsItsActionToItsBaseWithItsBody) {
  for (const ActionCase& c : AllActions()) {
    SCOPED_TRACE(c.action);
    auto& client = Start();
    // CloseOrder prompts for a date and puts it after the order's XML, so its expected body ends
    // in " || 05/06/2024".
    Ui().Answer(ui::kDateFormName, ui::mrOK, "05/06/2024");  // CLOSEORDER's; unused by the others
    // A save is answered with the saved order.
    Answer("SAVEORDER", "<Body><ORDER><ORDERINFO/></ORDER></Body>");
    Answer("SAVEORDERINFO", "<Body><ORDER><ORDERINFO/></ORDER></Body>");
    ASSERT_NO_THROW(c.call(client));
    // One operation can send several actions: RefreshNickNameFile asks for the version and the
    // file. Only the requests of this row's action are counted.
    auto sent = RequestsOf(c.action);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Base, c.base);
    EXPECT_EQ(sent[0].Query, ExpectedQuery(c.action));
    // The body is worked out only now, so rows that send the order compare with the client's order
    // as it stands after the answer.
    EXPECT_EQ(sent[0].Body, c.body(client));
    EXPECT_TRUE(sent[0].Compressed);
    EXPECT_EQ(sent[0].BodyError, "");
    EXPECT_EQ(sent[0].Parts, 0);
    // Runs the fixture's cycle by hand, so that no request, answer or cached file reaches the next
    // row. Ending on SetUp leaves a live fixture for the TearDown that gtest calls after the test.
    TearDown();
    SetUp();
  }
}

// The operations that always travel plain, and the ones that set the image id and page.
TEST_F(ActionTable, ImageOperationsTravelPlainAndCarryImageAndPage) {
  auto& client = Start();
  // The result 0 goes with the empty answers: the page is asked for ten times before the operation
  // gives up.
  EXPECT_EQ(client.GetImagePage(41, 2, (Root() / "p.tif").string(), nullptr), 0);
  std::string data;
  client.GetPreparedImage(42, 3, data);
  client.PrepareImage(43, 4, data);

  auto pages = RequestsOf("GETIMAGEPAGE");
  ASSERT_EQ(pages.size(), 10u);  // every answer was empty
  EXPECT_EQ(pages[0].Base, "/link");
  // The empty compression name in the query matches the request's plain body.
  EXPECT_EQ(pages[0].Query, ExpectedQuery("GETIMAGEPAGE", "41", "2", ""));
  EXPECT_FALSE(pages[0].Compressed);

  auto prepared = RequestsOf("GETPREPAREDIMAGE");
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0].Query, ExpectedQuery("GETPREPAREDIMAGE", "42", "3", ""));
  EXPECT_EQ(prepared[0].Body, "");

  auto prepare = RequestsOf("PREPAREIMAGE");
  ASSERT_EQ(prepare.size(), 1u);
  EXPECT_EQ(prepare[0].Query, ExpectedQuery("PREPAREIMAGE", "43", "4"));  // compressed as usual
  // The plain requests above must not change the client's own setting, or later operations would
  // travel plain too.
  EXPECT_EQ(client.Compression, 1);

  // Later requests keep the last image id and page.
  client.RenewOrder();
  // 43 and 4 come from PrepareImage, the last call that set them, and not from the two image calls
  // before it.
  EXPECT_EQ(RequestsOf("RENEWORDER").at(0).Query, ExpectedQuery("RENEWORDER", "43", "4"));
}

TEST_F(ActionTable, MailGoesOnItsOwnClientWithoutOrderOrCompany) {
  auto& client = Start();
  TMailResults mail;
  mail.MailTo() = "a@b.c";
  client.SendMail(mail);
  // Mail is sent on a thread of its own, so the test waits for it before reading the service's
  // requests.
  WaitForMailThreads(&client);
  auto sent = RequestsOf("MAIL");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Base, "/link");
  // The order id, company, image id and page are empty or 0, while user, county and compression
  // match the standard client's.
  EXPECT_EQ(sent[0].Query,
            "OrderID=&Company=&Action=MAIL&UserID=u17&County=Du%20Page&Co"
            "&Compression=COMPRESSION_UZIP&ImageID=0&PageNo=0");
  EXPECT_EQ(sent[0].Body, mail.ToXMLString());
}

TEST_F(ActionTable, PartialXmlGoesToTheLinkAsGiven) {
  auto& client = Start();
  // The length is given because the text holds a zero byte; built from the literal alone, the
  // string would end after "ab".
  client.SendPartialXml(std::string("ab\0c", 4), true);
  auto sent = RequestsOf("PARTIALXML");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Base, "/link");
  EXPECT_EQ(sent[0].Query, ExpectedQuery("PARTIALXML"));
  EXPECT_EQ(sent[0].Body, std::string("ab\0c", 4));  // never compressed
}

TEST_F(ActionTable, ActionCodeOutOfRangeIsRefusedWithoutSending) {
  auto& client = Start();
  std::string answer;
  // The last action is 54, so 55 is the first code past the table. The exception must come before
  // a request is sent, as the empty request list shows.
  EXPECT_THROW(client.SendRequest(55, "", answer, true), Exception);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace corvinel::testing
