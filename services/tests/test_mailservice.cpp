// Scan and missing-image requests: the "EMailRequest" document and the mail service client
// against the service program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "platform/xml/DataBinding.h"
#include "services/MailService.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel {
namespace {

using testing::AnswerEnvelope;
using testing::RequestEnvelope;
using xml::WideToUtf8;

// The same path ends the factory's default address in AddressesOfTheFactory, so the wire tests
// call the service under its usual path.
const std::string kPath = "/cvlmail/cvlmail.dll/soap/ICvlMail";

// What the request form writes: recipient, subject and body, nothing else.
std::shared_ptr<IXMLEMailRequest> FormRequest() {
  // Each call builds a new document, so a test can add elements to its copy. The setters run in
  // the order in which the elements are expected in the text.
  auto mail = NewEMailRequest();
  mail->Set_sSendTo(u"scan@county.example");
  mail->Set_sTitle(u"Scan On Demand Request");
  mail->Set_sMessage(u"ImageID: 42\r\nBook #: 7 & 8\r\n");
  return mail;
}
// A carriage return is written as &#13; because an XML parser turns a raw CR LF into a single LF.
// The line feed stays raw, and the ampersand in "7 & 8" becomes &amp;.
const std::string kFormRequestText =
    "<EMailRequest><sSendTo>scan@county.example</sSendTo><sTitle>Scan On Demand Request"
    "</sTitle><sMessage>ImageID: 42&#13;\nBook #: 7 &amp; 8&#13;\n</sMessage></EMailRequest>";

TEST(EMailRequest, TheFormsRequest) {
  auto mail = FormRequest();
  EXPECT_EQ(WideToUtf8(mail->XML()), kFormRequestText);
  // Version 1.0 and no encoding of its own.
  EXPECT_EQ(WideToUtf8(mail->OwnerDocument()->XML()).substr(0, 21), "<?xml version=\"1.0\"?>");
  // Reading gives back the text as it was set; the escapes exist only in the XML form.
  EXPECT_EQ(mail->Get_sMessage(), u"ImageID: 42\r\nBook #: 7 & 8\r\n");
}

TEST(EMailRequest, ReadsAndAttachments) {
  auto mail = FormRequest();
  EXPECT_EQ(mail->Get_sSendCC(), u"");  // a read adds the missing element, empty
  // Asking for the list adds no element by itself, unlike the read of sSendCC: the text below
  // holds just the two Attacments elements made by Add.
  auto attachments = mail->Get_Attacments();
  EXPECT_EQ(attachments->Count(), 0);
  auto first = attachments->Add();
  first->Set_sName(u"page1.tif");
  attachments->Add()->Set_sFile64(u"SUkqAA==");
  // Set after the attachments, so its element comes last: elements follow the order of their
  // creation, not a fixed order of members.
  mail->Set_sSendBCC(u"audit@county.example");
  // Attachments are repeated Attacments elements directly under the root, with no wrapper around
  // them. Each holds just the child that was set.
  EXPECT_EQ(WideToUtf8(mail->XML()),
            "<EMailRequest><sSendTo>scan@county.example</sSendTo><sTitle>Scan On Demand Request"
            "</sTitle><sMessage>ImageID: 42&#13;\nBook #: 7 &amp; 8&#13;\n</sMessage><sSendCC/>"
            "<Attacments><sName>page1.tif</sName></Attacments>"
            "<Attacments><sFile64>SUkqAA==</sFile64></Attacments>"
            "<sSendBCC>audit@county.example</sSendBCC></EMailRequest>");
  // The list object obtained before the additions sees them. The check is an ASSERT because the
  // following lines index into the list.
  ASSERT_EQ(attachments->Count(), 2);
  EXPECT_EQ(attachments->Items(1)->Get_sFile64(), u"SUkqAA==");
  // Inserting at 0 moves page1.tif from index 0 to 1 and the sFile64 entry from 1 to 2. With three
  // items, index 3 is the first one out of range and must throw.
  attachments->Insert(0)->Set_sName(u"cover.txt");
  EXPECT_EQ(attachments->Items(0)->Get_sName(), u"cover.txt");
  EXPECT_EQ(attachments->Items(1)->Get_sName(), u"page1.tif");
  EXPECT_THROW(attachments->Items(3), Exception);
}

TEST(CvlMailProxy, AddressesOfTheFactory) {
  const std::string own = "http://mail.corvinel.example.com/cvlmail/cvlmail.dll/soap/ICvlMail";
  // An address goes to one of two places: without WSDL it becomes the URL and the other three stay
  // empty; with WSDL the URL stays empty and location, service and port are filled.
  struct Case {
    bool useWSDL;
    std::string addr, url, wsdl, service, port;
  } cases[] = {
      {false, "", std::string(kCvlMailHost) + "/cvlmail/cvlmail.dll/soap/ICvlMail", "", "", ""},
      {true, "", "", std::string(kCvlMailHost) + "/cvlmail/cvlmail.dll/wsdl/ICvlMail",
       "ICvlMailservice", "ICvlMailPort"},
      {false, own, own, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr + (c.useWSDL ? " (WSDL)" : ""));
    auto rio = std::make_shared<net::THTTPRIO>();
    // The factory writes its choice into the rio passed in, so the addresses can be checked
    // without sending a request.
    ASSERT_TRUE(GetICvlMail(c.useWSDL, c.addr, rio));
    EXPECT_EQ(rio->URL, c.url);
    EXPECT_EQ(rio->WSDLLocation, c.wsdl);
    EXPECT_EQ(rio->Service, c.service);
    EXPECT_EQ(rio->Port, c.port);
  }
  EXPECT_TRUE(GetICvlMail());
}

class CvlMailTest : public testing::SoapServiceTest {
 protected:
  // With false the address is the endpoint itself, and no service description has to be read
  // before the call.
  std::shared_ptr<ICvlMail> Proxy() { return GetICvlMail(false, Url(kPath)); }
  // Only two members are set. The others still travel with their defaults: 0, empty strings and
  // rrError.
  static TCvlMailEx Request() {
    TCvlMailEx request;
    request.sRequestId = u"EmailApp3/1/2026 2:05:09 PM";
    // The mail document travels as a string inside the SOAP message, not as nested elements.
    request.sRequestData = FormRequest()->XML();
    return request;
  }
};

TEST_F(CvlMailTest, SendEMailOnTheWire) {
  auto answer = Proxy()->SendEMail(Request());
  auto r = LastRequest();
  EXPECT_EQ(r.Service, "ICvlMail");
  EXPECT_EQ(r.Action, "SendEMail");
  // The action is the interface namespace, a # and the method name; the quotes are part of the
  // header value.
  EXPECT_EQ(r.SoapAction, "\"urn:unCvlMailIntf-ICvlMail#SendEMail\"");
  EXPECT_EQ(r.ContentType, "text/xml; charset=\"utf-8\"");
  // The mail text is escaped a second time as a string value: & became &amp; in the document and
  // is &amp;amp; here, and &#13; becomes &amp;#13;. Line feeds stay raw both times.
  EXPECT_EQ(r.Body,
            RequestEnvelope(
                "urn:unCvlMailIntf-ICvlMail", "urn:unCvlMailIntf",
                "<NS1:SendEMail><Request xsi:type=\"NS2:TCvlMailEx\">"
                "<sRequestId xsi:type=\"xsd:string\">EmailApp3/1/2026 2:05:09 PM</sRequestId>"
                "<sRequestData xsi:type=\"xsd:string\">&lt;EMailRequest&gt;&lt;sSendTo&gt;"
                "scan@county.example&lt;/sSendTo&gt;&lt;sTitle&gt;Scan On Demand Request&lt;"
                "/sTitle&gt;&lt;sMessage&gt;ImageID: 42&amp;#13;\nBook #: 7 &amp;amp; 8&amp;#13;\n"
                "&lt;/sMessage&gt;&lt;/EMailRequest&gt;</sRequestData>"
                "<iRequestResult xsi:type=\"xsd:int\">0</iRequestResult>"
                "<sRequestResultMessage xsi:type=\"xsd:string\"></sRequestResultMessage>"
                "<sResultData xsi:type=\"xsd:string\"></sResultData>"
                "<iResponseType xsi:type=\"NS2:TResponseType\">rrError</iResponseType>"
                "<sServiceVersion xsi:type=\"xsd:string\"></sServiceVersion>"
                "</Request></NS1:SendEMail>"));
  // The service's built-in answer accepts it.
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, 200);
  EXPECT_EQ(answer->iResponseType, TResponseType::rrOK);
  // The request carries this address only inside sRequestData, so the text must survive both
  // levels of escaping to come back here.
  EXPECT_EQ(answer->sRequestResultMessage, u"Queued for scan@county.example");
  EXPECT_EQ(answer->sServiceVersion, u"corvinel-service");
}

