// The SOAP layer against an independent implementation: Perl's SOAP::Lite, as a service that
// our proxies call and as a client of our dispatcher. The Perl scripts are in tests/peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "platform/net/Soap.h"
#include "platform/net/tests/SampleTypes.h"

namespace {

using namespace corvinel::testing;
using corvinel::Exception;
using net::TSoapParts;
using testing::ElementsAre;
using testing::HasSubstr;

// The path of the peer scripts comes from a macro that the build must define. Script names are
// appended with a leading slash, so the macro needs none at its end.
const std::string kPeerDir = CORVINEL_SOAP_PEER_DIR;

// The static local runs perl once per process and keeps the verdict for the suite set-up and for
// each test's SetUp. A missing module and a missing perl both give a non-zero status, so both
// count as not installed.
bool SoapLiteInstalled() {
  static const bool installed =
      std::system("perl -MSOAP::Lite -MSOAP::Transport::HTTP -e 1 >/dev/null 2>&1") == 0;
  return installed;
}

// soap_server.pl as a child process, killed (by its pid) when the object goes.
class PeerServer {
 public:
  // Forks the script with its standard output on a pipe, then blocks until the start line has
  // given the port. When the constructor returns, the server is listening and Url() can be used.
  PeerServer() {
    int fds[2];
    if (pipe(fds) != 0) throw Exception("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      // The script inherits the pipe's write end as its standard output. Both original descriptors
      // can then be closed, since the copy stays open across exec.
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const std::string script = kPeerDir + "/soap_server.pl";
      execlp("perl", "perl", script.c_str(), static_cast<char*>(nullptr));
      // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process; the pipe then closes and the parent's read reports the end.
      _exit(127);
    }
    // The parent must give up its own write end. Otherwise a script that dies would leave the pipe
    // open, and the loop below would wait for the timeout instead of seeing the end of the stream.
    close(fds[1]);
    out_ = fds[0];
    if (pid_ < 0) throw Exception("fork failed");
    // The script prints "PORT <n>" once it listens.
    std::string line;
    // A read may deliver only part of the line, such as "PO" and then "RT 40123\n", so pieces are
    // collected until a newline is there.
    while (line.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      // The limit of 30000 ms holds for each wait, not for the whole start. A result of 0 is the
      // timeout and -1 an error; both give up.
      if (poll(&p, 1, 30000) <= 0) throw Exception("the SOAP::Lite server did not start");
      char buf[256];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) throw Exception("the SOAP::Lite server ended: " + line);
      line.append(buf, static_cast<size_t>(n));
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("PORT ", 0) != 0) throw Exception("unexpected start line: " + line);
    url_ = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(5))) + "/";
  }
  ~PeerServer() {
    // The check matters: kill with a pid of -1 would signal every process that the user may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Collects the ended child so that it doesn't stay behind as a zombie. The call blocks until
      // the script has gone.
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

// The tests share one peer process, started before the first of them and ended after the last.
// Without SOAP::Lite server_ stays null, and SetUp skips every test before its body could call
// Rio(), which dereferences it.
class SoapPeer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (SoapLiteInstalled()) server_ = std::make_unique<PeerServer>();
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (!SoapLiteInstalled())
      GTEST_SKIP() << "perl's SOAP::Lite is missing (Debian package libsoap-lite-perl)";
  }
  static std::shared_ptr<net::THTTPRIO> Rio() {
    return net::PrepareRIO(false, server_->Url(), nullptr, {});
  }
  static inline std::unique_ptr<PeerServer> server_;
};

// The last field is a list of SOAPAction values separated by "|", and its first entry is empty.
// Describe isn't named in it, and the first test expects an empty action for that operation.
const net::TInterfaceInfo kPeerService{
    "PeerService",
    kNs,
    {"Search", "SearchSdns", "Describe", "EchoExchange", "Matrix", "Fail"},
    "|urn:corvinel-peer/Search|urn:corvinel-peer/SearchSdns"};

