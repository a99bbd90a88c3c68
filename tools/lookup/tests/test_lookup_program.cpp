// corvinel-lookup as a real service: exchanges posted over HTTP run against the service program
// playing the title-plant data service; answers read by our SOAP layer, by hand and by an
// independent SOAP::Lite client.
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "services/lookup/LookUpIntf.h"
#include "tests/support/LookUpCaller.h"
#include "tests/support/LookUpPackets.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel::lookup {
namespace {

using ::testing::HasSubstr;
using testing::LegalPacket;
using testing::LegalRow;
using testing::Properties;
using ::testing::StartsWith;

const std::string kPlantPath = "/ugservice/soap/cUGSoapInterfacePortType";

class LookUpProgram : public testing::SoapServiceTest {
 protected:
  void SetUp() override {
    SoapServiceTest::SetUp();
    const testing::TProgramProcess program = testing::StartProgram(
        std::string("exec '") + CORVINEL_LOOKUP_PROGRAM +
        "' --port 0 --max-parts 25 --lookup-timeout 4000 --call-timeout 1500");
    pid_ = program.Pid;
    ASSERT_GT(pid_, 0);
    const std::string& line = program.FirstLine;
    ASSERT_THAT(line, StartsWith("listening on 127.0.0.1:"));
    base_ = "http://" + line.substr(13);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SoapServiceTest::TearDown();
  }

  TVelmorLookUpExchange Exchange(const std::string& request,
                                 const std::string& password = "secret") const {
    TVelmorLookUpExchange x;
    x.sRequestId = "R-" + request.substr(0, 12);
    x.iProviderType = 1;
    x.sProviderData = Properties({{"AD", Url(kPlantPath)}, {"SU", "examiner"}, {"SP", password}});
    x.sRequestData = request;
    return x;
  }
  std::unique_ptr<TVelmorLookUpExchange> Post(const TVelmorLookUpExchange& x) const {
    return testing::TLookUpCaller(base_ + "/soap/IVelmorLookUp").Echo(x);
  }

