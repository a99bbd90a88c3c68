// Scan on Demand from a results row: the menu of a row without an image, the request form and
// what reaches the mail service and the search-manager service, failures included.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/output/RequestImageForm.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/xml/DataBinding.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "searchmanager/tests/ResultsOverService.h"
#include "services/MailService.h"
#include "tests/support/GrabDialog.h"

namespace corvinel {
namespace {

// Takes a request from a click on a grid row to the requests a local service receives, and
// compares both ends in full. Mail and usage events go to the same service, so a test reads both
// from one list of recorded requests. The form's answer has to be set up before the request is
// triggered: the stored handler fills in and presses the form while it is open, and copies what
// the form showed into the fixture's fields. The test then checks those fields, the recorded
// requests and the messages shown to the user.
constexpr const char* kMailPath = "/cvlmail/cvlmail.dll/soap/ICvlMail";

// Record 7 has an image; record 8 has none and no pages; record 9 has none but pages.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Body>
  <ORDER UID="u17" UserName="Jane Examiner">
    <ORDERINFO RecordID="77" OrderID="3003" Company="Acme Title"/>
    <SearchSets>
      <SearchSet DateRun="01/16/2024 14:30:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S1" SearchType="BOOK">
          <SearchOptions/>
          <Indexes><Index BookNo="812" PageNo="44"/></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="7" DocNo="2023-000117" BookNo="812" PageNo="44" DocType="DEED" ImageID="9001" Pages="2"/>
          <Index ID="8" DocNo="2023-000118" BookType="OR" BookNo="812" PageNo="45" FiledDate="01/24/2023" DocType="MORTGAGE" ImageID="" Pages="0" Company="Acme Title"/>
          <Index ID="9" DocNo="2023-000119" BookNo="812" PageNo="46" DocType="RELEASE" Pages="3"/>
        </Indexes>
      </SearchSet>
      <SearchSet DateRun="01/17/2024 09:00:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S2" SearchType="DOC">
          <SearchOptions/>
          <Indexes><Index DocNo="99-1" BookType="OR"/></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
      </SearchSet>
    </SearchSets>
  </ORDER>
</Body>
)";

// The XML text of an element's content, unescaped.
std::string ElementText(const std::string& xmlText, const std::string& name) {
  // The name is matched as the beginning of a start tag, which lets the tag carry attributes. Pass
  // a whole element name that no earlier tag begins with.
  const size_t open = xmlText.find("<" + name);
  // A failed find passes npos on as the next start position, where find returns npos again, so one
  // check after all three is enough.
  const size_t start = xmlText.find('>', open);
  const size_t end = xmlText.find("</" + name + ">", start);
  if (open == std::string::npos || start == std::string::npos || end == std::string::npos)
    return {};
  // The content is an XML document escaped as text. Parsing it inside a root element of its own
  // undoes the escapes, so the result can be compared with another serialised request.
  auto doc =
      xml::TXMLDocument::LoadFromXML("<x>" + xmlText.substr(start + 1, end - start - 1) + "</x>");
  return xml::WideToUtf8(doc->DocumentElement()->Text());
}

// The EMailRequest text the form sends to scans@county.example.
std::string ExpectedRequest(const char16_t* title, const std::string& message) {
  // Built with the same binding class and serialiser as a real request, so a test states field
  // values and not markup.
  auto expected = NewEMailRequest();
  expected->Set_sSendTo(u"scans@county.example");
  expected->Set_sTitle(title);
  expected->Set_sMessage(text::AnsiToWide(message));
  return xml::WideToUtf8(expected->XML());
}

// The order is on show before a test body starts. The fields at the end change only when the
// AnswerSend handler runs, and a second form overwrites what the first one left.
class ScanOnDemandTest : public testing::ResultsOverServiceTest {
 protected:
  void SetUp() override {
    ResultsOverServiceTest::SetUp();
    // The settings are name=value lines ending in CRLF. The mail address is put together at run
    // time because it is that of the running test service.
    ShowBookResults(kOrder,
                    "EnableScanOnDemand=TRUE\r\nScanOnDemandAddress=scans@county.example\r\n"
                    "CvlMailService=" +
                        service_->BaseURL(kMailPath) + "\r\n");
  }

