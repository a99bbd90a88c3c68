// The search-manager service as the HTTP client sees it: fixture answers, compression, base
// addresses, joined PARTIALXML chunks, the request record and every failure it plays.
#include <arpa/inet.h>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/Compression.h"
#include "platform/net/Http.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/service/Service.h"

namespace corvinel::tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using net::ETransportError;
using net::THttpClient;

struct Call {
  std::string prefix = "/link";
  std::string action = "SEARCH";
  std::string order = "1001";
  bool compressed = false;
  std::string user = "jdoe";
};

std::string Url(const TService& svc, const Call& c) {
  return svc.BaseURL(c.prefix) + "/ZevazuVedararOrarir.dll?OrderID=" + c.order +
         "&Company=ACME+Title&Action=" + c.action + "&UserID=" + c.user +
         "&County=Kent%20County&Compression=" + (c.compressed ? "COMPRESSION_UZIP" : "") +
         "&ImageID=0&PageNo=0";
}

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// JSON strings of the record hold each byte as the code point of the same number.
std::string Bytes(const nlohmann::json& value) {
  std::string utf8 = value.get<std::string>();
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      EXPECT_TRUE(c == 0xC2 || c == 0xC3) << "code point above 255 in the record";
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return out;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "fixtures"); }
  void TearDown() override { svc_.reset(); }
  void WriteFixture(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / "fixtures" / name, std::ios::binary) << bytes;
  }
  TService& Start(TServiceOptions options = {}) {
    if (options.Fixtures.empty()) options.Fixtures = dir_ / "fixtures";
    svc_ = std::make_unique<TService>(std::move(options));
    svc_->Start();
    return *svc_;
  }
  net::THttpResponse Post(const Call& c, const std::string& body = "") {
    return client_.Post(Url(*svc_, c), body);
  }

  corvinel::testing::TTempFolder dir_{"corvinel-service-test"};
  std::unique_ptr<TService> svc_;
  THttpClient client_;
};

TEST_F(ServiceTest, FixtureLookupOrder) {
  WriteFixture("SEARCH.1001", "answer for order 1001");
  WriteFixture("SEARCH", "answer for any order");
  WriteFixture("LOADORDER.1001", AllBytes());
  // What a crafted order number would reach if it could leave the folder.
  fs::create_directories(dir_ / "fixtures" / "SEARCH.x");
  std::ofstream(dir_ / "secret") << "secret";
  Start();
  struct Case {
    std::string action, order, expected;
  } cases[] = {
      {"SEARCH", "1001", "answer for order 1001"},
      {"SEARCH", "10%301", "answer for order 1001"},  // the order number is decoded first
      {"SEARCH", "2002", "answer for any order"},
      {"SEARCH", "", "answer for any order"},
      {"SEARCH", "x%2F..%2F..%2Fsecret", "answer for any order"},  // no way out of the folder
      {"SEARCH", "x", "answer for any order"},                     // a folder is no answer
      {"LOADORDER", "1001", AllBytes()},
      {"LOADORDER", "2002", ""},
      {"PING", "1001", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + c.order);
    Call call;
    call.action = c.action;
    call.order = c.order;
    auto r = Post(call);
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_EQ(r.StatusText, "OK");
    EXPECT_TRUE(r.Body == c.expected);
  }
}

TEST_F(ServiceTest, AnswersAreCompressedWhenAsked) {
  WriteFixture("GETLFOPTIONS", "<LFOptions><LFOption Name=\"x\"/></LFOptions>");
  Start();
  Call call;
  call.action = "GETLFOPTIONS";
  call.compressed = true;
  auto packed = Post(call);
  EXPECT_NE(packed.Body, "<LFOptions><LFOption Name=\"x\"/></LFOptions>");
  EXPECT_EQ(DecompressString(packed.Body), "<LFOptions><LFOption Name=\"x\"/></LFOptions>");
  EXPECT_EQ(packed.Body, CompressString("<LFOptions><LFOption Name=\"x\"/></LFOptions>"));

  call.compressed = false;
  EXPECT_EQ(Post(call).Body, "<LFOptions><LFOption Name=\"x\"/></LFOptions>");

  // No answer stays no answer: the client decompresses only what is not empty.
  call.action = "PING";
  call.compressed = true;
  EXPECT_EQ(Post(call).Body, "");
}