  pid_t pid_ = -1;
  std::string base_;
};

TEST_F(LookUpProgram, ListAndLegalAnswersComeBackAsTheirPackets) {
  auto list = Post(Exchange("answer=list;parcels=1"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->sRequestId, "R-answer=list;");
  EXPECT_EQ(list->iRequestResult, -1);
  EXPECT_EQ(list->iRecordCount, -1);
  EXPECT_EQ(list->iResponseType, TResponseType::rrDataTraceList);
  EXPECT_EQ(list->sServiceVersion(), "1.3");
  EXPECT_EQ(list->sResultData,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DATAPACKET Version=\"2.0\">"
            "<METADATA><FIELDS><FIELD attrname=\"folio\" fieldtype=\"string\" WIDTH=\"30\"/>"
            "<FIELD attrname=\"owner\" fieldtype=\"string\" WIDTH=\"255\"/>"
            "<FIELD attrname=\"situs\" fieldtype=\"string\" WIDTH=\"255\"/>"
            "<FIELD attrname=\"legal\" fieldtype=\"string\" WIDTH=\"255\"/></FIELDS><PARAMS/>"
            "</METADATA><ROWDATA><ROW folio=\"12-34-501\" owner=\"OWNER 1\" situs=\"1 Oak St\" "
            "legal=\"Lot 1 Oak Grove\"/></ROWDATA></DATAPACKET>");
  EXPECT_THAT(list->sRequestResultMessage,
              StartsWith("Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                         "\r\n Time Delta, sec: "));

  auto legal =
      Post(Exchange("answer=legal;parts=2;lots=3-5,A-C,7;owners=SMITH JOHN|SMITH MARY|"
                    "SMITH PAUL"));
  ASSERT_TRUE(legal);
  EXPECT_EQ(legal->iRequestResult, -1);
  EXPECT_EQ(legal->iResponseType, TResponseType::rrDataTraceLegal);
  const std::string o = "SMITH JOHN |SMITH MARY |SMITH PAUL";
  EXPECT_EQ(legal->sResultData,
            LegalPacket(LegalRow("41", "3", o) + LegalRow("41", "4", o) + LegalRow("41", "5", o) +
                        LegalRow("42", "A", o) + LegalRow("42", "C", o) + LegalRow("43", "7", o)));
}

TEST_F(LookUpProgram, EveryFailureComesBackAsItsCodeOrAFaultInBoundedTime) {
  struct TCase {
    const char* what;
    TVelmorLookUpExchange exchange;
    int result;
    const char* message;  // what the message holds
  };
  auto provider = [&](const std::vector<std::pair<std::string, std::string>>& rows) {
    TVelmorLookUpExchange x = Exchange("answer=list");
    x.sProviderData = Properties(rows);
    return x;
  };
  TVelmorLookUpExchange other = Exchange("answer=list");
  other.iProviderType = 2;
  std::vector<TCase> cases{
      {"other provider", other, 404, ""},
      {"no AD", provider({{"SU", "u"}, {"SP", "p"}}), 400, "Server property is missing: AD"},
      {"no SU", provider({{"AD", Url(kPlantPath)}, {"SP", "p"}}), 400,
       "Server property is missing: SU"},
      {"no SP", provider({{"AD", Url(kPlantPath)}, {"SU", "u"}}), 400,
       "Server property is missing: SP"},
      {"refused", Exchange("answer=list", "wrong"), -3,
       "Server properties acepted\r\nLogin refused\r\nUser or password not valid\r\n"},
      {"failed part", Exchange("answer=failmid"), -7, "\r\nPlant error\r\nIndex offline\r\n"},
      {"never complete", Exchange("answer=endless"), 504,
       "\r\n Lookup stopped: no complete answer in 25 parts\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    auto answer = Post(c.exchange);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iRequestResult, c.result);
    EXPECT_EQ(answer->iRecordCount, -1);
    EXPECT_THAT(answer->sRequestResultMessage, HasSubstr(c.message));
  }
  auto unchanged = Post(other);
  EXPECT_EQ(unchanged->sRequestResultMessage, "");
  EXPECT_EQ(unchanged->sProviderData, other.sProviderData);

  // A data service that holds its answer: the lookup's time runs out.
  Fail("UGDownload", "timeout");
  const auto start = std::chrono::steady_clock::now();
  auto held = Post(Exchange("answer=legal"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(held->iRequestResult, 504);
  EXPECT_THAT(held->sRequestResultMessage,
              HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n"));
  svc_->ClearFailures();

  // Answers that cannot be read end in a SOAP fault.
  try {
    Post(Exchange("answer=malformed"));
    FAIL() << "a broken answer came back as a result";
  } catch (const net::ESoapFault& e) {
    EXPECT_EQ(e.FaultCode(), "SOAP-ENV:Server");
  }
  TVelmorLookUpExchange broken = Exchange("answer=list");
  broken.sProviderData = "<DATAPACKET>";
  EXPECT_THROW(Post(broken), net::ESoapFault);
}

TEST_F(LookUpProgram, TheWireAnswerAndThePublishedPages) {
  const std::string request = testing::RequestEnvelope(
      "urn:unVelmorLookUpIntf-IVelmorLookUp", "urn:unVelmorLookUpIntf",
      "<NS1:echoVelmorLookUpExchange><Value xsi:type=\"NS2:TVelmorLookUpExchange\">"
      "<sRequestId xsi:type=\"xsd:string\">W&amp;1</sRequestId>"
      "<iProviderType xsi:type=\"xsd:int\">7</iProviderType>"
      "<iResponseType xsi:type=\"NS2:TResponseType\">rrDataTraceList</iResponseType>"
      "<sServiceVersion xsi:type=\"xsd:string\">0.1</sServiceVersion>"
      "</Value></NS1:echoVelmorLookUpExchange>");
  net::THttpClient http;
  auto r = http.Post(
      base_ + "/soap/IVelmorLookUp", request,
      {{"Content-Type", "text/xml; charset=\"utf-8\""},
       {"SOAPAction", "\"urn:unVelmorLookUpIntf-IVelmorLookUp#echoVelmorLookUpExchange\""}});
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_THAT(r.Body, HasSubstr("<NS1:echoVelmorLookUpExchangeResponse><return href=\"#1\"/>"
                                "</NS1:echoVelmorLookUpExchangeResponse>"
                                "<NS2:TVelmorLookUpExchange id=\"1\" SOAP-ENC:root=\"0\" "
                                "xsi:type=\"NS2:TVelmorLookUpExchange\">"
                                "<sRequestId xsi:type=\"xsd:string\">W&amp;1</sRequestId>"
                                "<iProviderType xsi:type=\"xsd:int\">7</iProviderType>"));
  EXPECT_THAT(r.Body, HasSubstr("<iRequestResult xsi:type=\"xsd:int\">404</iRequestResult>"
                                "<sRequestResultMessage xsi:type=\"xsd:string\"></"
                                "sRequestResultMessage><iRecordCount xsi:type=\"xsd:int\">-1<"
                                "/iRecordCount><sResultData xsi:type=\"xsd:string\"></sResultData>"
                                "<iResponseType xsi:type=\"NS2:TResponseType\">rrDataTraceList"
                                "</iResponseType><sServiceVersion xsi:type=\"xsd:string\">1.3"
                                "</sServiceVersion></NS2:TVelmorLookUpExchange>"));

  auto wsdl = http.Get(base_ + "/wsdl/IVelmorLookUp");
  EXPECT_EQ(wsdl.StatusCode, 200);
  EXPECT_THAT(wsdl.Body, HasSubstr("targetNamespace=\"http://tempuri.org/\""));
  EXPECT_THAT(wsdl.Body, HasSubstr("<soap:operation soapAction=\"urn:unVelmorLookUpIntf-"
                                   "IVelmorLookUp#echoVelmorLookUpExchange\" style=\"rpc\"/>"));
  EXPECT_THAT(wsdl.Body,
              HasSubstr("<soap:address location=\"" + base_ + "/soap/IVelmorLookUp\"/>"));
  for (const std::string path : {"/", "/anything", "/wsdl"}) {
    auto listing = http.Get(base_ + path);
    EXPECT_EQ(listing.StatusCode, 200) << path;
    EXPECT_THAT(listing.Body, HasSubstr("<tr><td>IVelmorLookUp<ul><li>echoVelmorLookUpExchange"
                                        "</li></ul></td><td>urn:unVelmorLookUpIntf-IVelmorLookUp"))
        << path;
  }
  auto junk = http.Post(base_ + "/soap/IVelmorLookUp", "not xml");
  EXPECT_EQ(junk.StatusCode, 500);
  EXPECT_THAT(junk.Body, HasSubstr("<faultcode>SOAP-ENV:Client</faultcode>"));
}

TEST_F(LookUpProgram, ConcurrentCallersGetTheirOwnAnswers) {
  std::vector<std::future<std::unique_ptr<TVelmorLookUpExchange>>> calls;
  for (int i = 0; i < 8; ++i) {
    const std::string owner = "OWNER " + std::to_string(i);
    const std::string request = "answer=legal;parts=" + std::to_string(2 + i % 3) +
                                ";lots=" + std::to_string(i + 1) + "-" + std::to_string(i + 2) +
                                ";owners=" + owner + "|CO " + std::to_string(i);
    calls.push_back(
        std::async(std::launch::async, [this, request] { return Post(Exchange(request)); }));
  }
  for (int i = 0; i < 8; ++i) {
    auto answer = calls[static_cast<size_t>(i)].get();
    ASSERT_TRUE(answer) << i;
    const std::string joined = "OWNER " + std::to_string(i) + " |CO " + std::to_string(i);
    EXPECT_EQ(answer->iRequestResult, -1) << i;
    EXPECT_EQ(answer->sResultData, LegalPacket(LegalRow("41", std::to_string(i + 1), joined) +
                                               LegalRow("41", std::to_string(i + 2), joined)))
        << i;
  }
}

TEST_F(LookUpProgram, ASoapLiteClientCallsTheService) {
  if (std::system("perl -MSOAP::Lite -e 1 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Perl's SOAP::Lite is not installed";
  auto run = [&](const std::string& type, const std::string& request) {
    const std::string command = std::string("perl '") + CORVINEL_LOOKUP_PEER + "' '" + base_ +
                                "/soap/IVelmorLookUp' " + type + " '" +
                                Properties({{"AD", Url(kPlantPath)}, {"SU", "u"}, {"SP", "p"}}) +
                                "' '" + request + "' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
  };
  const std::string other = run("0", "q");
  EXPECT_THAT(other, HasSubstr("iRecordCount=-1\n"));
  EXPECT_THAT(other, HasSubstr("iRequestResult=404\n"));
  EXPECT_THAT(other, HasSubstr("sRequestId=perl-1\n"));
  EXPECT_THAT(other, HasSubstr("sServiceVersion=1.3\n"));

  const std::string legal = run("1", "answer=legal;lots=8;owners=ROE ANN");
  EXPECT_THAT(legal, HasSubstr("iRequestResult=-1\n"));
  EXPECT_THAT(legal, HasSubstr("iResponseType=rrDataTraceLegal\n"));
  EXPECT_THAT(legal, HasSubstr("sRequestResultMessage=Server properties acepted\\r\\n >< "
                               "SUBMITTED ><Accepted >< Request queued\\r\\n Time Delta, sec: "));
  std::string packet = LegalPacket(LegalRow("41", "8", "ROE ANN"));
  packet.pop_back();  // the client writes the trailing LF as \n
  EXPECT_THAT(legal,
              HasSubstr("sResultData=" + packet.replace(packet.find('\n'), 1, "\\n") + "\\n\n"));
}

}  // namespace
}  // namespace corvinel::lookup
