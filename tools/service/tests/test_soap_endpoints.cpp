// The SOAP endpoints of the service as a plain HTTP peer sees them: what is recorded, which
// answer comes from where, what a bad request gets, the fault rule and the WSDLs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "tests/support/SoapServiceTest.h"
#include "tools/service/Service.h"

namespace corvinel::tools {
namespace {

namespace fs = std::filesystem;
using net::THttpClient;
using testing::AnswerEnvelope;

// Posts hand-written SOAP envelopes to the service over plain HTTP and checks both the answer and
// what the service recorded of the request. A helper builds a Search request whose last name,
// namespace and operation can be varied, and another turns a fault answer into a code and text
// pair. The tests follow a request through recording, the choice between handler, fixture and
// built-in answer, rejection as a client fault, and failures played on demand. The last one reads
// each service's WSDL, as text and through a proxy.
const std::string kSanctionsNs = "http://sanctions.corvinel.example.com/";
const std::string kSearchPath = "/services/Search";

// The arguments go into the XML unescaped, so a caller must pass text that is valid there as it
// stands. The defaults give a request the service accepts; changing the namespace or operation
// gives one it refuses.
std::string SearchRequest(const std::string& lastName, const std::string& ns = kSanctionsNs,
                          const std::string& operation = "Search") {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:x=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><m:" +
         operation + " xmlns:m=\"" + ns + "\"><firstName>JOHN</firstName><lastName>" + lastName +
         "</lastName><alternateIdentity/><scope>BOTH</scope></m:" + operation +
         "></s:Body></s:Envelope>";
}

class SoapEndpointTest : public testing::SoapServiceTest {
 protected:
  // The default SOAPAction is a pair of quote characters, an empty but present value, so the
  // service has to take the operation from the body.
  net::THttpResponse Post(const std::string& path, const std::string& body,
                          const std::string& soapAction = "\"\"") {
    return client_.Post(Url(path), body,
                        {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", soapAction}});
  }
  // The fault of an answer: code and string; empty when it is none.
  static std::pair<std::string, std::string> FaultOf(const net::THttpResponse& r) {
    // ReadEnvelope reports a fault by throwing ESoapFault, so returning normally means the answer
    // is none and the pair stays empty. Other exceptions pass through and fail the test.
    try {
      net::ReadEnvelope(r.Body);
    } catch (const net::ESoapFault& e) {
      return {e.FaultCode(), e.FaultString()};
    }
    return {};
  }
  THttpClient client_;
};

TEST_F(SoapEndpointTest, RequestsAreRecordedAsSent) {
  // The record file is an option given at construction, so the service already running is dropped
  // and a new one is built on the same fixtures folder.
  svc_.reset();
  TServiceOptions options;
  options.Fixtures = dir_ / "fixtures";
  options.Record = dir_ / "record.jsonl";
  svc_ = std::make_unique<TService>(options);
  svc_->Start();
  const std::string body = SearchRequest("SMITH");
  auto r = Post(kSearchPath, body);
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.ContentType, "text/xml; charset=\"utf-8\"");
  auto answer = net::ReadEnvelope(r.Body);
  EXPECT_EQ(answer.Operation, (net::TQName{kSanctionsNs, "SearchResponse"}));
  ASSERT_NE(answer.Parts.Return().Find("sdnMatches"), nullptr);

  auto request = LastRequest();
  EXPECT_EQ(request.Service, "SearchWS");
  EXPECT_EQ(request.Base, "/outside");
  EXPECT_EQ(request.Action, "Search");
  EXPECT_EQ(request.SoapAction, "\"\"");
  EXPECT_EQ(request.ContentType, "text/xml; charset=utf-8");
  EXPECT_EQ(request.Body, body);

  std::ifstream in(dir_ / "record.jsonl");
  std::string line;
  // The file is read while the service still runs, so the line must be written out by then and not
  // only when the service stops.
  ASSERT_TRUE(std::getline(in, line));
  auto json = nlohmann::json::parse(line);
  EXPECT_EQ(json["service"], "SearchWS");
  EXPECT_EQ(json["action"], "Search");
  EXPECT_EQ(json["soap_action"], "\"\"");
  EXPECT_EQ(json["content_type"], "text/xml; charset=utf-8");
  EXPECT_EQ(json["body"], body);
  EXPECT_EQ(json["base"], "/outside");
}

TEST_F(SoapEndpointTest, AnswersFromHandlerFixtureOrBuiltIn) {
  // The result of Find is used without a check, so each answer passed in must hold a currentDate
  // element. Its text tells which source the answer came from.
  auto returned = [](const net::THttpResponse& r) {
    return net::ReadEnvelope(r.Body).Parts.Return().Find("currentDate")->Text();
  };
  auto answerDated = [](const std::string& date) {
    return AnswerEnvelope("<m:SearchResponse xmlns:m=\"" + kSanctionsNs +
                          "\"><return><currentDate>" + date +
                          "</currentDate></return></m:SearchResponse>");
  };
  WriteFixture("Search.SMITH.xml", answerDated("for SMITH"));
  WriteFixture("Search.xml", answerDated("for anyone"));
  // Lies beside the fixtures folder with a text of its own, so an answer taken from there would
  // differ from both fixtures.
  std::ofstream(dir_ / "Search.secret.xml") << answerDated("outside the folder");
  struct Case {
    std::string lastName, expected;
  } cases[] = {
      {"SMITH", "for SMITH"},
      {"JONES", "for anyone"},
      {"../Search.secret", "for anyone"},
      {"", "for anyone"},
  };
  // SMITH has a file of its own, Search.SMITH.xml; JONES has none and falls back to Search.xml, as
  // do the empty name and the one with a path in it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastName);
    EXPECT_EQ(returned(Post(kSearchPath, SearchRequest(c.lastName))), c.expected);
  }
  // Only the general fixture goes. SMITH would still find a file, so JONES is the one to ask for
  // the built-in answer.
  fs::remove(dir_ / "fixtures" / "Search.xml");
  EXPECT_THAT(returned(Post(kSearchPath, SearchRequest("JONES"))),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}"));  // built in
  // Search.SMITH.xml is still in place, so the SMITH request below shows that a handler goes
  // before a fixture. The lambda holds answerDated by reference, so it must not be called once
  // this test's body has ended.
  svc_->SetHandler("Search", [&](const TServiceRequest& request) {
    return TServiceAnswer{200, "", answerDated("handled " + request.SoapAction)};
  });
  EXPECT_EQ(returned(Post(kSearchPath, SearchRequest("SMITH"))), "handled \"\"");
}

TEST_F(SoapEndpointTest, BadRequestsGetClientFaults) {
  struct Case {
    std::string name, path, body, fault;
  } cases[] = {
      {"no XML", kSearchPath, "not xml at all", ""},
      {"no envelope", kSearchPath, "<Search/>", ""},
      {"a fault", kSearchPath,
       AnswerEnvelope("<soapenv:Fault><faultcode>x</faultcode><faultstring>boom</faultstring>"
                      "</soapenv:Fault>"),
       "A fault is no request: boom"},
      {"operation of another service", "/cvlmail/cvlmail.dll/soap/ICvlMail", SearchRequest("SMITH"),
       "No operation \"Search\" in namespace \"" + kSanctionsNs + "\""},
      {"wrong namespace", kSearchPath, SearchRequest("SMITH", "urn:other"),
       "No operation \"Search\" in namespace \"urn:other\""},
      {"unknown operation", kSearchPath, SearchRequest("SMITH", kSanctionsNs, "Delete"),
       "No operation \"Delete\" in namespace \"" + kSanctionsNs + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Post(c.path, c.body);
    EXPECT_EQ(r.StatusCode, 500);
    auto [code, text] = FaultOf(r);
    EXPECT_EQ(code, "SOAP-ENV:Client");
    // An empty expected text means that the wording comes from reading the XML and is not pinned;
    // it only has to say something.
    if (c.fault.empty()) {
      EXPECT_FALSE(text.empty());
    } else {
      EXPECT_EQ(text, c.fault);
    }
    // Refused requests are recorded too, even those that could not be read as XML.
    EXPECT_EQ(LastRequest().Body, c.body);
  }
  // After all the refused requests a good one is still answered.
  EXPECT_EQ(Post(kSearchPath, SearchRequest("SMITH")).StatusCode, 200);
}

TEST_F(SoapEndpointTest, FaultRule) {
  EXPECT_EQ(ParseFailRule("fault").kind, TFailRule::Kind::Fault);
  EXPECT_EQ(ParseFailRule("fault").reason, "The service failed");
  // Only the first colon separates the kind from its text, so the second one stays part of the
  // message.
  EXPECT_EQ(ParseFailRule("fault:List down: try later").reason, "List down: try later");
  EXPECT_THROW(ParseFailRule("faults"), Exception);
  EXPECT_EQ(ParseFailOption("getData=fault:x").first, "getData");

  Fail("Search", "fault:List down: try later");
  auto r = Post(kSearchPath, SearchRequest("SMITH"));
  EXPECT_EQ(r.StatusCode, 500);
  EXPECT_EQ(r.ContentType, "text/xml; charset=\"utf-8\"");
  // A played failure blames the server, while the bad requests above get the Client code.
  EXPECT_EQ(FaultOf(r),
            (std::pair<std::string, std::string>{"SOAP-ENV:Server", "List down: try later"}));
  EXPECT_EQ(LastRequest().Failure, "fault:List down: try later");
  // The rule names the operation: the other services answer.
  EXPECT_EQ(Post("/cvlmail/cvlmail.dll/soap/ICvlMail",
                 "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
                 "envelope/\"><s:Body><m:echoDebug xmlns:m=\"urn:unCvlMailIntf-ICvlMail\"/>"
                 "</s:Body></s:Envelope>")
                .StatusCode,
            200);
  // A search-manager action fails the same way.
  Fail("SEARCH", "fault");
  // This request has no envelope at all, yet the failure still comes back as a SOAP fault, here
  // with the default text because the rule gave none.
  r = client_.Post(svc_->BaseURL("/link") + "/ZevazuVedararOrarir.dll?Action=SEARCH", "");
  EXPECT_EQ(r.StatusCode, 500);
  EXPECT_EQ(FaultOf(r).second, "The service failed");
}

TEST_F(SoapEndpointTest, WSDLOfEachService) {
  struct Case {
    std::string path, service, port, endpoint, action;
  } cases[] = {
      {kSearchPath + "?wsdl", "Search", "SearchPort", kSearchPath, ""},
      {"/VelmorDataCollector_EXE.VelmorDataCollector/wsdl/IVelmorDataCollector",
       "IVelmorDataCollectorservice", "IVelmorDataCollectorPort",
       "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector",
       "urn:unVelmorDataCollectorIntf-IVelmorDataCollector#getData"},
      {"/cvlmail/cvlmail.dll/wsdl/ICvlMail", "ICvlMailservice", "ICvlMailPort",
       "/cvlmail/cvlmail.dll/soap/ICvlMail", "urn:unCvlMailIntf-ICvlMail#SendEMail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Search serves its WSDL at its own address with a query, the other two at a wsdl path beside
    // their soap path.
    auto r = client_.Get(Url(c.path));
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_THAT(r.Body, ::testing::HasSubstr("<service name=\"" + c.service + "\">"));
    EXPECT_THAT(r.Body, ::testing::HasSubstr("<port name=\"" + c.port + "\""));
    // The location must be the full address of this running service, since a proxy sends its calls
    // there.
    EXPECT_THAT(r.Body, ::testing::HasSubstr("location=\"" + Url(c.endpoint) + "\""));
    // Search declares an empty action; the others join namespace and operation with a #, and one
    // operation of each is checked.
    EXPECT_THAT(r.Body, ::testing::HasSubstr("soapAction=\"" + c.action + "\""));
    // What a proxy reads from it.
    auto rio = std::make_shared<net::THTTPRIO>();
    // The proxy gets no endpoint, only the WSDL address and the service and port names, and has to
    // find the endpoint from these.
    rio->WSDLLocation = Url(c.path);
    rio->Service = c.service;
    rio->Port = c.port;
    EXPECT_EQ(rio->WSDLEndpoint(), Url(c.endpoint));
  }
}

}  // namespace
}  // namespace corvinel::tools