// Splits at newlines and keeps empty pieces: "a\nb\n" gives "a", "b" and "", and an empty text
// gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The comparison includes equality so that a final newline yields a last empty piece. After the
  // last piece start is size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Sends one part of each kind to Describe, which answers with a line for the action and then one
// line per part, showing the name, type and value as Perl read them.
TEST_F(SoapPeer, PeerReadsEveryKindOfValueWeWrite) {
  net::TArray<SearchCriteria> criteria;
  for (const char16_t* name : {u"A", u"B"}) {
    criteria.push_back(std::make_unique<SearchCriteria>());
    criteria.back()->lastName = name;
  }
  net::TArray<matches3> hits;
  hits.push_back(std::make_unique<matches3>());
  hits.back()->name_ = u"x";
  hits.push_back(std::make_unique<matches3>());
  hits.back()->name_ = u"y & <z>";
  // An empty city is not the same as an unset one: the peer must show city='' for this entry and
  // no city at all for the one before.
  hits.back()->city = u"";
  auto crit = std::make_unique<SearchCriteria>();
  crit->lastName = u"Doe";

  TSoapParts in;
  // The values are picked for their edges. U+1F600 needs two UTF-16 units but must arrive as one
  // character, and a bare CR would be turned into LF by an XML parser. The byte string is
  // Windows-1252, so \x80 must arrive as U+20AC. 1 << 40 is 1099511627776, beyond 32 bits. The
  // null pointer must arrive as undef.
  in.Add("firstName", u"J\r\n\u0416\U0001F600")
      .Add("lastName", std::string("Caf\xE9 \x80"))
      .Add("n", std::int32_t{-7})
      .Add("big", std::int64_t{1} << 40)
      .Add("flag", true)
      .Add("amount", 2.5)
      .Add("scope", SearchScope::BOTH, kSearchScope)
      .Add("crit", crit)
      .Add("criteria", criteria, kArrayOfSearchCriteria)
      .Add("hits", hits, kSdnMatches2)
      .Add("none", std::unique_ptr<SearchCriteria>());

  // The SOAPAction as each rule gives it, read back by the peer.
  struct Case {
    net::TInterfaceInfo intf;
    std::string action;
  } cases[] = {
      {kPeerService, "action=\"\""},
      {{"Peer", kNs, {"Describe"}, "urn:corvinel-peer-Peer#%operationName%"},
       "action=\"urn:corvinel-peer-Peer#Describe\""},
  };
  // The same parts go out under both interfaces, so only the action line may differ. In the
  // second, %operationName% is replaced by Describe.
  for (const Case& c : cases) {
    net::TSoapProxy proxy(Rio(), c.intf);
    std::string seen = proxy.Invoke("Describe", in).ReturnAs<std::string>();
    EXPECT_THAT(Lines(seen),
                ElementsAre(c.action, "firstName:string='J\\u000D\\u000A\\u0416\\u1F600'",
                            "lastName:string='Caf\\u00E9 \\u20AC'", "n:int='-7'",
                            "big:long='1099511627776'", "flag:boolean='1'", "amount:double='2.5'",
                            "scope:SearchScope='BOTH'",
                            "crit:SearchCriteria=SearchCriteria{lastName='Doe'}",
                            "criteria:SearchCriteria=[SearchCriteria{lastName='A'},"
                            "SearchCriteria{lastName='B'}]",
                            "hits:Array=[matches{name='x'},matches{city='',name='y & <z>'}]",
                            "none:=undef"));
  }
}