TEST_F(ServiceTest, BaseAddressesShareAPortAndAreToldApart) {
  TService& svc = Start();
  svc.SetHandler("PING", [](const TServiceRequest& r) {
    return TServiceAnswer{200, "", "at " + r.Base};
  });
  for (std::string prefix : {"/home", "/link", "", "/deep/er/path"}) {
    Call call;
    call.prefix = prefix;
    call.action = "PING";
    EXPECT_EQ(Post(call).Body, "at " + prefix);
  }
  auto requests = svc.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Base, "/home");
  EXPECT_EQ(requests[1].Base, "/link");
  EXPECT_EQ(requests[2].Base, "");
  // Any other path is not the service.
  EXPECT_EQ(client_.Post(svc.BaseURL("/home/other.dll?Action=PING"), "").StatusCode, 404);
  EXPECT_EQ(svc.Requests().size(), 4u);
}

TEST_F(ServiceTest, PartialChunksJoinTheBodyOfTheNextAction) {
  TService& svc = Start();
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "<Criteria Name=\"" + std::to_string(i * 7919) + "\"/>";
  const std::string packed = CompressString(body);
  const size_t third = packed.size() / 3;
  ASSERT_GT(third, 10u);

  // Order 1001 sends two chunks to the link address, order 2002 one chunk in between; each
  // action then goes to the home address with its last piece.
  Call part{"/link", "PARTIALXML", "1001", true};
  Call other{"/link", "PARTIALXML", "2002", true};
  Post(part, packed.substr(0, third));
  Post(other, "plain ");
  Post(part, packed.substr(third, third));
  Post({"/home", "SAVEORDER", "1001", true}, packed.substr(2 * third));
  Post({"/home", "SAVEORDER", "2002", false}, "text");
  // Nothing left over: the next action of order 1001 stands alone.
  Post({"/home", "SAVEORDER", "1001", true}, CompressString("alone"));

  auto r = svc.Requests();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].Action, "PARTIALXML");
  EXPECT_TRUE(r[0].Body == packed.substr(0, third));  // a chunk is recorded as it came
  EXPECT_EQ(r[3].Action, "SAVEORDER");
  EXPECT_EQ(r[3].Parts, 2);
  EXPECT_TRUE(r[3].Body == body);
  EXPECT_EQ(r[3].BodyError, "");
  EXPECT_EQ(r[4].Parts, 1);
  EXPECT_EQ(r[4].Body, "plain text");
  EXPECT_EQ(r[5].Parts, 0);
  EXPECT_EQ(r[5].Body, "alone");
}

TEST_F(ServiceTest, AFailedActionKeepsItsChunksForTheRetry) {
  TService& svc = Start();
  const std::string packed = CompressString("the whole order document");
  const size_t half = packed.size() / 2;
  Post({"/link", "PARTIALXML", "77", true}, packed.substr(0, half));
  svc.SetFailure("SAVEORDER", ParseFailRule("reset"));
  EXPECT_THROW(Post({"/link", "SAVEORDER", "77", true}, packed.substr(half)), ETransportError);
  svc.ClearFailures();
  auto answer = Post({"/link", "SAVEORDER", "77", true}, packed.substr(half));
  EXPECT_EQ(answer.StatusCode, 200);
  auto r = svc.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].Failure, "reset");
  EXPECT_EQ(r[2].Parts, 1);
  EXPECT_EQ(r[2].Body, "the whole order document");

  // A chunk that was made to fail is not kept either: the client sends it again.
  svc.SetFailure("PARTIALXML", ParseFailRule("status:500"));
  EXPECT_EQ(Post({"/link", "PARTIALXML", "78", true}, "zz").StatusCode, 500);
  svc.ClearFailures();
  EXPECT_EQ(Post({"/link", "SAVEORDER", "78", false}, "body").StatusCode, 200);
  EXPECT_EQ(svc.Requests().back().Body, "body");
}

