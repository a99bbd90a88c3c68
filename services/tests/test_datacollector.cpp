// The data collector: the "DataRequest" document the tax-data request writes, the proxy's
// addresses, and getData against the service program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "platform/xml/DataBinding.h"
#include "services/DataCollector.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel {
namespace {

using testing::AnswerEnvelope;
using testing::RequestEnvelope;
using xml::WideToUtf8;

// Tests the collector client at three levels. First come the document binding, compared as exact
// text, and the addresses the factory puts into the remote interface object. Then a fixture sends
// getData to a running service program, where a test can read back the last request, replace the
// answer with a file or order a failure. One tax request, built in code and written out as text
// beside it, serves both the binding tests and the wire tests, so the two have to be changed
// together.
const std::string kPath = "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector";

// What the search-manager frame writes for the first property address of an order.
std::shared_ptr<IXMLDataRequest> TaxRequest() {
  auto request = NewDataRequest();
  // Attributes are written in the order they are set here, and the expected text relies on it:
  // type, county, state.
  request->Set_sRequestType(u"TAX");
  request->Set_iCountyFIPS(1);
  request->Set_iStateFIPS(10);
  const std::pair<const char16_t*, const char16_t*> parameters[] = {
      {u"COUNTY_FIPS", u"1"}, {u"STATE_FIPS", u"10"}, {u"STREET_NUMBER_1", u"12"},
      {u"STREET_DIR", u"N"},  {u"STREET_1", u"ELM"},  {u"STREET_TYPE", u"ST"},
      {u"CITY", u"DOVER"},    {u"ZIP", u"19901"},     {u"ID_1", u"1001"},
      {u"NAME", u""}};
  for (const auto& [name, value] : parameters) {
    auto parameter = request->Add();
    parameter->Set_sName(name);
    // NAME gets an empty value; its element stays in the document and is written as a self-closed
    // tag, so the count includes it.
    parameter->SetNodeValue(value);
  }
  request->Normalize();
  return request;
}

// The exact serialization of TaxRequest, without an XML declaration. The wire test escapes this
// same text, so a change to a parameter above has to be repeated here.
const std::string kTaxRequestText =
    "<DataRequest sRequestType=\"TAX\" iCountyFIPS=\"1\" iStateFIPS=\"10\">"
    "<sRequestParameter sName=\"COUNTY_FIPS\">1</sRequestParameter>"
    "<sRequestParameter sName=\"STATE_FIPS\">10</sRequestParameter>"
    "<sRequestParameter sName=\"STREET_NUMBER_1\">12</sRequestParameter>"
    "<sRequestParameter sName=\"STREET_DIR\">N</sRequestParameter>"
    "<sRequestParameter sName=\"STREET_1\">ELM</sRequestParameter>"
    "<sRequestParameter sName=\"STREET_TYPE\">ST</sRequestParameter>"
    "<sRequestParameter sName=\"CITY\">DOVER</sRequestParameter>"
    "<sRequestParameter sName=\"ZIP\">19901</sRequestParameter>"
    "<sRequestParameter sName=\"ID_1\">1001</sRequestParameter>"
    "<sRequestParameter sName=\"NAME\"/>"
    "</DataRequest>";

TEST(DataRequest, TheTaxRequestText) {
  auto request = TaxRequest();
  EXPECT_EQ(WideToUtf8(request->XML()), kTaxRequestText);
  EXPECT_EQ(request->Count(), 10);
  EXPECT_EQ(request->Get_sRequestType(), u"TAX");
  EXPECT_EQ(request->Get_iCountyFIPS(), 1);
  EXPECT_EQ(request->Get_iStateFIPS(), 10);
  // Indexes start at 0, so 8 is the ninth of the ten parameters.
  EXPECT_EQ(request->Get_sRequestParameter(8)->Get_sName(), u"ID_1");
  EXPECT_EQ(request->Get_sRequestParameter(8)->NodeValue(), u"1001");
  // The text behind a declaration is a document of its own that reads back the same.
  auto again =
      xml::TXMLDocument::LoadFromXML(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + request->XML())
          ->GetDocBinding<TXMLDataRequest>("DataRequest");
  EXPECT_EQ(WideToUtf8(again->XML()), kTaxRequestText);
}

TEST(DataRequest, ParametersAndValues) {
  auto request = NewDataRequest();
  request->Set_sRequestType(u"TAX");
  // A negative number and the largest 32-bit signed value both have to pass through the attributes
  // unchanged.
  request->Set_iCountyFIPS(-5);
  request->Set_iStateFIPS(2147483647);
  EXPECT_EQ(WideToUtf8(request->XML()),
            "<DataRequest sRequestType=\"TAX\" iCountyFIPS=\"-5\" iStateFIPS=\"2147483647\"/>");

  request->Add()->Set_sName(u"A");
  request->Add()->Set_sName(u"B");
  // Insert(0) goes in front of the two added elements, giving FIRST, A, B; B moves from index 1 to
  // index 2.
  auto first = request->Insert(0);
  first->Set_sName(u"FIRST");
  EXPECT_EQ(request->Get_sRequestParameter(0)->Get_sName(), u"FIRST");
  EXPECT_EQ(request->Get_sRequestParameter(2)->Get_sName(), u"B");

  // Values stand as given: form-encoded by the caller, or escaped by the writer.
  first->SetNodeValue(u"A%26B%3C");
  // Index 1 is now A. Its ampersand and less-than sign are escaped on writing, the quotes stay,
  // and U+00FC becomes the bytes C3 BC. The percent codes in FIRST are plain text to the writer
  // and come out as they went in.
  request->Get_sRequestParameter(1)->SetNodeValue(u"A&B<C \"q\" \u00fc");
  EXPECT_EQ(WideToUtf8(request->XML()),
            "<DataRequest sRequestType=\"TAX\" iCountyFIPS=\"-5\" iStateFIPS=\"2147483647\">"
            "<sRequestParameter sName=\"FIRST\">A%26B%3C</sRequestParameter>"
            "<sRequestParameter sName=\"A\">A&amp;B&lt;C \"q\" \xC3\xBC</sRequestParameter>"
            "<sRequestParameter sName=\"B\"/></DataRequest>");

  request->Delete(1);
  EXPECT_EQ(request->Count(), 2);
  // After A is deleted, FIRST and B hold indexes 0 and 1, so index 2 is out of range.
  EXPECT_THROW(request->Get_sRequestParameter(2), Exception);
  // With two elements left, position 3 lies beyond even the place after the last one.
  EXPECT_THROW(request->Insert(3), Exception);
}

TEST(DataRequest, NumbersThatAreNone) {
  // Loading succeeds with unusable numbers; the conversion happens in the getter, so the exception
  // is expected there.
  auto request = xml::TXMLDocument::LoadFromXML(
                     std::string("<DataRequest iCountyFIPS=\"abc\" iStateFIPS=\"\"/>"))
                     ->GetDocBinding<TXMLDataRequest>("DataRequest");
  try {
    request->Get_iCountyFIPS();
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Integer)");
  }
  // An empty attribute is a conversion error too and does not read as 0.
  EXPECT_THROW(request->Get_iStateFIPS(), EConvertError);
}