TEST_F(CvlMailTest, EchoDebugOnTheWire) {
  TDebugAction value;
  // An enumeration value travels by name, as daGetVersion, and is read back the same way.
  value.Action = TDebugActionType::daGetVersion;
  auto answer = Proxy()->echoDebug(value);
  auto r = LastRequest();
  EXPECT_EQ(r.SoapAction, "\"urn:unCvlMailIntf-ICvlMail#echoDebug\"");
  EXPECT_EQ(r.Body, RequestEnvelope("urn:unCvlMailIntf-ICvlMail", "urn:unCvlMailIntf",
                                    "<NS1:echoDebug><Value xsi:type=\"NS2:TDebugAction\">"
                                    "<Action xsi:type=\"NS2:TDebugActionType\">daGetVersion"
                                    "</Action><sResult xsi:type=\"xsd:string\"></sResult>"
                                    "</Value></NS1:echoDebug>"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Action, TDebugActionType::daGetVersion);
  EXPECT_EQ(answer->sResult, u"corvinel-service");
}

TEST_F(CvlMailTest, AnswersOfTheService) {
  // The fixture replaces the built-in answer for this operation. The return element only points to
  // the object with id 1, which follows it in the body.
  WriteFixture("SendEMail.xml", AnswerEnvelope(R"(
<NS1:SendEMailResponse xmlns:NS1="urn:unCvlMailIntf-ICvlMail"><return href="#1"/></NS1:SendEMailResponse>
<NS2:TCvlMailEx id="1" xsi:type="NS2:TCvlMailEx" xmlns:NS2="urn:unCvlMailIntf"><iRequestResult xsi:type="xsd:int">550</iRequestResult><sRequestResultMessage xsi:type="xsd:string">Mailbox unavailable</sRequestResultMessage><iResponseType xsi:type="NS2:TResponseType">rrError</iResponseType><sServiceVersion xsi:type="xsd:string">3.0</sServiceVersion></NS2:TCvlMailEx>)"));
  auto answer = Proxy()->SendEMail(Request());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, 550);
  EXPECT_EQ(answer->iResponseType, TResponseType::rrError);
  EXPECT_EQ(answer->sRequestResultMessage, u"Mailbox unavailable");
  // The answer leaves this member out, so it reads as empty; the id sent with the request is not
  // carried over.
  EXPECT_EQ(answer->sRequestId, u"");

  // An enumeration value the type does not have is no answer.
  WriteFixture("SendEMail.xml", AnswerEnvelope(R"(
<NS1:SendEMailResponse xmlns:NS1="urn:unCvlMailIntf-ICvlMail" xmlns:NS2="urn:unCvlMailIntf"><return xsi:type="NS2:TCvlMailEx"><iResponseType xsi:type="NS2:TResponseType">rrMaybe</iResponseType></return></NS1:SendEMailResponse>)"));
  // An unknown name raises an error instead of falling back to some default value.
  EXPECT_THROW(Proxy()->SendEMail(Request()), EConvertError);
}

TEST_F(CvlMailTest, FailuresReachTheCaller) {
  // One proxy serves the next three calls, so a failed call must leave it usable.
  auto proxy = Proxy();
  Fail("SendEMail", "fault:Relay refused");
  try {
    proxy->SendEMail(Request());
    // Reached only if the call returns. An exception of another type passes the handler and fails
    // the test as well.
    ADD_FAILURE() << "no exception";
  } catch (const net::ESoapFault& e) {
    EXPECT_EQ(e.Message(), "Relay refused");
  }
  // This rule takes the place of the fault rule set before it.
  Fail("SendEMail", "status:500");
  try {
    proxy->SendEMail(Request());
    ADD_FAILURE() << "no exception";
  } catch (const net::ESoapHttpError& e) {
    EXPECT_EQ(e.Message(), "HTTP error 500");
  }
  // A request text that is no e-mail request: the service refuses it in its answer.
  svc_->ClearFailures();
  TCvlMailEx bad = Request();
  bad.sRequestData = u"<NotAMail/>";
  // A refusal by the service is an ordinary answer, not an exception, so callers have to look at
  // iRequestResult and iResponseType too.
  auto answer = proxy->SendEMail(bad);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, 400);
  EXPECT_EQ(answer->iResponseType, TResponseType::rrError);

  // The address is taken while the service still runs, so the call afterwards goes to a port where
  // nothing listens any more.
  const std::string url = Url(kPath);
  svc_->Stop();
  try {
    GetICvlMail(false, url)->SendEMail(Request());
    ADD_FAILURE() << "no exception";
  } catch (const net::ETransportError& e) {
    // 10061 is the Winsock number for a refused connection.
    EXPECT_EQ(e.Code(), 10061);
  }
}

}  // namespace
}  // namespace corvinel