  int RowOf(const std::string& id) {
    const ui::TUiGridModel& grid = View().Grid();
    // HasCheckBox is asked first, so a row without a check box in its first column is not looked
    // up as a record.
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row) && results_->RecordAtRow(row)->ID() == id) return row;
    // A method that returns a value cannot use the fatal ASSERT macros, so the failure is recorded
    // and row 1 is returned to let the test run on.
    ADD_FAILURE() << "no row for " << id;
    return 1;
  }
  // The form's answer: shows it, types the reply address, enters the box and presses Send.
  void AnswerSend(const std::string& address) {
    // This only stores the answer; the lambda runs when the form opens, so call it before the
    // click. The address is captured by value because the caller's string may be gone by then.
    ui_.AnswerModal("frmRequestImage", [this, address](QDialog& d) {
      auto& form = static_cast<TfrmRequestImage&>(d);
      // The form is shown before it is read: Qt reports a child of a hidden window as not visible,
      // so without this dateShown_ would be false whatever the form decided.
      form.show();
      caption_ = ui::FromQString(form.windowTitle());
      information_ = ui::FromQString(form.memInformation().toPlainText());
      dateShown_ = form.pnlDate().isVisible();
      form.edtMailAddress().setText(ui::ToQString(address));
      form.edtMailAddressEnter();
      testing::GrabDialog(form, "request-image");
      sendEnabled_ = form.btnSend().isEnabled();
      // Qt ignores a click on a disabled button, so Cancel is pressed instead to give the form a
      // result.
      if (sendEnabled_) form.btnSend().click();
      else form.btnCancel().click();
      form.hide();
      return d.result() == QDialog::Accepted ? int(ui::mrOK) : int(ui::mrCancel);
    });
  }
  // What the user was told (the forms shown are recorded with no text).
  std::vector<std::string> Said() {
    std::vector<std::string> said;
    for (const std::string& t : ui_.Texts())
      if (!t.empty()) said.push_back(t);
    return said;
  }
  // One list per LOGEVENTS request. The lists are destroyed with the returned vector, so keep it
  // in a local while a reference to one of its events is in use.
  std::vector<std::unique_ptr<TEvents>> Logged() {
    std::vector<std::unique_ptr<TEvents>> lists;
    for (const auto& r : Requests("LOGEVENTS")) {
      lists.push_back(std::make_unique<TEvents>());
      lists.back()->FromXMLString(r.Body);
    }
    return lists;
  }
  // The one request of a row without an image: through the row's menu.
  void RequestRow(const std::string& id) {
    // The count keeps growing over a test, so it is read before the click and compared with its
    // old value plus one.
    const int popups = results_->mnuScanOnDemand().PopupCount;
    Click(1, RowOf(id));
    // A failed ASSERT leaves only this method; the calling test goes on with its own checks.
    ASSERT_EQ(results_->mnuScanOnDemand().PopupCount, popups + 1);
    results_->mnuScanOnDemand().Item("ScanonDemand1")->trigger();
  }

  std::string caption_, information_;
  // Both start values are the opposite of what the first test expects, so it cannot pass without
  // the form having been shown.
  bool dateShown_ = true, sendEnabled_ = false;
};