TEST(DataCollectorProxy, AddressesOfTheFactory) {
  const std::string local = "http://localhost:8081/VelmorDataCollector_EXE.VelmorDataCollector";
  const std::string own = "http://10.0.0.7:9000/collector/soap";
  // The first two members are the factory's arguments, the other four what it must leave in the
  // remote interface object. An empty address selects the local default, whose path depends on the
  // WSDL flag; a given address is taken unchanged.
  struct Case {
    bool useWSDL;
    std::string addr, url, wsdl, service, port;
  } cases[] = {
      {false, "", local + "/soap/IVelmorDataCollector", "", "", ""},
      {true, "", "", local + "/wsdl/IVelmorDataCollector", "IVelmorDataCollectorservice",
       "IVelmorDataCollectorPort"},
      {false, own, own, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr + (c.useWSDL ? " (WSDL)" : ""));
    // A fresh object for each case, so that no value left by the previous one can satisfy the
    // checks.
    auto rio = std::make_shared<net::THTTPRIO>();
    auto proxy = CreateDataCollectorProxy(c.useWSDL, c.addr, rio);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(rio->URL, c.url);
    EXPECT_EQ(rio->WSDLLocation, c.wsdl);
    EXPECT_EQ(rio->Service, c.service);
    EXPECT_EQ(rio->Port, c.port);
  }
}

