// corvinel-lookup as a real service: exchanges posted over HTTP run against the service program
// playing the title-plant data service; answers read by our SOAP layer, by hand and by an
// independent SOAP::Lite client.
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "platform/text/Text.h"
#include "services/lookup/LookUpIntf.h"
#include "tests/support/LookUpCaller.h"
#include "tests/support/LookUpPackets.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel::lookup {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::LegalPacket;
using testing::LegalRow;
using ::testing::Not;
using testing::Properties;
using ::testing::StartsWith;

const std::string kPlantPath = "/ugservice/soap/cUGSoapInterfacePortType";

class LookUpProgram : public testing::SoapServiceTest {
 protected:
  void SetUp() override {
    SoapServiceTest::SetUp();
    Launch("");
  }
  void TearDown() override {
    Halt();
    SoapServiceTest::TearDown();
  }
  // (Re)starts the program with these options besides the test's limits; its standard error
  // goes to errors_.
  void Launch(const std::string& options) {
    Halt();
    const testing::TProgramProcess program = testing::StartProgram(
        std::string("exec '") + CORVINEL_LOOKUP_PROGRAM +
        "' --port 0 --max-parts 25 --lookup-timeout 4000 --call-timeout 1500 " + options + " 2>'" +
        errors_.string() + "'");
    pid_ = program.Pid;
    ASSERT_GT(pid_, 0);
    const std::string& line = program.FirstLine;
    ASSERT_THAT(line, StartsWith("listening on 127."));
    base_ = "http://" + line.substr(13);
    port_ = std::stoi(line.substr(line.rfind(':') + 1));
  }
  void Halt() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pid_ = -1;
  }
  std::string Errors() const {
    std::ifstream in(errors_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs the SOAP::Lite client once; its output.
  std::string RunPeer(const std::string& type, const std::string& request) const {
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
  int port_ = 0;
  fs::path errors_ = dir_ / "errors.txt";
};

bool HasPerlSoapLite() { return std::system("perl -MSOAP::Lite -e 1 >/dev/null 2>&1") == 0; }

// A connection of the test's own to the program's port on 127.0.0.1, with a receive buffer of
// this size when given; -1 when it fails.
int Connect(int port, int receiveBuffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Sends a whole request (then closes the sending side when asked) and reads the answer until
// the program closes the connection.
std::string RawExchange(int port, const std::string& request, bool halfClose = false) {
  const int fd = Connect(port);
  if (fd < 0) return "no connection";
  const timeval wait{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  if (halfClose) shutdown(fd, SHUT_WR);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return out;
}

// Whether the program closed this connection, waiting up to `wait` for it; what it sent
// before is read and dropped.
bool ClosedByPeer(int fd, int waitMs) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

// An HTTP answer as it came off the wire: its head, its announced length and its body.
struct TWireAnswer {
  std::string head;
  long long announced = -1;
  std::string body;
};

// Reads one answer from fd, waiting up to waitSeconds for each read; what arrived by then.
TWireAnswer ReadAnswer(int fd, int waitSeconds) {
  const timeval wait{waitSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string in;
  char buffer[65536];
  TWireAnswer out;
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    in.append(buffer, static_cast<size_t>(n));
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    out.head = in.substr(0, end + 4);
    const size_t length = out.head.find("Content-Length: ");
    if (length != std::string::npos) out.announced = std::atoll(out.head.c_str() + length + 16);
    if (out.announced >= 0 && in.size() - end - 4 >= static_cast<size_t>(out.announced)) break;
  }
  const size_t end = in.find("\r\n\r\n");
  if (end != std::string::npos) out.body = in.substr(end + 4);
  return out;
}

// A lookup's request as a caller writes it, by hand.
std::string LookUpPost(const std::string& request, const std::string& providerData) {
  const std::string envelope = testing::RequestEnvelope(
      "urn:unVelmorLookUpIntf-IVelmorLookUp", "urn:unVelmorLookUpIntf",
      "<NS1:echoVelmorLookUpExchange><Value xsi:type=\"NS2:TVelmorLookUpExchange\">"
      "<sRequestId xsi:type=\"xsd:string\">wire</sRequestId>"
      "<iProviderType xsi:type=\"xsd:int\">1</iProviderType>"
      "<sProviderData xsi:type=\"xsd:string\">" +
          text::EscapeMarkup(providerData) +
          "</sProviderData><sRequestData xsi:type=\"xsd:string\">" + text::EscapeMarkup(request) +
          "</sRequestData></Value></NS1:echoVelmorLookUpExchange>");
  return "POST /soap/IVelmorLookUp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
         "SOAPAction: \"urn:unVelmorLookUpIntf-IVelmorLookUp#echoVelmorLookUpExchange\"\r\n"
         "Connection: close\r\nContent-Length: " +
         std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

// The program's resident memory in kB (VmRSS), -1 when unknown.
long ResidentKB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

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
  if (!HasPerlSoapLite()) GTEST_SKIP() << "Perl's SOAP::Lite is not installed";
  auto run = [&](const std::string& type, const std::string& request) {
    return RunPeer(type, request);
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

// 20 callers sending their request a byte a second and 50 that send nothing hold no part of
// the service: a SOAP::Lite caller gets its answer while none of them has finished, and each of
// them is closed before its request could be whole.
TEST_F(LookUpProgram, SlowAndSilentCallersHoldNothing) {
  if (!HasPerlSoapLite()) GTEST_SKIP() << "Perl's SOAP::Lite is not installed";
  const std::string request = "GET / HTTP/1.0\r\n\r\n";  // a byte a second: 18 seconds
  struct TSlow {
    int fd;
    size_t sent;
    bool closed;
  };
  std::vector<TSlow> slow;
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    slow.push_back({Connect(port_), 1, false});
    ASSERT_GE(slow.back().fd, 0);
    ASSERT_EQ(send(slow.back().fd, request.data(), 1, MSG_NOSIGNAL), 1);
  }
  for (int i = 0; i < 50; ++i) {
    idle.push_back(Connect(port_));
    ASSERT_GE(idle.back(), 0);
  }
  std::atomic<int> finished{0};
  std::thread sender([&] {
    // Bounded by the request's length; ends early once the program closed them all.
    for (size_t at = 1; at < request.size(); ++at) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      bool open = false;
      for (TSlow& s : slow) {
        if (s.closed || (s.closed = ClosedByPeer(s.fd, 0))) continue;
        if (send(s.fd, request.data() + at, 1, MSG_NOSIGNAL) != 1) {
          s.closed = true;
          continue;
        }
        if (++s.sent == request.size()) ++finished;
        open = true;
      }
      if (!open) return;
    }
  });

  const auto start = std::chrono::steady_clock::now();
  const std::string legal = RunPeer("1", "answer=legal;lots=8;owners=ROE ANN");
  const int finishedThen = finished;
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty(
      "answer_ms",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(finishedThen, 0) << "the answer waited for the slow callers";
  EXPECT_THAT(legal, HasSubstr("iRequestResult=-1\n"));
  EXPECT_THAT(legal, HasSubstr("iResponseType=rrDataTraceLegal\n"));
  std::string packet = LegalPacket(LegalRow("41", "8", "ROE ANN"));
  packet.pop_back();
  EXPECT_THAT(legal,
              HasSubstr("sResultData=" + packet.replace(packet.find('\n'), 1, "\\n") + "\\n\n"));

  sender.join();
  EXPECT_EQ(finished, 0);
  for (const TSlow& s : slow) {
    EXPECT_TRUE(s.closed || ClosedByPeer(s.fd, 20000)) << "a slow caller kept its connection";
    EXPECT_LT(s.sent, request.size());
    close(s.fd);
  }
  for (int fd : idle) {
    EXPECT_TRUE(ClosedByPeer(fd, 20000)) << "a silent caller kept its connection";
    close(fd);
  }
}

// With --allow only the listed data-service addresses are called; any other ends in a fault
// before a call is made.
TEST_F(LookUpProgram, TheAllowListRefusesOtherDataServiceAddresses) {
  const std::string other = Url("/elsewhere/soap/cUGSoapInterfacePortType");
  Launch("--allow '" + Url(kPlantPath) + "' --allow 'http://127.0.0.1:1/unused'");
  EXPECT_THAT(Errors(), Not(HasSubstr("warning")));
  auto allowed = Post(Exchange("answer=list;parcels=1"));
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->iRequestResult, -1);

  svc_->ClearRequests();
  TVelmorLookUpExchange x = Exchange("answer=list");
  for (const std::string& address : {other, Url(kPlantPath) + "/", std::string("")}) {
    SCOPED_TRACE(address);
    x.sProviderData = Properties({{"AD", address}, {"SU", "u"}, {"SP", "p"}});
    try {
      Post(x);
      ADD_FAILURE() << "an address off the list was taken";
    } catch (const net::ESoapFault& e) {
      EXPECT_EQ(e.FaultCode(), "SOAP-ENV:Server");
      EXPECT_THAT(e.what(), HasSubstr("The data service address is not allowed: " + address));
    }
  }
  EXPECT_TRUE(svc_->Requests().empty());
  // A missing property is still reported as before.
  x.sProviderData = Properties({{"SU", "u"}, {"SP", "p"}});
  auto missing = Post(x);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->iRequestResult, 400);
}

// The WSDL names the address the caller reached, from its Host header when that is an address;
// any other Host (markup, quotes, spaces) gives the address the program listens on.
TEST_F(LookUpProgram, TheWsdlNamesTheAddressTheCallerReached) {
  const std::string listen = base_;
  const struct {
    std::string host;
    std::string location;
  } cases[] = {
      {"lookup.example:8090", "http://lookup.example:8090"},
      {"title-plant.example", "http://title-plant.example"},
      {"10.1.2.3:80", "http://10.1.2.3:80"},
      {"[fe80::1]:8090", "http://[fe80::1]:8090"},
      {"x\"><evil/>", listen},
      {"a.example:80\"/><x y=\"", listen},
      {"a b", listen},
      {"a.example:99999", listen},
      {"a.example:", listen},
      {"[::1", listen},
      {"", listen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string answer =
        RawExchange(port_, "GET /wsdl/IVelmorLookUp HTTP/1.1\r\nHost: " + c.host +
                               "\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer,
                HasSubstr("<soap:address location=\"" + c.location + "/soap/IVelmorLookUp\"/>"));
    EXPECT_THAT(answer, Not(HasSubstr("evil")));
  }
  // HTTP/1.0 without a Host, from a caller that closes its side after the request.
  EXPECT_THAT(RawExchange(port_, "GET /wsdl/IVelmorLookUp HTTP/1.0\r\n\r\n", true),
              HasSubstr("<soap:address location=\"" + listen + "/soap/IVelmorLookUp\"/>"));
}

// The address to listen on: another loopback address serves as the default one does, quietly;
// an address beyond this machine warns unless the data-service addresses are listed.
TEST_F(LookUpProgram, TheListenAddressAndTheWarningBeyondThisMachine) {
  Launch("--listen 127.0.0.2");
  EXPECT_THAT(base_, StartsWith("http://127.0.0.2:"));
  auto answer = Post(Exchange("answer=list;parcels=1"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->iRequestResult, -1);
  EXPECT_EQ(Errors(), "");

  // Every address of the machine; the test still calls only 127.0.0.1.
  const auto wide = [&](const std::string& options) {
    const testing::TProgramProcess program = testing::StartProgram(
        std::string("exec '") + CORVINEL_LOOKUP_PROGRAM + "' --listen 0.0.0.0 --port 0 " + options +
        " 2>'" + errors_.string() + "'");
    EXPECT_THAT(program.FirstLine, StartsWith("listening on 0.0.0.0:"));
    const std::string port = program.FirstLine.substr(program.FirstLine.rfind(':') + 1);
    const std::string listing = RawExchange(std::stoi(port), "GET / HTTP/1.0\r\n\r\n");
    EXPECT_THAT(listing, HasSubstr("IVelmorLookUp"));
    kill(program.Pid, SIGTERM);
    int status = 0;
    waitpid(program.Pid, &status, 0);
    return Errors();
  };
  Halt();
  EXPECT_THAT(wide(""), HasSubstr("corvinel-lookup: warning: listening on 0.0.0.0:"));
  EXPECT_THAT(wide(""), HasSubstr("any caller can make the service connect to any address"));
  EXPECT_EQ(wide("--allow '" + Url(kPlantPath) + "'"), "");
}

// Requests are framed as HTTP frames them before the service sees them: chunked bodies,
// several requests on one connection, "100 Continue" sent once, and heads that could be read
// two ways or announce too much refused at once.
TEST_F(LookUpProgram, RequestsAreFramedBeforeTheServiceSeesThem) {
  const std::string envelope = testing::RequestEnvelope(
      "urn:unVelmorLookUpIntf-IVelmorLookUp", "urn:unVelmorLookUpIntf",
      "<NS1:echoVelmorLookUpExchange><Value xsi:type=\"NS2:TVelmorLookUpExchange\">"
      "<sRequestId xsi:type=\"xsd:string\">F-1</sRequestId>"
      "<iProviderType xsi:type=\"xsd:int\">0</iProviderType>"
      "</Value></NS1:echoVelmorLookUpExchange>");
  const std::string post =
      "POST /soap/IVelmorLookUp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
      "SOAPAction: \"urn:unVelmorLookUpIntf-IVelmorLookUp#echoVelmorLookUpExchange\"\r\n";
  const std::string echoed = "<iRequestResult xsi:type=\"xsd:int\">404</iRequestResult>";
  const auto hex = [](size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%zx", n);
    return std::string(text);
  };
  const size_t half = envelope.size() / 2;
  const std::string chunked = post + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                              hex(half) + "\r\n" + envelope.substr(0, half) + "\r\n" +
                              hex(envelope.size() - half) + "\r\n" + envelope.substr(half) +
                              "\r\n0\r\n\r\n";
  const std::string answer = RawExchange(port_, chunked);
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(answer, HasSubstr(echoed));

  const std::string two =
      RawExchange(port_,
                  "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /wsdl/IVelmorLookUp HTTP/1.1\r\n"
                  "Host: b.example\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(two, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(two, HasSubstr("Web Service Listing"));
  EXPECT_THAT(two, HasSubstr("<soap:address location=\"http://b.example/soap/IVelmorLookUp\"/>"));

  // HEAD: the head a GET would get, without its body.
  const std::string headOnly =
      RawExchange(port_, "HEAD / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(headOnly, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(headOnly, Not(HasSubstr("Content-Length: 0\r\n")));
  EXPECT_THAT(headOnly, HasSubstr("Content-Length: "));
  EXPECT_EQ(headOnly.find("\r\n\r\n"), headOnly.size() - 4);

  const struct {
    const char* what;
    std::string request;
    const char* status;
  } refused[] = {
      {"too big", "POST /soap/IVelmorLookUp HTTP/1.1\r\nContent-Length: 17000000\r\n\r\n",
       "HTTP/1.1 413 "},
      {"two framings",
       "POST /soap/IVelmorLookUp HTTP/1.1\r\nContent-Length: 5\r\n"
       "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"two lengths",
       "POST /soap/IVelmorLookUp HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
       "HTTP/1.1 400 "},
      {"bad chunk", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400 "},
      {"other coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501 "},
      {"huge head", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(RawExchange(port_, c.request), StartsWith(c.status));
  }

  // "Expect: 100-continue": the body follows the interim answer, which comes once.
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  const timeval wait{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const std::string head = post + "Expect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(envelope.size()) + "\r\n\r\n";
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::string got;
  char buffer[4096];
  for (ssize_t n;
       got.find("\r\n\r\n") == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
  send(fd, envelope.data(), envelope.size(), MSG_NOSIGNAL);
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  close(fd);
  EXPECT_THAT(got.substr(25), StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(got.substr(25), Not(HasSubstr("100 Continue")));
  EXPECT_THAT(got, HasSubstr(echoed));
}

// A lookup slowed by its data service past an answer's sending time still sends all of its
// answer (megabytes: an owner's name of ampersands, escaped twice on the way, on every lot) to a
// caller whose small window keeps the program waiting to send.
TEST_F(LookUpProgram, ALongLookupsBigAnswerArrivesWhole) {
  Launch("--call-timeout 30000 --lookup-timeout 45000");
  Fail("UGSubmit", "slow:11000");
  const int fd = Connect(port_, 65536);
  ASSERT_GE(fd, 0);
  const std::string request =
      LookUpPost("answer=legal;lots=1-3000;owners=" + std::string(250, '&'),
                 Properties({{"AD", Url(kPlantPath)}, {"SU", "examiner"}, {"SP", "secret"}}));
  ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  const TWireAnswer answer = ReadAnswer(fd, 40);
  close(fd);
  EXPECT_THAT(answer.head, StartsWith("HTTP/1.1 200"));
  EXPECT_GT(answer.announced, 6'000'000);
  EXPECT_EQ(static_cast<long long>(answer.body.size()), answer.announced);
  EXPECT_THAT(answer.body, HasSubstr("lot=\"3000\""));
  EXPECT_THAT(answer.body, HasSubstr("</SOAP-ENV:Envelope>"));
}

// Partial bodies announced big hold the bound between them: the next caller announcing one gets
// 503 with Retry-After before it sends its body, a chunked body passing what is left gets 503
// and its connection closes, a lookup still gets its answer, and the partial ones end in 408.
TEST_F(LookUpProgram, RequestsHeldStayWithinOneBound) {
  const std::string body(65536, 'x');
  const std::string announced =
      "POST /soap/IVelmorLookUp HTTP/1.1\r\nHost: a\r\nContent-Length: 15000000\r\n\r\n";
  std::vector<int> partial;
  for (int i = 0; i < 17; ++i) {  // 255,000,000 bytes announced: within 256 MB
    partial.push_back(Connect(port_));
    ASSERT_GE(partial.back(), 0);
    const std::string start = announced + body;
    ASSERT_EQ(send(partial.back(), start.data(), start.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(start.size()));
  }
  // The head alone is refused; the caller need not send what would not be read.
  const int over = Connect(port_);
  ASSERT_GE(over, 0);
  send(over, announced.data(), announced.size(), MSG_NOSIGNAL);
  const TWireAnswer refused = ReadAnswer(over, 3);
  close(over);
  EXPECT_THAT(refused.head, StartsWith("HTTP/1.1 503 "));
  EXPECT_THAT(refused.head, HasSubstr("Retry-After: 5\r\n"));

  // A chunked body sent a megabyte at a time, up to 14 MB.
  const int chunked = Connect(port_);
  ASSERT_GE(chunked, 0);
  const std::string head =
      "POST /soap/IVelmorLookUp HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n";
  send(chunked, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string chunk = "100000\r\n" + std::string(0x100000, 'y') + "\r\n";
  bool answered = false;
  for (int i = 0; i < 14 && !answered; ++i) {
    if (send(chunked, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
    pollfd p{chunked, POLLIN, 0};
    answered = poll(&p, 1, 0) > 0;
  }
  const TWireAnswer cut = ReadAnswer(chunked, 3);
  EXPECT_THAT(cut.head, StartsWith("HTTP/1.1 503 "));
  EXPECT_THAT(cut.head, HasSubstr("Connection: close\r\n"));
  EXPECT_TRUE(ClosedByPeer(chunked, 10000)) << "the chunked caller kept its connection";
  close(chunked);

  auto legal = Post(Exchange("answer=legal;lots=8;owners=ROE ANN"));
  ASSERT_TRUE(legal);
  EXPECT_EQ(legal->sResultData, LegalPacket(LegalRow("41", "8", "ROE ANN")));

  for (int fd : partial) {
    EXPECT_THAT(ReadAnswer(fd, 10).head, StartsWith("HTTP/1.1 408 "));
    close(fd);
  }
}

// While 16 lookups wait on a data service that does not answer, the WSDL and the service page
// come at once: none of the lookups has an answer by then.
TEST_F(LookUpProgram, ThePublishedPagesComeWhileLookupsWait) {
  Launch("--call-timeout 6000 --lookup-timeout 8000");
  Fail("UGSubmit", "timeout");
  const std::string request = LookUpPost(
      "answer=list", Properties({{"AD", Url(kPlantPath)}, {"SU", "examiner"}, {"SP", "secret"}}));
  std::vector<int> lookups;
  for (int i = 0; i < 16; ++i) {
    lookups.push_back(Connect(port_));
    ASSERT_GE(lookups.back(), 0);
    ASSERT_EQ(send(lookups.back(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
  // The first lookup has reached the data service: the program has the others too.
  for (int i = 0; i < 500 && svc_->Requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(svc_->Requests().empty());

  const struct {
    const char* path;
    const char* holds;
  } pages[] = {
      {"/wsdl/IVelmorLookUp", "<soap:address location=\""},
      {"/", "Web Service Listing"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    const std::string get = std::string("GET ") + page.path + " HTTP/1.1\r\nHost: a\r\n\r\n";
    send(fd, get.data(), get.size(), MSG_NOSIGNAL);
    const TWireAnswer answer = ReadAnswer(fd, 3);
    close(fd);
    EXPECT_THAT(answer.head, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer.body, HasSubstr(page.holds));
    size_t waiting = 0;
    for (int lookup : lookups) {
      pollfd p{lookup, POLLIN, 0};
      waiting += poll(&p, 1, 0) == 0;
    }
    EXPECT_EQ(waiting, lookups.size()) << "the page waited for lookups";
  }
  for (int fd : lookups) close(fd);
}

// The memory a big list lookup took goes back to the system once its answer is sent. Under
// the sanitizers' allocators resident memory says nothing of the program's own.
TEST_F(LookUpProgram, ABigLookupsMemoryGoesBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "resident memory is the sanitizer's";
#endif
  Launch("--call-timeout 20000 --lookup-timeout 40000");
  const std::string request =
      LookUpPost("answer=list;parcels=110000",
                 Properties({{"AD", Url(kPlantPath)}, {"SU", "examiner"}, {"SP", "secret"}}));
  // A small lookup first, so that what stays for good is in the first figure.
  auto small = Post(Exchange("answer=list;parcels=1"));
  ASSERT_TRUE(small);
  const long before = ResidentKB(pid_);
  ASSERT_GT(before, 0);
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const TWireAnswer answer = ReadAnswer(fd, 30);
  close(fd);
  ASSERT_GT(answer.announced, 10'000'000);
  ASSERT_EQ(static_cast<long long>(answer.body.size()), answer.announced);
  // The answer is sent before the caller has all of it; the memory goes back right after.
  long after = 0;
  for (int i = 0; i < 100 && (after = ResidentKB(pid_)) > before + 40000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RecordProperty("resident_kB_before", static_cast<int>(before));
  RecordProperty("resident_kB_after", static_cast<int>(after));
  EXPECT_LT(after, before + 40000) << "kB resident after the lookup";
}

}  // namespace
}  // namespace corvinel::lookup