TEST_F(ScanOnDemandTest, TheRequestReachesTheMailServiceAndIsLoggedOnItsAcceptance) {
  AnswerSend("jane@acme.example");
  RequestRow("8");
  EXPECT_EQ(caption_, "Scan on Demand");
  // The form's text comes back with plain line feeds, while the same lines in the mail end in
  // CRLF.
  EXPECT_EQ(information_,
            "Requesting the following document: \nBook Type: OR\nBook #: 812\nPage #: 45\n"
            "Document #: 2023-000118\nFiled Date: 01/24/2023");
  // Row 8 has a filed date, so the form does not ask for one.
  EXPECT_FALSE(dateShown_);
  EXPECT_TRUE(sendEnabled_);

  const auto mails = Requests("SendEMail");
  ASSERT_EQ(mails.size(), 1u);
  // The message is compared in full, so the two spaces after the company count as well.
  const std::string message =
      "Corvinel User: Jane Examiner Company: Acme Title  would like access to the following "
      "document: \r\n\r\nBook Type: OR\r\nBook #: 812\r\nPage #: 45\r\nDocument #: 2023-000118\r\n"
      "Filed Date: 01/24/2023\r\nFor county: Du Page\r\n\r\nThe user requests that you notify "
      "them at the following address when the process is complete:\r\n"
      "mailto:jane@acme.example\r\n";
  EXPECT_EQ(ElementText(mails[0].Body, "sRequestData"),
            ExpectedRequest(u"Document Scan Requested for Du Page", message));
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the id open.
  EXPECT_EQ(ElementText(mails[0].Body, "sRequestId").rfind("EmailApp", 0), 0u);

  const auto logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  ASSERT_EQ(logged[0]->Count(), 1);
  const TEvent& event = *logged[0]->Items(0);
  EXPECT_EQ(event.Action(), "SODIMG");
  EXPECT_EQ(event.UserID(), "u17");
  EXPECT_EQ(event.User(), "Jane Examiner");
  EXPECT_EQ(event.County(), "Du Page");
  EXPECT_EQ(event.OrderID(), "3003");
  EXPECT_EQ(event.Description(), "Document Scan Requested for Du Page");
  // Each part is followed by a space, the last one included, so the text ends in one.
  EXPECT_EQ(event.Extra(),
            "BookType: OR Book#: 812 Page#: 45 Doc#: 2023-000118 Filed Date: 01/24/2023 ");
  // The time and the duration differ from run to run, so only their presence is checked.
  EXPECT_FALSE(event.sStartTime().empty());
  EXPECT_FALSE(event.TotSecs().empty());
  // Nothing went wrong, so nothing was said.
  EXPECT_TRUE(Said().empty());
  // The reply address is kept for the next request.
  TfrmRequestImage next;
  EXPECT_EQ(ui::FromQString(next.edtMailAddress().text()), "jane@acme.example");
}

// A request that did not go out says so, and no usage event is logged.
TEST_F(ScanOnDemandTest, AFailedSendIsShownAndNotLogged) {
  // The arrange step breaks the send in one way. The message is compared as a prefix, so the tail
  // of the connection error, which may differ between systems, need not be spelled out.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  } cases[] = {
      {"HTTP error",
       [this] { service_->SetFailure("SendEMail", tools::ParseFailRule("status:500")); },
       "The request could not be sent: HTTP error 500"},
      {"answer other than 200",
       [this] {
         // The HTTP exchange itself succeeds here; the refusal is the 550 inside the SOAP answer,
         // and the user is shown that number with its text.
         service_->SetHandler("SendEMail", [](const tools::TServiceRequest&) {
           tools::TServiceAnswer a;
           a.Body =
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
               "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>"
               "<NS1:SendEMailResponse xmlns:NS1=\"urn:unCvlMailIntf-ICvlMail\" "
               "xmlns:NS2=\"urn:unCvlMailIntf\"><return xsi:type=\"NS2:TCvlMailEx\">"
               "<iRequestResult xsi:type=\"xsd:int\">550</iRequestResult>"
               "<sRequestResultMessage xsi:type=\"xsd:string\">Mailbox unavailable"
               "</sRequestResultMessage></return></NS1:SendEMailResponse></soapenv:Body>"
               "</soapenv:Envelope>";
           return a;
         });
       },
       "The mail service did not accept the request: 550 Mailbox unavailable"},
      // Last: the address stays changed.
      {"service refuses the connection",
       [this] {
         // This takes effect only because the address is looked up in the client's settings when a
         // request is sent, not kept from the time the order was opened.
         Frame().Client()->GetSettings().SetValues("CvlMailService",
                                                   "http://127.0.0.1:1" + std::string(kMailPath));
       },
       "The request could not be sent: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Cleared for each case, since the checks below expect exactly one message and no event from
    // this request alone.
    ui_.Clear();
    service_->ClearRequests();
    AnswerSend("jane@acme.example");
    RequestRow("8");
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_EQ(Said()[0].rfind(c.message, 0), 0u) << Said()[0];
    EXPECT_TRUE(Logged().empty());
    // Both ways of breaking the service are undone whichever one the case used; otherwise the
    // status 500 of the first case would also answer the second.
    service_->ClearFailures();
    service_->SetHandler("SendEMail", nullptr);
  }
}