class DataCollectorTest : public testing::SoapServiceTest {
 protected:
  std::shared_ptr<IVelmorDataCollector> Proxy() {
    // No remote interface object is passed here, so the call goes over HTTP to the address of the
    // service under test.
    return CreateDataCollectorProxy(false, Url(kPath));
  }
  static TVelmorDataExchange Request() {
    TVelmorDataExchange request;
    request.sRequestId = u"14:05";
    // XML() yields the root element without a declaration, so one is put in front. The whole
    // document then travels as a string inside sRequestData.
    request.sRequestData = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + TaxRequest()->XML();
    return request;
  }
};

TEST_F(DataCollectorTest, GetDataOnTheWire) {
  const TVelmorDataExchange request = Request();
  auto answer = Proxy()->getData(request);
  auto r = LastRequest();
  EXPECT_EQ(r.Service, "IVelmorDataCollector");
  EXPECT_EQ(r.Action, "getData");
  // The SOAPAction header value includes its own quotation marks, while Action above is the bare
  // method name.
  EXPECT_EQ(r.SoapAction, "\"urn:unVelmorDataCollectorIntf-IVelmorDataCollector#getData\"");
  EXPECT_EQ(r.ContentType, "text/xml; charset=\"utf-8\"");
  // The declaration is escaped by hand already; the loops below look for bare angle brackets and
  // so touch just the appended document text.
  std::string data = "&lt;?xml version=\"1.0\" encoding=\"UTF-8\"?&gt;" + kTaxRequestText;
  // Each pass removes one bracket and inserts none, so the loop ends. Ampersands need no step of
  // their own because the tax text has none; if it gained one, that would have to be escaped
  // before the brackets.
  for (size_t p; (p = data.find('<')) != std::string::npos;) data.replace(p, 1, "&lt;");
  for (size_t p; (p = data.find('>')) != std::string::npos;) data.replace(p, 1, "&gt;");
  // Members the caller left alone are sent as well: the number as 0 and the texts as empty
  // elements, in the order the envelope shows.
  EXPECT_EQ(
      r.Body,
      RequestEnvelope("urn:unVelmorDataCollectorIntf-IVelmorDataCollector",
                      "urn:unVelmorDataCollectorIntf",
                      "<NS1:getData><Request xsi:type=\"NS2:TVelmorDataExchange\">"
                      "<sRequestId xsi:type=\"xsd:string\">14:05</sRequestId>"
                      "<sRequestData xsi:type=\"xsd:string\">" +
                          data +
                          "</sRequestData>"
                          "<iRequestResult xsi:type=\"xsd:int\">0</iRequestResult>"
                          "<sRequestResultMessage xsi:type=\"xsd:string\"></sRequestResultMessage>"
                          "<sResultData xsi:type=\"xsd:string\"></sResultData>"
                          "<sServiceVersion xsi:type=\"xsd:string\"></sServiceVersion>"
                          "</Request></NS1:getData>"));
  // The request stays as it was; the answer is the service's built-in report.
  EXPECT_EQ(request.iRequestResult, 0);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, 200);
  EXPECT_EQ(answer->sRequestId, u"14:05");
  // The report has one line per parameter in request order, each ended by CR LF. The empty NAME
  // still gets its line, which shows that the empty element arrived.
  EXPECT_EQ(WideToUtf8(answer->sResultData),
            "TAX report for state FIPS 10, county FIPS 1\r\nCOUNTY_FIPS: 1\r\nSTATE_FIPS: 10\r\n"
            "STREET_NUMBER_1: 12\r\nSTREET_DIR: N\r\nSTREET_1: ELM\r\nSTREET_TYPE: ST\r\n"
            "CITY: DOVER\r\nZIP: 19901\r\nID_1: 1001\r\nNAME: \r\n");
}

