#include "platform/net/Http.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/support/NetWaits.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;
using corvinel::net::ETransportError;
using corvinel::net::THttpClient;

namespace {

std::string Url(int port, const std::string& path = "/x") {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A real HTTP server in-process: echoes the body, remembers what it saw.
class EchoServer {
 public:
  EchoServer() {
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      contentTypes_.push_back(req.get_header_value("Content-Type"));
      remotePorts_.insert(req.remote_port);
      res.set_content(req.body, "application/octet-stream");
    });
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_.Post("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such thing", "text/plain");
    });
    server_.Post("/sleep", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, 10s, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~EchoServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }
  std::vector<std::string> ContentTypes() {
    std::lock_guard lock(mutex_);
    return contentTypes_;
  }
  size_t DistinctRemotePorts() {
    std::lock_guard lock(mutex_);
    return remotePorts_.size();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::vector<std::string> contentTypes_;
  std::set<int> remotePorts_;
};

// A bare TCP server for answers no HTTP library writes on purpose: a status line without reason
// phrase, a cut body, a reset. Reads each request fully, then runs the script on the socket.
class ScriptedServer {
 public:
  using Script = std::function<void(int fd)>;
  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("test server cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  int Port() const { return port_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      if (ReadRequest(fd)) script_(fd);
      close(fd);
    }
  }
  static bool ReadRequest(int fd) {
    std::string data;
    char buf[4096];
    size_t need = std::string::npos;
    while (need == std::string::npos || data.size() < need) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
      size_t end = data.find("\r\n\r\n");
      if (need == std::string::npos && end != std::string::npos) {
        size_t length = 0;
        size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
        need = end + 4 + length;
      }
    }
    return true;
  }

  Script script_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void Send(int fd, const std::string& bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

void Reset(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

std::string RandomBytes(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

}  // namespace

TEST(Http, PostRoundTripsBytesOnAFreshConnectionEachTime) {
  EchoServer server;
  THttpClient client;
  const std::string bodies[] = {"", "abc", std::string("a\0b\0", 4), AllBytes(),
                                RandomBytes(3 * 1024 * 1024 + 17)};
  for (const auto& body : bodies) {
    auto r = client.Post(Url(server.Port(), "/echo"), body);
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_EQ(r.StatusText, "OK");
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseText(), "OK");
    EXPECT_EQ(r.Body.size(), body.size());
    EXPECT_TRUE(r.Body == body) << "body of " << body.size() << " bytes changed";
  }
  EXPECT_THAT(server.ContentTypes(), testing::Each(std::string("application/octet-stream")));
  // No connection reuse: every post came from its own client port.
  EXPECT_EQ(server.DistinctRemotePorts(), std::size(bodies));
}

TEST(Http, GetAndErrorStatusDeliverTheBody) {
  EchoServer server;
  THttpClient client;
  auto r = client.Get(Url(server.Port(), "/hello"));
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.Body, "hello");

  r = client.Post(Url(server.Port(), "/missing"), "x");
  EXPECT_EQ(r.StatusCode, 404);
  EXPECT_EQ(r.StatusText, "Not Found");
  EXPECT_EQ(r.Body, "no such thing");
}

TEST(Http, StatusLineWithAndWithoutReasonPhrase) {
  struct Case {
    std::string statusLine;
    int code;
    std::string text;
  } cases[] = {
      {"HTTP/1.1 200 OK", 200, "OK"},
      {"HTTP/1.1 500 Database Gone Away", 500, "Database Gone Away"},
      {"HTTP/1.1 503 ", 503, ""},
      {"HTTP/1.1 404", 404, ""},
      {"HTTP/1.0 302 Found", 302, "Found"},  // no redirect is followed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statusLine);
    ScriptedServer server([&](int fd) {
      Send(fd, c.statusLine + "\r\nLocation: /elsewhere\r\nContent-Length: 4\r\n\r\nbody");
    });
    THttpClient client;
    auto r = client.Post(Url(server.Port()), "q");
    EXPECT_EQ(r.StatusCode, c.code);
    EXPECT_EQ(r.StatusText, c.text);
    EXPECT_EQ(r.Body, "body");
    EXPECT_EQ(client.ResponseCode(), c.code);
    EXPECT_EQ(client.ResponseText(), c.text);
  }
}