// The chunk store has a limit for all orders together (each order's entry counting 1 KB beside
// its bytes): a chunk past it is refused and drops its own order's chunks, never another's.
TEST_F(ServiceTest, TheChunkStoreStaysUnderItsLimit) {
  TServiceOptions options;
  options.PendingLimit = 2 * 1024 + 100;
  TService& svc = Start(options);
  const struct {
    const char* order;
    size_t bytes;
    int status;
  } chunks[] = {
      {"1", 60, 200},  // 1084 in the store
      {"2", 10, 200},  // 2118
      {"2", 40, 413},  // 2158 would pass: order 2 is dropped, 1084
      {"3", 10, 200},  // 2118
      {"4", 1, 413},   // a third order's entry would pass
  };
  for (const auto& c : chunks) {
    SCOPED_TRACE(std::string(c.order) + " " + std::to_string(c.bytes));
    EXPECT_EQ(Post({"/link", "PARTIALXML", c.order}, std::string(c.bytes, c.order[0])).StatusCode,
              c.status);
  }
  for (const char* order : {"1", "2", "3", "4"})
    EXPECT_EQ(Post({"/link", "SAVEORDER", order}, "!").StatusCode, 200);
  auto r = svc.Requests();
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[5].Body, std::string(60, '1') + "!");
  EXPECT_EQ(r[6].Body, "!");
  EXPECT_EQ(r[6].Parts, 0);
  EXPECT_EQ(r[7].Body, std::string(10, '3') + "!");
  EXPECT_EQ(r[8].Body, "!");
  // The actions took their chunks along: the store is empty again.
  EXPECT_EQ(Post({"/link", "PARTIALXML", "5"}, std::string(1000, '5')).StatusCode, 200);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The heap this process holds now, as its allocator counts it.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The limit holds for the memory the store takes, not only for the bytes it counts: chunks
// that fill it up, some orders many of them, keep the heap within the limit (and the
// allocator's rounding of each block to whole pages).
TEST_F(ServiceTest, TheChunkStoreHoldsItsLimitInMemory) {
  TServiceOptions options;
  options.KeepRequests = false;
  options.PendingLimit = size_t{48} << 20;
  TService& svc = Start(options);
  size_t joined = 0;
  svc.SetHandler("SAVEORDER", [&joined](const TServiceRequest& r) {
    joined = r.Body.size();
    return TServiceAnswer{200, "", ""};
  });
  Post({"/home", "PING", "0"});
  const size_t before = HeapInUse();
  const std::string small(300000, 's');
  const std::string large((size_t{3} << 20) + 7, 'L');
  size_t sent = 0;
  for (const char* order : {"a", "b", "c"})
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(Post({"/link", "PARTIALXML", order}, small).StatusCode, 200);
      sent += small.size();
    }
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Post({"/link", "PARTIALXML", "big"}, large).StatusCode, 200);
    sent += large.size();
  }
  // Nearly full: another order's chunk is refused.
  EXPECT_EQ(Post({"/link", "PARTIALXML", "more"}, large).StatusCode, 413);
  // The least over a moment: a request's thread frees its buffers after it has answered.
  size_t least = HeapInUse();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(10ms);
    least = std::min(least, HeapInUse());
  }
  const size_t held = least - before;
  EXPECT_LE(held, options.PendingLimit + options.PendingLimit / 16) << "for " << sent << " bytes";
  ASSERT_EQ(Post({"/link", "SAVEORDER", "a"}, "!").StatusCode, 200);
  EXPECT_EQ(joined, 40 * small.size() + 1);
}