TEST_F(SoapPeer, ProxyReadsAnswerWithNestedArraysAndMultiRef) {
  net::TSoapProxy proxy(Rio(), kPeerService);
  TSoapParts in;
  in.Add("firstName", u"J\r\nx")
      .Add("lastName", u"Doe \u0416")
      .Add("alternateIdentity", u"")
      .Add("scope", SearchScope::BOTH, kSearchScope);
  auto m = proxy.Invoke("Search", in).ReturnAs<std::unique_ptr<Matches>>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->currentDate.Value(), u"2024-05-06 07:08");
  // Specified() tells an element that was absent from one that was present but empty; the checks
  // below rely on the same difference.
  EXPECT_FALSE(m->lastUpdated.Specified());

  // The searched key travels once, as a multiRef of the Body, and fills both entries.
  ASSERT_EQ(m->sdnMatches.size(), 1u);
  ASSERT_EQ(m->alertMatches.size(), 1u);
  // These are plain pointers into objects that m owns, so m has to outlive the loop.
  for (const SearchCriteria* key :
       {m->sdnMatches[0]->key.Value().get(), m->alertMatches[0]->key.Value().get()}) {
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->lastName.Value(), u"Doe \u0416");  // sent back by the peer as base64Binary
    EXPECT_EQ(key->firstName.Value(), u"J\r\nx");
    EXPECT_TRUE(key->alternateIdentity.Specified());
    EXPECT_EQ(key->alternateIdentity.Value(), u"");
  }

  const auto& sdn = m->sdnMatches[0]->value.Value();
  ASSERT_EQ(sdn.size(), 2u);
  EXPECT_EQ(sdn[0]->name_.Value(), u"IVANOV, Pyotr \u0416");
  EXPECT_EQ(sdn[0]->city.Value(), u"Moscow");
  EXPECT_EQ(sdn[0]->country.Value(), u"Russia");
  EXPECT_EQ(sdn[0]->individual.Value(), u"line one\r\nline two [b]");
  EXPECT_FALSE(sdn[0]->streetAddress.Specified());
  EXPECT_EQ(sdn[1]->name_.Value(), u"ACME TRADING");
  EXPECT_TRUE(sdn[1]->city.Specified());
  EXPECT_EQ(sdn[1]->city.Value(), u"");
  EXPECT_EQ(sdn[1]->sanctionsProgram.Value(), u"SDGT");

  const auto& alerts = m->alertMatches[0]->value.Value();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->file_.Value(), u"f-1.pdf");
  EXPECT_EQ(alerts[0]->name_.Value(), u"Doe");
  EXPECT_EQ(alerts[0]->date.Value(), u"2024-01-02");
}

TEST_F(SoapPeer, InlineAndNestedArrayAnswers) {
  net::TSoapProxy proxy(Rio(), kPeerService);
  TSoapParts in;
  in.Add("lastName", u"Roe");
  // The array description is passed along with the element type, and the result is then the array
  // itself rather than one object.
  auto hits = proxy.Invoke("SearchSdns", in).ReturnAs<std::unique_ptr<SdnMatch>>(kArrayOfSdnMatch);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->name_.Value(), u"Roe 1");
  EXPECT_EQ(hits[2]->name_.Value(), u"Roe 3");

  // The answer is kept whole here because it carries a second part, "empty", beside the return
  // value. The rows reference points into matrix, which must stay alive.
  TSoapParts matrix = proxy.Invoke("Matrix", {});
  const net::TSoapValue& rows = matrix.Return();
  ASSERT_EQ(rows.Kind(), net::TSoapValue::TKind::Array);
  ASSERT_EQ(rows.Items().size(), 2u);
  std::vector<std::vector<int>> values;
  for (const net::TSoapValue& row : rows.Items()) {
    values.emplace_back();
    for (const net::TSoapValue& cell : row.Items()) values.back().push_back(cell.AsInt());
  }
  EXPECT_EQ(values, (std::vector<std::vector<int>>{{1, 2}, {3}}));
  EXPECT_TRUE(matrix.Get<std::int32_t>("empty", net::TArrayInfo{}).empty());
  // Shows that the part was present and was an array, so that the empty result above doesn't stem
  // from a missing part.
  ASSERT_NE(matrix.Find("empty"), nullptr);
  EXPECT_EQ(matrix.Find("empty")->Kind(), net::TSoapValue::TKind::Array);
}