TEST(Http, StatusAfterInterimContinueIsTheFinalOne) {
  ScriptedServer server([](int fd) {
    Send(fd, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Made\r\nContent-Length: 0\r\n\r\n");
  });
  THttpClient client;
  auto r = client.Post(Url(server.Port()), "q");
  EXPECT_EQ(r.StatusCode, 201);
  EXPECT_EQ(r.StatusText, "Made");
}

TEST(Http, TransportFailuresCarryTheSocketErrorNumber) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    int code;
    int statusAfter;  // ResponseCode() after the failure
  } cases[] = {
      {"reset before any answer", [](int fd) { Reset(fd); }, 10054, 0},
      {"closed without an answer", [](int) {}, 10054, 0},
      {"reset after the headers",
       [](int fd) {
         Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
         Reset(fd);
       },
       10054, 200},
      {"body shorter than announced",
       [](int fd) { Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten.."); }, 10054,
       200},
      {"chunked body cut off",
       [](int fd) { Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"); },
       10054, 200},
      {"no answer within the time-out", [](int) { std::this_thread::sleep_for(1500ms); }, 10060, 0},
  };
  // The same with work of the caller's that never ends: the exchange is still looked after.
  for (const bool work : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (work ? ", work while waiting" : ""));
      ScriptedServer server(c.script);
      THttpClient client;
      client.Timeout = 400ms;
      if (work) client.WhileWaiting = [] { return true; };
      try {
        client.Post(Url(server.Port()), "request");
        ADD_FAILURE() << "no exception";
      } catch (const ETransportError& e) {
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_THAT(e.what(), testing::HasSubstr(std::to_string(c.code)));
        EXPECT_EQ(client.ResponseCode(), c.statusAfter);
      }
    }
}

// Work done while an exchange waits changes nothing the server or the caller sees: the same
// bytes both ways, a fresh connection each time. Work that ends leaves the call waiting as
// without it, and is not asked for again within that exchange.
TEST(Http, WorkDoneWhileWaitingLeavesTheExchangesAsTheyAre) {
  EchoServer server;
  THttpClient client;
  int calls = 0;
  client.WhileWaiting = [&] {
    ++calls;
    return true;
  };
  const std::string bodies[] = {"", "abc", AllBytes(), RandomBytes(3 * 1024 * 1024 + 17)};
  for (const auto& body : bodies) {
    auto r = client.Post(Url(server.Port(), "/echo"), body);
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_TRUE(r.Body == body) << "body of " << body.size() << " bytes changed";
  }
  EXPECT_GE(calls, int(std::size(bodies)));
  EXPECT_EQ(server.DistinctRemotePorts(), std::size(bodies));
  EXPECT_THAT(server.ContentTypes(), testing::Each(std::string("application/octet-stream")));

  ScriptedServer slow([](int fd) {
    std::this_thread::sleep_for(150ms);
    Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate");
  });
  int pieces = 0;
  client.WhileWaiting = [&] { return ++pieces < 20; };
  const auto r = client.Post(Url(slow.Port()), "q");
  EXPECT_EQ(r.Body, "late");
  EXPECT_EQ(pieces, 20);
}

TEST(Http, SleepingServerTimesOut) {
  EchoServer server;
  THttpClient client;
  client.Timeout = 300ms;
  try {
    client.Post(Url(server.Port(), "/sleep"), "x");
    FAIL() << "no exception";
  } catch (const corvinel::Exception& e) {  // the general class is what callers catch
    EXPECT_THAT(e.what(), testing::HasSubstr("10060"));
    EXPECT_EQ(dynamic_cast<const ETransportError&>(e).Code(), 10060);
  }
}

TEST(Http, RefusedConnection) {
  // A socket bound but not listening holds the port, so nothing else can take it meanwhile.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  THttpClient client;
  try {
    client.Post(Url(ntohs(a.sin_port)), "x");
    ADD_FAILURE() << "no exception";
  } catch (const ETransportError& e) {
    EXPECT_EQ(e.Code(), 10061);
    EXPECT_THAT(e.what(), testing::HasSubstr("10061"));
    EXPECT_EQ(client.ResponseCode(), 0);
  }
  close(fd);
}

TEST(Http, FailuresWithoutSocketNumber) {
  ScriptedServer garbage([](int fd) { Send(fd, "this is not HTTP at all\r\n\r\n"); });
  const std::string urls[] = {"ftp://127.0.0.1/x", "http://", "not a url", Url(garbage.Port())};
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    THttpClient client;
    client.Timeout = 2s;
    try {
      client.Post(url, "x");
      ADD_FAILURE() << "no exception";
    } catch (const ETransportError& e) {
      EXPECT_EQ(e.Code(), 0);
      EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("1005")));
      EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("1006")));
    }
  }
}