// Chunks whose action does not come expire; a fresh order's chunks stay.
TEST_F(ServiceTest, ChunksWithoutTheirActionExpire) {
  TServiceOptions options;
  options.PendingExpiry = 1s;
  TService& svc = Start(options);
  Post({"/link", "PARTIALXML", "old"}, "stale ");
  std::this_thread::sleep_for(1500ms);
  Post({"/link", "PARTIALXML", "new"}, "fresh ");
  Post({"/link", "SAVEORDER", "old"}, "alone");
  Post({"/link", "SAVEORDER", "new"}, "joined");
  auto r = svc.Requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].Parts, 0);
  EXPECT_EQ(r[2].Body, "alone");
  EXPECT_EQ(r[3].Parts, 1);
  EXPECT_EQ(r[3].Body, "fresh joined");
}

TEST_F(ServiceTest, RecordHasOneJsonLinePerRequest) {
  TServiceOptions options;
  options.Record = dir_ / "record.jsonl";
  TService& svc = Start(options);
  const std::string latin = "Caf\xe9 \x80 <Order/>\r\n\t";
  Post({"/home", "LOGEVENTS", "O%2D1", true}, CompressString(latin));
  Post({"/link", "SAVEHTML", "5", false}, AllBytes());
  svc.SetFailure("PING", ParseFailRule("status:503:Busy"));
  Post({"/home", "PING", "5", false});
  Post({"/link", "PARTIALXML", "6", true}, std::string("\x78\xda\0\1", 4));
  Post({"/link", "SEARCH", "6", true}, "not zlib");

  std::ifstream in(options.Record);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 5u);

  const auto& a = lines[0];
  EXPECT_EQ(a["base"], "/home");
  EXPECT_EQ(a["action"], "LOGEVENTS");
  EXPECT_EQ(a["query"],
            "OrderID=O%2D1&Company=ACME+Title&Action=LOGEVENTS&UserID=jdoe&County=Kent%20County"
            "&Compression=COMPRESSION_UZIP&ImageID=0&PageNo=0");
  EXPECT_EQ(a["params"]["OrderID"], "O-1");
  EXPECT_EQ(a["params"]["Company"], "ACME Title");
  EXPECT_EQ(a["params"]["County"], "Kent County");
  EXPECT_EQ(a["params"]["Compression"], "COMPRESSION_UZIP");
  EXPECT_EQ(a["params"]["ImageID"], "0");
  EXPECT_EQ(a["params"].size(), 8u);
  EXPECT_EQ(a["compressed"], true);
  EXPECT_EQ(a["encoding"], "text");
  EXPECT_EQ(Bytes(a["body"]), latin);  // decompressed, every byte kept
  EXPECT_FALSE(a.contains("fail"));

  const auto& b = lines[1];
  EXPECT_EQ(b["encoding"], "base64");
  EXPECT_EQ(b["compressed"], false);
  // Base64 of bytes 0..255 starts "AAECAwQF" and ends "/P3+/w==".
  std::string b64 = b["body"];
  EXPECT_EQ(b64.size(), 344u);
  EXPECT_EQ(b64.substr(0, 8), "AAECAwQF");
  EXPECT_EQ(b64.substr(b64.size() - 8), "/P3+/w==");

  EXPECT_EQ(lines[2]["fail"], "status:503:Busy");
  EXPECT_EQ(lines[2]["body"], "");
  EXPECT_EQ(lines[2]["params"]["Compression"], "");

  EXPECT_EQ(lines[3]["action"], "PARTIALXML");
  EXPECT_EQ(lines[3]["encoding"], "base64");
  EXPECT_EQ(lines[3]["body"], "eNoAAQ==");

  // The chunk and "not zlib" do not make a zlib stream: kept raw and marked.
  EXPECT_EQ(lines[4]["parts"], 1);
  EXPECT_EQ(lines[4]["body_error"], "Error");
  EXPECT_EQ(lines[4]["encoding"], "base64");
}