TEST_F(SoapPeer, FaultOfThePeerIsRaised) {
  net::TSoapProxy proxy(Rio(), kPeerService);
  TSoapParts in;
  in.Add("reason", u"x & <y>");
  // A try block rather than EXPECT_THROW, because the fields of the fault are checked as well.
  // FAIL() is reached only if Invoke returns normally.
  try {
    proxy.Invoke("Fail", in);
    FAIL() << "no fault";
  } catch (const net::ESoapFault& f) {
    // The code keeps the prefix that the peer wrote, "soap"; faults from our dispatcher carry
    // "SOAP-ENV" in the last test.
    EXPECT_EQ(f.FaultCode(), "soap:Server");
    EXPECT_STREQ(f.what(), "Refused: x & <y>");
    EXPECT_THAT(f.Detail(), HasSubstr("more about it"));
  }
}

TEST_F(SoapPeer, ExchangeRecordRoundTripsThroughThePeer) {
  TExchange x;
  x.sRequestId = u"12:34 \u0416";
  // XML inside a string field has to travel as plain text. The byte \xE9 comes back unchanged
  // here, but as U+00E9 in the wide sResultData.
  x.sRequestData = "<?xml version=\"1.0\"?><DataRequest a=\"1&2\">caf\xE9</DataRequest>";
  // -(1 << 35) is -34359738368, which would not fit in 32 bits.
  x.iBig = -(std::int64_t{1} << 35);
  x.bFlag = true;
  x.dAmount = -0.125;
  x.iResponseType = TResponseType::rrOK;
  net::TSoapProxy proxy(Rio(), kPeerService);
  TSoapParts in;
  in.Add("Value", x);
  auto y = proxy.Invoke("EchoExchange", in).ReturnAs<std::unique_ptr<TExchange>>();
  ASSERT_TRUE(y);
  // The record sent never sets this field, so the 200 is the peer's own.
  EXPECT_EQ(y->iRequestResult, 200);
  EXPECT_EQ(y->sRequestId, x.sRequestId);
  EXPECT_EQ(y->sRequestData, x.sRequestData);
  EXPECT_EQ(y->sResultData,
            u"got: <?xml version=\"1.0\"?><DataRequest a=\"1&2\">caf\u00E9</DataRequest>");
  EXPECT_EQ(y->iBig, x.iBig);
  EXPECT_TRUE(y->bFlag);
  // -0.125 is an exact binary fraction, so it can be compared without a tolerance.
  EXPECT_EQ(y->dAmount, -0.125);
  EXPECT_EQ(y->iResponseType, TResponseType::rrOK);
}