TEST(Http, ProgressReportsAndMayAbort) {
  EchoServer server;
  THttpClient client;
  const std::string body = RandomBytes(256 * 1024);
  std::int64_t last = -1;
  client.OnProgress = [&](std::int64_t received, std::int64_t) { last = received; };
  EXPECT_EQ(client.Post(Url(server.Port(), "/echo"), body).Body.size(), body.size());
  EXPECT_EQ(last, static_cast<std::int64_t>(body.size()));

  // An exception of the callback reaches the caller as it is.
  client.OnProgress = [](std::int64_t received, std::int64_t) {
    if (received > 0) throw std::logic_error("stop here");
  };
  EXPECT_THROW(client.Post(Url(server.Port(), "/echo"), body), std::logic_error);
}

// A sink takes the answer piece by piece instead of the response; the limit still counts it,
// and its exception stops the transfer and reaches the caller.
TEST(Http, ABodySinkTakesTheAnswerAsItArrives) {
  EchoServer server;
  THttpClient client;
  const std::string body = RandomBytes(256 * 1024);
  std::string taken;
  int pieces = 0;
  client.BodySink = [&](std::string_view piece) {
    taken.append(piece);
    ++pieces;
  };
  EXPECT_EQ(client.Post(Url(server.Port(), "/echo"), body).Body, "");
  EXPECT_EQ(taken, body);
  EXPECT_GT(pieces, 1);

  taken.clear();
  client.MaxAnswerSize = 100 * 1024;
  EXPECT_THROW(client.Post(Url(server.Port(), "/echo"), body), corvinel::net::EAnswerTooLarge);
  EXPECT_LE(taken.size(), size_t{100 * 1024});

  client.MaxAnswerSize = 0;
  client.BodySink = [](std::string_view) { throw std::logic_error("disk full"); };
  EXPECT_THROW(client.Post(Url(server.Port(), "/echo"), body), std::logic_error);
}

TEST(Http, UntrustedCertificateIsRefused) {
  // A self-signed certificate made on the spot; the client must not accept it.
  const corvinel::testing::TTempFolder folder("corvinel-net-tls");
  const std::string dir = folder.Path().string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 " +
                           std::string("-days 1 -keyout '") + dir + "/key.pem' -out '" + dir +
                           "/cert.pem' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate here";
  httplib::SSLServer server((dir + "/cert.pem").c_str(), (dir + "/key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  server.Post("/x", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(5ms);

  THttpClient client;
  client.Timeout = 5s;
  try {
    auto r = client.Post("https://127.0.0.1:" + std::to_string(port) + "/x", "q");
    ADD_FAILURE() << "answer accepted: " << r.Body;
  } catch (const ETransportError& e) {
    EXPECT_EQ(e.Code(), 0) << e.what();  // not a failure worth retrying
  }
  server.stop();
  thread.join();
}

TEST(Http, ExtraHeadersGoOutAndTheAnswerContentTypeComesBack) {
  httplib::Server server;
  std::mutex mutex;
  std::vector<std::string> seen;
  server.Post("/h", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen = {req.get_header_value("Content-Type"), req.get_header_value("SOAPAction"),
            std::to_string(req.get_header_value_count("Content-Type"))};
    res.set_content("<ok/>", "text/xml; charset=ISO-8859-1");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });

  THttpClient client;
  auto r = client.Post(Url(port, "/h"), "<x/>",
                       {{"Content-Type", "text/xml; charset=\"utf-8\""}, {"SOAPAction", "\"\""}});
  EXPECT_EQ(r.ContentType, "text/xml; charset=ISO-8859-1");
  {
    std::lock_guard lock(mutex);
    EXPECT_THAT(seen, testing::ElementsAre("text/xml; charset=\"utf-8\"", "\"\"", "1"));
  }
  // A header that would split into two lines is refused before anything is sent.
  seen.clear();
  for (const auto& bad : std::vector<corvinel::net::THttpHeaders>{
           {{"SOAPAction", "\"a\"\r\nX-Injected: 1"}}, {{"Bad Name", "v"}}, {{"", "v"}}})
    EXPECT_THROW(client.Post(Url(port, "/h"), "<x/>", bad), corvinel::Exception);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(seen.empty());
  }
  server.stop();
  thread.join();
}