TEST_F(ServiceTest, EveryFailKindAsTheClientSeesIt) {
  WriteFixture("SEARCH", "normal answer");
  TServiceOptions options;
  options.HoldLimit = 5s;
  TService& svc = Start(options);
  enum Expect { kOk, kTransport, kCorrupt };
  struct Case {
    std::string rule;
    Expect expect;
    int code;          // transport error number, or the status
    std::string text;  // the reason phrase of a status, else the plain answer
    std::chrono::milliseconds timeout = 3000ms;
  } cases[] = {
      {"reset", kTransport, 10054, ""},
      {"timeout", kTransport, 10060, "", 400ms},
      {"slow:2000", kTransport, 10060, "", 400ms},
      {"slow:200", kOk, 200, "normal answer"},
      {"empty", kOk, 200, ""},
      {"corrupt", kCorrupt, 200, ""},
      {"status:500", kOk, 500, ""},
      {"status:404:No Such Order", kOk, 404, "No Such Order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    svc.ClearFailures();
    svc.SetFailure("SEARCH", ParseFailRule(c.rule));
    THttpClient client;
    client.Timeout = c.timeout;
    Call call;
    call.compressed = true;
    try {
      auto r = client.Post(Url(svc, call), CompressString("<Criteria/>"));
      ASSERT_NE(c.expect, kTransport) << "no transport failure";
      EXPECT_EQ(r.StatusCode, c.code);
      if (c.rule.rfind("status:", 0) == 0) {
        EXPECT_EQ(r.StatusText, c.text);
        EXPECT_EQ(r.Body, "");
      } else if (c.expect == kCorrupt) {
        EXPECT_FALSE(r.Body.empty());
        EXPECT_THROW(DecompressString(r.Body), Exception);
      } else {
        EXPECT_EQ(r.Body.empty() ? "" : DecompressString(r.Body), c.text);
      }
    } catch (const ETransportError& e) {
      ASSERT_EQ(c.expect, kTransport) << e.what();
      EXPECT_EQ(e.Code(), c.code);
    }
    EXPECT_EQ(svc.Requests().back().Failure, c.rule);
  }
}

TEST_F(ServiceTest, WildcardFailsEveryActionAndActionRuleWins) {
  WriteFixture("PING", "pong");
  TServiceOptions options;
  options.Failures = {ParseFailOption("*=status:502:Gateway Down"), ParseFailOption("PING=empty")};
  Start(options);
  auto r = Post({"/home", "SEARCH"});
  EXPECT_EQ(r.StatusCode, 502);
  EXPECT_EQ(r.StatusText, "Gateway Down");
  r = Post({"/home", "LOADORDER"});
  EXPECT_EQ(r.StatusCode, 502);
  r = Post({"/home", "PING"});
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.Body, "");
}

TEST_F(ServiceTest, RefusedWhenNothingListens) {
  TService& svc = Start();
  const std::string url = Url(svc, Call{});
  svc.Stop();
  try {
    client_.Post(url, "");
    FAIL() << "no exception";
  } catch (const ETransportError& e) {
    EXPECT_EQ(e.Code(), 10061);
  }
}

TEST_F(ServiceTest, StopEndsAHeldRequest) {
  TServiceOptions options;
  options.Failures = {ParseFailOption("SEARCH=timeout")};
  TService& svc = Start(options);
  int code = 0;
  std::thread caller([&] {
    THttpClient client;
    client.Timeout = 20s;
    try {
      client.Post(Url(svc, Call{}), "");
    } catch (const ETransportError& e) {
      code = e.Code();
    }
  });
  while (svc.Requests().empty()) std::this_thread::sleep_for(10ms);
  svc.Stop();
  caller.join();
  EXPECT_EQ(code, 10054);  // closed without an answer, not left hanging for 20 s
}

