// The title-plant data service client: what its calls put on the wire, how it reads the
// service's answers, the request id it hands on, and the proxy factory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "services/lookup/UGService.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel::lookup {
namespace {

using testing::AnswerEnvelope;
using testing::RequestEnvelope;

// Checks the client without a network. The remote interface object gets a sender that records each
// request and replies with a text the test has chosen, so a test sets the answer, makes a call
// through the proxy, and then compares the recorded envelope and the decoded result. A request id
// is followed from the answer through its getter into the next request. Further cases cover the
// two address modes of the factory and answers that must surface as exceptions.
TEST(UGResponse, RequestIdKeepsAsciiAndMarksTheFirstHighByteOnly) {
  const struct {
    // The literals are split after some hex escapes because B and C are hex digits themselves:
    // "\xC8B" would be read as one longer escape.
    std::string stored, read;
  } cases[] = {
      {"REQ-0042", "REQ-0042"},
      {"A\xC8"
       "B\xC9"
       "C",
       "A\xFF"
       "BC"},
      {"\x80\x81\x82", "\xFF"},
      {"", ""},
      {"\x7F\xFF", "\x7F\xFF"},
  };
  for (const auto& c : cases) {
    cResponse r;
    r.mUID = c.stored;
    EXPECT_EQ(r.GetmUID(), c.read) << c.stored;
    // Reading must not alter the field; the replacement of high bytes happens in the returned
    // copy.
    EXPECT_EQ(r.mUID, c.stored);
  }
}

// A proxy whose remote interface object hands every request to the test.
struct TWire {
  std::vector<net::TSoapHttpRequest> requests;
  // Read at the time of each call, so a test can change it between two calls on the same proxy.
  std::string answer;
  std::shared_ptr<net::THTTPRIO> rio = std::make_shared<net::THTTPRIO>();
  TWire() {
    // The lambda holds a pointer to this TWire, so the object has to stay in place and outlive the
    // calls made through rio; a copy would share a rio that still writes into the original.
    rio->Sender = [this](const net::TSoapHttpRequest& r) {
      requests.push_back(r);
      // The status is 200 whatever the body, so the failures tested below have to be recognised
      // from the answer's text.
      return net::THttpResponse{200, "OK", answer, "text/xml; charset=utf-8"};
    };
  }
};

TEST(UGServiceProxy, CallsCarryTheirPartsActionAndReadTheAnswer) {
  TWire wire;
  auto proxy = CreateUGServiceProxy(false, "https://plant.example/ug", wire.rio);
  wire.answer = AnswerEnvelope(
      "<ns1:UGSubmitResponse xmlns:ns1=\"urn:cugsoapinterface-service\">"
      "<return xsi:type=\"ns2:cResponse\" xmlns:ns2=\"urn:xml-soap-cresponse\">"
      "<mStatusCode xsi:type=\"xsd:int\">0</mStatusCode>"
      "<mStatusText xsi:type=\"xsd:string\">Queued</mStatusText>"
      "<mRetrieveID xsi:type=\"xsd:string\">R1</mRetrieveID>"
      "<mUID xsi:type=\"xsd:string\">U-\xC3\xA9-7</mUID>"
      "<mData xsi:type=\"xsd:string\">&lt;datatrace/&gt;</mData>"
      "<mApplicationMessages xsi:type=\"xsd:string\">2 parcels</mApplicationMessages>"
      "<mFilename xsi:type=\"xsd:string\">f.xml</mFilename>"
      "<mReportType xsi:type=\"xsd:string\">legal</mReportType>"
      "</return></ns1:UGSubmitResponse>");
  auto answer = proxy->UGSubmit(u"examiner", u"s&cret", u"<lookup folio=\"1\"/>");
  ASSERT_EQ(wire.requests.size(), 1u);
  EXPECT_EQ(wire.requests[0].URL, "https://plant.example/ug");
  EXPECT_EQ(wire.requests[0].SoapAction, "urn:cugsoapinterface-service");
  // In element text the ampersand and angle brackets are escaped while double quotes stay as they
  // are.
  EXPECT_EQ(wire.requests[0].Envelope,
            RequestEnvelope("urn:cugsoapinterface-service", "",
                            "<NS1:UGSubmit>"
                            "<strUserID xsi:type=\"xsd:string\">examiner</strUserID>"
                            "<strPassword xsi:type=\"xsd:string\">s&amp;cret</strPassword>"
                            "<strRequest xsi:type=\"xsd:string\">&lt;lookup folio=\"1\"/&gt;"
                            "</strRequest></NS1:UGSubmit>"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->mStatusCode, 0);
  EXPECT_EQ(answer->mStatusText, u"Queued");
  EXPECT_EQ(answer->mRetrieveID, u"R1");
  // The two UTF-8 bytes C3 A9 of the answer are stored as the single byte E9, which the getter
  // then returns as FF.
  EXPECT_EQ(answer->mUID, "U-\xE9-7");
  EXPECT_EQ(answer->GetmUID(), "U-\xFF-7");
  EXPECT_EQ(answer->mData, u"<datatrace/>");
  EXPECT_EQ(answer->mApplicationMessages, u"2 parcels");
  EXPECT_EQ(answer->mFilename, u"f.xml");
  EXPECT_EQ(answer->mReportType, u"legal");

  wire.answer = AnswerEnvelope(
      "<ns1:UGDownloadResponse xmlns:ns1=\"urn:cugsoapinterface-service\">"
      "<return><mStatusCode>1</mStatusCode></return></ns1:UGDownloadResponse>");
  // The id passed on is the getter's result, so byte FF leaves as U+00FF, in UTF-8 C3 BF, and not
  // as the E9 that was stored.
  auto part = proxy->UGDownload(answer->GetmUID(), "R1");
  EXPECT_EQ(wire.requests.back().SoapAction, "urn:cugsoapinterface-service");
  EXPECT_EQ(wire.requests.back().Envelope,
            RequestEnvelope("urn:cugsoapinterface-service", "",
                            "<NS1:UGDownload>"
                            "<strUID xsi:type=\"xsd:string\">U-\xC3\xBF-7</strUID>"
                            "<strPrevRetrieveID xsi:type=\"xsd:string\">R1</strPrevRetrieveID>"
                            "</NS1:UGDownload>"));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->mStatusCode, 1);
  // The answer carried mStatusCode alone and no type attributes; an absent text member reads as
  // empty.
  EXPECT_EQ(part->mData, u"");
}

TEST(UGServiceProxy, FactoryHasNoDefaultAddress) {
  TWire wire;
  auto proxy = CreateUGServiceProxy(false, "", wire.rio);
  EXPECT_EQ(wire.rio->URL, "");
  // The call fails before the sender is reached, which the empty request list confirms.
  EXPECT_THROW(proxy->UGDownload("U", ""), Exception);
  EXPECT_TRUE(wire.requests.empty());

  auto rio = std::make_shared<net::THTTPRIO>();
  CreateUGServiceProxy(true, "http://plant.example/ug?wsdl", rio);
  // With the WSDL flag the address goes to WSDLLocation, and URL stays empty.
  EXPECT_EQ(rio->URL, "");
  EXPECT_EQ(rio->WSDLLocation, "http://plant.example/ug?wsdl");
  EXPECT_EQ(rio->Service, "cUGSoapInterface_Service");
  EXPECT_EQ(rio->Port, "cUGSoapInterfacePort");
}

TEST(UGServiceProxy, ServiceFailuresComeOutOfTheCall) {
  TWire wire;
  auto proxy = CreateUGServiceProxy(false, "http://plant.example/ug", wire.rio);
  wire.answer = AnswerEnvelope(
      "<soapenv:Fault><faultcode>soapenv:Server</faultcode>"
      "<faultstring>Plant offline</faultstring></soapenv:Fault>");
  try {
    proxy->UGPolling("U");
    FAIL() << "a fault came back as an answer";
  } catch (const net::ESoapFault& e) {
    EXPECT_EQ(e.FaultString(), "Plant offline");
  }
  wire.answer = "<html>busy</html>";
  // A body that is no envelope raises an exception even though the status was 200.
  EXPECT_THROW(proxy->UGDone("U"), Exception);
}

}  // namespace
}  // namespace corvinel::lookup