// An answer past the limit stops the transfer, whether its length is announced or not; one of
// exactly the limit still arrives whole.
TEST(Http, AnswerSizeLimit) {
  EchoServer echo;
  const std::string body = RandomBytes(64 * 1024);
  struct Case {
    std::int64_t limit;
    bool passes;
  };
  for (const Case c : {Case{64 * 1024, true}, Case{64 * 1024 - 1, false}, Case{1, false}}) {
    SCOPED_TRACE(c.limit);
    THttpClient client;
    client.MaxAnswerSize = c.limit;
    if (c.passes) {
      EXPECT_EQ(client.Post(Url(echo.Port(), "/echo"), body).Body, body);
      continue;
    }
    try {
      client.Post(Url(echo.Port(), "/echo"), body);
      ADD_FAILURE() << "no exception";
    } catch (const corvinel::net::EAnswerTooLarge& e) {
      EXPECT_EQ(e.Limit(), c.limit);
      EXPECT_EQ(std::string(e.what()),
                "The answer is larger than " + std::to_string(c.limit) + " bytes.");
    }
  }

  // No length announced: an endless stream of zeros is cut at the limit.
  std::atomic<std::int64_t> sent{0};
  ScriptedServer endless([&sent](int fd) {
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    const std::string zeros(64 * 1024, '\0');
    // Stops when the client hangs up (or after 1 GB, should it never).
    for (int i = 0; i < 16 * 1024; ++i) {
      if (send(fd, zeros.data(), zeros.size(), MSG_NOSIGNAL) < 0) return;
      sent += static_cast<std::int64_t>(zeros.size());
    }
  });
  THttpClient client;
  client.MaxAnswerSize = 1 << 20;
  EXPECT_THROW(client.Post(Url(endless.Port()), "x"), corvinel::net::EAnswerTooLarge);
  EXPECT_EQ(client.ResponseCode(), 200);
  EXPECT_LT(sent.load(), std::int64_t{64} << 20);
}

namespace {

// Waits until the client hangs up (or a while passes), sending nothing.
void StaySilent(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  for (int i = 0; i < 100; ++i)
    if (poll(&p, 1, 100) > 0 && recv(fd, &byte, 1, 0) <= 0) return;
}

std::string Chunked(const std::string& body) {
  std::string wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < body.size(); at += 16384) {
    const std::string piece = body.substr(at, 16384);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    wire += size + piece + "\r\n";
  }
  return wire + "0\r\n\r\n";
}

}  // namespace

// With the default waits (stall time lowered to a second): a server that accepts and says
// nothing, or stops in the middle of its answer, costs about the stall time and fails as a
// time-out; one that keeps sending, however slowly and for longer than the stall time, is
// never cut off. The same with work of the caller's done while waiting.
TEST(Http, ASilentServerCostsTheStallTimeAndASteadyOneIsNeverCutOff) {
  corvinel::testing::TShortNetWaits waits;
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    const char* body;  // nullptr: a time-out
  } cases[] = {
      {"silent after the request", StaySilent, nullptr},
      {"silent after the headers",
       [](int fd) {
         Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
         StaySilent(fd);
       },
       nullptr},
      {"a byte every 300 ms for three seconds",
       [](int fd) {
         Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
         for (char c : std::string("0123456789")) {
           std::this_thread::sleep_for(300ms);
           Send(fd, std::string(1, c));
         }
       },
       "0123456789"},
  };
  for (const bool work : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (work ? ", work while waiting" : ""));
      ScriptedServer server(c.script);
      THttpClient client;
      if (work) client.WhileWaiting = [] { return true; };
      const auto start = std::chrono::steady_clock::now();
      try {
        const auto r = client.Post(Url(server.Port()), "request");
        ASSERT_NE(c.body, nullptr) << "answered: " << r.Body;
        EXPECT_EQ(r.Body, c.body);
      } catch (const ETransportError& e) {
        EXPECT_EQ(c.body, nullptr) << e.what();
        EXPECT_EQ(e.Code(), corvinel::net::kSocketTimeout) << e.what();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
      }
    }
}

// An answer without a stated length grows in a block that never passes the limit: one of
// exactly the limit arrives whole in it, one byte more is refused.
TEST(Http, AnAnswerWithoutLengthIsHeldInNoMoreThanTheLimit) {
  for (const std::int64_t limit :
       {std::int64_t{1} << 20, (std::int64_t{3} << 20) + 7, std::int64_t{5000}}) {
    SCOPED_TRACE(limit);
    const std::string body = RandomBytes(static_cast<size_t>(limit));
    ScriptedServer exact([&body](int fd) { Send(fd, Chunked(body)); });
    THttpClient client;
    client.MaxAnswerSize = limit;
    const auto r = client.Post(Url(exact.Port()), "x");
    EXPECT_TRUE(r.Body == body);
    EXPECT_LE(r.Body.capacity(), static_cast<size_t>(limit));

    // The client hangs up once past the limit: the rest need not go out.
    ScriptedServer over([&body](int fd) {
      const std::string wire = Chunked(body + "!");
      [[maybe_unused]] const ssize_t sent = send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
    });
    EXPECT_THROW(client.Post(Url(over.Port()), "x"), corvinel::net::EAnswerTooLarge);
  }
}