TEST_F(DataCollectorTest, AnswersOfTheService) {
  // The same structure comes back in two encodings: once through an href to an element beside the
  // response, once written inside the return element. Members absent from the XML are expected as
  // empty texts. In the second case the escaped markup is decoded once, and &#8364; becomes
  // U+20AC.
  struct Case {
    std::string name, body;
    int result;
    std::u16string message, data, version;
  } cases[] = {
      {"refused, multiRef",
       R"(<NS1:getDataResponse xmlns:NS1="urn:unVelmorDataCollectorIntf-IVelmorDataCollector"><return href="#1"/></NS1:getDataResponse>
<NS2:TVelmorDataExchange id="1" xsi:type="NS2:TVelmorDataExchange" xmlns:NS2="urn:unVelmorDataCollectorIntf"><sRequestId xsi:type="xsd:string">14:05</sRequestId><iRequestResult xsi:type="xsd:int">404</iRequestResult><sRequestResultMessage xsi:type="xsd:string">No parcel at 12 N ELM ST</sRequestResultMessage><sServiceVersion xsi:type="xsd:string">2.1</sServiceVersion></NS2:TVelmorDataExchange>)",
       404, u"No parcel at 12 N ELM ST", u"", u"2.1"},
      {"report, inline",
       R"(<NS1:getDataResponse xmlns:NS1="urn:unVelmorDataCollectorIntf-IVelmorDataCollector" xmlns:NS2="urn:unVelmorDataCollectorIntf"><return xsi:type="NS2:TVelmorDataExchange"><iRequestResult xsi:type="xsd:int">200</iRequestResult><sResultData xsi:type="xsd:string">&lt;html&gt;Taxes 2025: $1,204.00 &#8364;&lt;/html&gt;</sResultData></return></NS1:getDataResponse>)",
       200, u"", u"<html>Taxes 2025: $1,204.00 \u20ac</html>", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file takes the place of the service's built-in report for getData, and each round
    // overwrites it.
    WriteFixture("getData.xml", AnswerEnvelope(c.body));
    auto answer = Proxy()->getData(Request());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iRequestResult, c.result);
    EXPECT_EQ(WideToUtf8(answer->sRequestResultMessage), WideToUtf8(c.message));
    EXPECT_EQ(WideToUtf8(answer->sResultData), WideToUtf8(c.data));
    EXPECT_EQ(WideToUtf8(answer->sServiceVersion), WideToUtf8(c.version));
  }
}

TEST_F(DataCollectorTest, FailuresReachTheCaller) {
  // One proxy makes all the calls, so this also shows that it can be used again after a fault, an
  // HTTP error and a broken connection.
  auto proxy = Proxy();
  Fail("getData", "fault:Collector database offline");
  try {
    proxy->getData(Request());
    ADD_FAILURE() << "no exception";
  } catch (const net::ESoapFault& e) {
    // Each kind of failure has its own exception type. For a fault the message is the fault's text
    // alone; the HTTP error below builds its message from status and reason.
    EXPECT_EQ(e.Message(), "Collector database offline");
  }
  Fail("getData", "status:502:Bad Gateway");
  try {
    proxy->getData(Request());
    ADD_FAILURE() << "no exception";
  } catch (const net::ESoapHttpError& e) {
    EXPECT_EQ(e.Message(), "HTTP error 502: Bad Gateway");
  }
  Fail("getData", "reset");
  try {
    proxy->getData(Request());
    ADD_FAILURE() << "no exception";
  } catch (const net::ETransportError& e) {
    // A reset connection yields no HTTP status, so the caller gets a transport error with a
    // numeric code.
    EXPECT_EQ(e.Code(), 10054);
  }
  // A request without a DataRequest document: the service says why in its answer.
  svc_->ClearFailures();
  // The ordered failure had to be cleared first, or this call would meet it too. A refusal by the
  // service is a normal answer with 400 in iRequestResult, so callers have to check that member as
  // well as catch exceptions.
  auto answer = proxy->getData(TVelmorDataExchange());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, 400);
  EXPECT_EQ(WideToUtf8(answer->sRequestResultMessage),
            "The request carries no DataRequest document");
}

}  // namespace
}  // namespace corvinel