// A row that has pages needs no request; a row with an image opens no Scan on Demand menu; an
// address without a name before "@" cannot send.
TEST_F(ScanOnDemandTest, OnlyARowWithoutPagesIsRequested) {
  const int popups = results_->mnuScanOnDemand().PopupCount;
  // The handler works on the grid's current row, so that is set first. Row 9 has no ImageID but
  // Pages is 3, and that is enough to turn the request down. No answer is set up because no form
  // should open.
  results_->grdResults().SetCurrentRow(RowOf("9"));
  results_->ScanonDemand1Click();
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0],
            "There is no need to request this document. Simply click the image icon to view this "
            "image.");
  Click(1, RowOf("7"));  // the image icon: its page menu, not Scan on Demand
  EXPECT_EQ(results_->mnuScanOnDemand().PopupCount, popups);

  // Send stays disabled for this address, so the stored answer presses Cancel and neither service
  // should hear of the request.
  AnswerSend("@acme.example");
  RequestRow("8");
  EXPECT_FALSE(sendEnabled_);
  EXPECT_TRUE(Requests("SendEMail").empty());
  EXPECT_TRUE(Logged().empty());
}

// The tool bar's "Scan On Demand": the current row's request where the grid has rows, else a
// scan-and-index request for the searched document.
TEST_F(ScanOnDemandTest, TheToolButtonRequestsTheRowOrTheSearchedDocument) {
  QToolButton* button = Frame().ToolBar1().Button("tlbScanOnDemand");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(Frame().ToolBar1().ButtonVisible("tlbScanOnDemand"));

  // Making the row current is enough for the tool button; the row's menu is not involved.
  results_->grdResults().SetCurrentRow(RowOf("8"));
  AnswerSend("jane@acme.example");
  button->click();
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0]->Items(0)->Action(), "SODIMG");

  ui::TTreeNode* doc = nullptr;
  // S2 was stored without records, so selecting it leaves the grid empty and sends the button down
  // its other path. The conditions skip nodes that have no object or no search set.
  for (ui::TTreeNode* node : Frame().tvSearches().Nodes()) {
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    if (object && object->SearchSet && object->SearchSet->Criteria()->ID() == "S2") doc = node;
  }
  ASSERT_NE(doc, nullptr);
  Frame().tvSearches().SetSelected(doc);
  // Lets the events queued by the selection run before the button is pressed.
  QApplication::processEvents();
  // Drops the mail and the event of the row request, so the single ones expected below belong to
  // the second request.
  service_->ClearRequests();
  AnswerSend("jane@acme.example");
  button->click();
  EXPECT_EQ(caption_, "Scan on Demand");
  EXPECT_EQ(information_, "Requesting the following document: \nBook Type: OR\nDocument #: 99-1");
  EXPECT_TRUE(dateShown_);  // no filed date: the form asks for it
  const auto mails = Requests("SendEMail");
  ASSERT_EQ(mails.size(), 1u);
  // The criteria of S2 hold only a document number and a book type, so there are no book and page
  // lines. The stored answer types no date, which gives the "not provided" line.
  const std::string message =
      "Corvinel User: Jane Examiner Company: Acme Title  would like access to the following "
      "document: \r\n\r\nBook Type: OR\r\nDocument #: 99-1\r\nFiled Date not provided\r\n"
      "For county: Du Page\r\n\r\nThe user requests that you notify them at the following "
      "address when the process is complete:\r\nmailto:jane@acme.example\r\n";
  EXPECT_EQ(ElementText(mails[0].Body, "sRequestData"),
            ExpectedRequest(u"Document Scan and Index Requested for Du Page", message));
  ASSERT_EQ(Logged().size(), 1u);
  // The action is what separates a request for a searched document from the SODIMG of a request
  // for a row.
  EXPECT_EQ(Logged()[0]->Items(0)->Action(), "SODDOC");
}

}  // namespace
}  // namespace corvinel