TEST(ServiceRules, BadFailRulesAreRefused) {
  for (const char* text :
       {"", "boom", "slow", "slow:", "slow:-1", "slow:abc", "slow:9999999", "status:", "status:99",
        "status:1000", "status:abc:Reason", "Reset", "empty:1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseFailRule(text), Exception);
  }
  for (const char* option : {"SEARCH", "=reset", "SE/ARCH=reset", "SEARCH=bad"}) {
    SCOPED_TRACE(option);
    EXPECT_THROW(ParseFailOption(option), Exception);
  }
  auto [action, rule] = ParseFailOption("*=status:503:Try: later");
  EXPECT_EQ(action, "*");
  EXPECT_EQ(rule.kind, TFailRule::Kind::Status);
  EXPECT_EQ(rule.status, 503);
  EXPECT_EQ(rule.reason, "Try: later");
  EXPECT_EQ(ParseFailRule("slow:250").milliseconds, 250);
}

// The answers that stand for a broken server: as many zeros as asked for (streamed), a zlib
// stream inflating to as many, an HTML page; each with status 200.
TEST_F(ServiceTest, OversizedAndForeignAnswers) {
  for (const char* text : {"huge", "huge:", "huge:0", "huge:65537", "bomb:x", "html:1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseFailRule(text), Exception);
  }
  TService& svc = Start();
  THttpClient client;
  Call call;
  svc.SetFailure("SEARCH", ParseFailRule("huge:3"));
  auto r = client.Post(Url(svc, call), "");
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.Body, std::string(size_t{3} << 20, '\0'));

  svc.SetFailure("SEARCH", ParseFailRule("bomb:5"));
  r = client.Post(Url(svc, call), "");
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_LT(r.Body.size(), size_t{64} << 10);
  EXPECT_EQ(DecompressString(r.Body), std::string(size_t{5} << 20, '\0'));

  svc.SetFailure("SEARCH", ParseFailRule("html"));
  r = client.Post(Url(svc, call), "");
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.ContentType, "text/html");
  EXPECT_EQ(r.Body.rfind("<html>", 0), 0u);
  EXPECT_EQ(svc.Requests().back().Failure, "html");
}

TEST_F(ServiceTest, GarbageRequestsLeaveItServing) {
  WriteFixture("PING", "pong");
  TService& svc = Start();
  // Raw garbage on a socket.
  for (std::string junk :
       {std::string("\x16\x03\x01\x02\x00garbage", 12),
        std::string("POST /x.dll HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"),
        std::string("GET /\xff\xfe HTTP/9.9\r\n\r\n")}) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(svc.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 2000);
    close(fd);
  }
  const std::string dll = svc.BaseURL("/link") + "/ZevazuVedararOrarir.dll";
  struct Case {
    std::string url, body;
    int status;
  } cases[] = {
      {dll, "", 400},                         // no query, no action
      {dll + "?Action=../../PING", "", 400},  // not an action name
      {dll + "?Action=PING&Compression=COMPRESSION_UZIP", "not zlib", 400},
      {dll + "?%zz=%&&=&Action=PING%", "", 400},  // broken escapes kept as they are
      {dll + "?Action=PING&OrderID=%00", "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(client_.Post(c.url, c.body).StatusCode, c.status);
  }
  EXPECT_EQ(Post({"/link", "PING"}).Body, "pong");
}

// The program itself: first line, answers, and a clean stop on SIGTERM.
TEST_F(ServiceTest, ProgramPrintsItsAddressAndServes) {
  WriteFixture("PING", "pong");
  const fs::path record = dir_ / "program.jsonl";
  const std::string command = std::string("exec '") + CORVINEL_SERVICE_PROGRAM +
                              "' --port 0 --fixtures '" + (dir_ / "fixtures").string() +
                              "' --record '" + record.string() + "' --fail SEARCH=status:500";
  const testing::TProgramProcess program = testing::StartProgram(command);
  const pid_t pid = program.Pid;
  ASSERT_GT(pid, 0);
  const std::string& line = program.FirstLine;
  ASSERT_THAT(line, ::testing::MatchesRegex("listening on 127\\.0\\.0\\.1:[0-9]+"));
  const std::string base = "http://" + line.substr(13);
  auto r = client_.Post(base + "/home/ZevazuVedararOrarir.dll?Action=PING&OrderID=1", "");
  EXPECT_EQ(r.Body, "pong");
  r = client_.Post(base + "/home/ZevazuVedararOrarir.dll?Action=SEARCH&OrderID=1", "");
  EXPECT_EQ(r.StatusCode, 500);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(record);
  int lines = 0;
  for (std::string l; std::getline(in, l);) ++lines;
  EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace corvinel::tools