// Our dispatcher behind an in-process HTTP server, called by soap_client.pl.
class DispatchServer {
 public:
  // Keeps only a reference to the dispatcher, so the dispatcher must outlive this object. The port
  // is bound before the thread starts, which makes Url() valid once the constructor returns.
  explicit DispatchServer(const net::TSoapDispatcher& dispatcher) {
    server_.Post("/soap", [&dispatcher](const httplib::Request& req, httplib::Response& res) {
      auto result = dispatcher.Dispatch(req.body, req.get_header_value("SOAPAction"));
      res.status = result.Status;
      res.set_content(result.Body, result.ContentType.c_str());
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes the listening call return, so that the join can finish. Destroying a thread that
  // is still joinable would terminate the program.
  ~DispatchServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/soap"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Runs the client to its end and returns what it wrote to standard output. pclose, as the deleter,
// waits for the script.
std::string RunClient(const std::string& url) {
  const std::string command = "perl " + kPeerDir + "/soap_client.pl " + url;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw Exception("cannot run soap_client.pl");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

// Turns the direction round: Perl calls four registered handlers and one operation, Unknown, that
// is declared in the interface but has no handler and so must give a client fault.
TEST_F(SoapPeer, PeerClientReadsOurAnswers) {
  const net::TInterfaceInfo intf{
      "PeerClient", kNs, {"Lookup", "Matches", "Hits", "Broken", "Unknown"}, ""};
  net::TSoapDispatcher dispatcher;
  std::unique_ptr<TExchange> received;
  std::string receivedAction;
  // The handler runs on a thread of the HTTP server and fills the two locals by reference. The
  // test reads them only after the client has ended.
  dispatcher.Add(intf, "Lookup", [&](const net::TSoapRequest& req) {
    received = req.Parts.Get<std::unique_ptr<TExchange>>("Value");
    receivedAction = req.SoapAction;
    auto answer = std::make_unique<TExchange>();
    answer->sRequestId = received ? received->sRequestId : u"";
    answer->iRequestResult = 404;
    answer->iResponseType = TResponseType::rrOK;
    answer->sResultData = u"caf\u00E9 & <more>\r\n";
    TSoapParts out;
    out.Add("return", answer);
    return out;
  });
  dispatcher.Add(intf, "Matches", [](const net::TSoapRequest& req) {
    auto m = std::make_unique<Matches>();
    m->currentDate = u"today";
    auto e = std::make_unique<entry2>();
    auto key = std::make_unique<SearchCriteria>();
    key->lastName = req.Parts.Get<std::u16string>("lastName");
    e->key = std::move(key);
    net::TArray<matches3> hits;
    hits.push_back(std::make_unique<matches3>());
    hits.back()->name_ = u"Hit";
    e->value = std::move(hits);
    m->sdnMatches.push_back(std::move(e));
    TSoapParts out;
    out.Add("return", m);
    return out;
  });
  dispatcher.Add(intf, "Hits", [](const net::TSoapRequest&) {
    net::TArray<SdnMatch> hits;
    for (const char16_t* name : {u"one", u"two"}) {
      hits.push_back(std::make_unique<SdnMatch>());
      hits.back()->name_ = name;
    }
    TSoapParts out;
    out.Add("return", hits, kArrayOfSdnMatch);
    return out;
  });
  // The return type must be spelled out, since a lambda that only throws would be deduced as
  // returning void.
  dispatcher.Add(intf, "Broken",
                 [](const net::TSoapRequest&) -> TSoapParts { throw Exception("Boom & <bust>"); });
  // Declared after the dispatcher and the captured locals, so it is destroyed first and its thread
  // is joined while they still exist.
  DispatchServer server(dispatcher);

  EXPECT_THAT(
      Lines(RunClient(server.Url())),
      ElementsAre("Lookup=[TExchange{bFlag='0',dAmount='0',iBig='0',iRequestResult='404',"
                  "iResponseType='rrOK',sRequestData='',sRequestId='r1 \\u0416',"
                  "sResultData='caf\\u00E9 & <more>\\u000D\\u000A',sServiceVersion='1.3'}]",
                  "Matches=[Matches{alertMatches=[],currentDate='today',sdnMatches=[entry{key="
                  "SearchCriteria{lastName='Roe'},value=[matches{name='Hit'}]}]}]",
                  "Hits=[SdnMatch{name='one'},SdnMatch{name='two'}]",
                  "Broken fault=SOAP-ENV:Server|Boom & <bust>",
                  "Unknown fault=SOAP-ENV:Client|No operation \"Unknown\" in namespace "
                  "\"urn:corvinel-peer\"",
                  ""));

  // What SOAP::Lite wrote, read by the dispatcher.
  ASSERT_TRUE(received);
  EXPECT_EQ(received->sRequestId, u"r1 \u0416");
  EXPECT_EQ(received->sRequestData, "<DataRequest sRequestType=\"TAX\"/>");
  EXPECT_TRUE(received->bFlag);
  // The handler sees the action without the quotes that surround it in the peer's own report in
  // the first test.
  EXPECT_EQ(receivedAction, "urn:corvinel-peer#Lookup");
}

}  // namespace
