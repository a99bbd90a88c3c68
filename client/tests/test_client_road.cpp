// The request road: compression, splitting, attempts and the failure messages.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include "client/Compression.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel::testing {
namespace {

// Drives the client's SendRequest against a local service and pins what arrives there and what
// comes back. Most tests take a client from Start, set its public switches, script the service
// with Answer or Fail, send, and then read the recorded posts through Requests. Tests that run
// several setups in one body call TearDown and SetUp themselves and must fetch the client from
// Start again. The refused and cut connections need raw sockets and a client built by hand. Bodies
// come from a seeded generator, so a failing size or seed can be repeated.
std::string Bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Returns a marker text when nothing is thrown, so an unexpected success shows up as a plain
// mismatch in EXPECT_EQ. Exceptions of other types pass through to the test framework.
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

class RequestRoad : public ClientTest {};

TEST_F(RequestRoad, EmptyBodyWithCompressionOnTravelsEmpty) {
  auto& client = Start();
  // With the smallest positive limit, packing the empty body would show: zlib turns it into 8
  // bytes, which would go out as seven pieces and a last one. One post proves that it is neither
  // packed nor split.
  client.IISMaxLength = 1;
  std::string answer = "old";
  client.SendRequest(acGetOrders, "", answer, true);
  auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Body, "");
  EXPECT_EQ(sent[0].Parts, 0);
  EXPECT_EQ(answer, "");  // an empty answer is not decompressed
}

TEST_F(RequestRoad, CompressionOffLeavesTheParameterEmpty) {
  auto& client = Start();
  client.Compression = 0;
  std::string answer;
  client.SendRequest(acGetOrders, "plain body", answer, true);
  auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].Query.find("&Compression=&ImageID=0&PageNo=0"), std::string::npos);
  EXPECT_FALSE(sent[0].Compressed);
  EXPECT_EQ(sent[0].Body, "plain body");
}

TEST_F(RequestRoad, AnswersAreDecompressedWhenCompressionIsOn) {
  auto& client = Start();
  // The length is given because the text holds a zero byte: 4 + 1 + 4 + 1 + 1 = 11. Built from the
  // bare literal, the string would end after 9 characters.
  Answer("GETORDERS", std::string("1001|1002\0|", 11));
  std::string answer;
  client.SendRequest(acGetOrders, "Acme", answer, true);
  EXPECT_EQ(answer, std::string("1001|1002\0|", 11));
  // The switch is read for each request, so the same client must handle a packed and then a plain
  // answer.
  client.Compression = 0;
  client.SendRequest(acGetOrders, "Acme", answer, true);
  EXPECT_EQ(answer, std::string("1001|1002\0|", 11));
}

// Splitting on plain bodies, where the sizes are exact: {body size, IISMaxLength, partials}.
TEST_F(RequestRoad, SplitsAtTheEdges) {
  // Pieces go ahead only while more than max bytes remain: 21 bytes at max 10 make 10 + 10 ahead
  // and 1 with the action, while 20 make 10 ahead and 10 with it. A max of zero or below turns
  // splitting off.
  struct Case {
    size_t size;
    int32_t max;
    size_t partials;
  } cases[] = {{0, 10, 0},   {10, 10, 0},   {11, 10, 1}, {20, 10, 1}, {21, 10, 2},
               {5000, 0, 0}, {5000, -1, 0}, {1, 1, 0},   {3, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, max " + std::to_string(c.max));
    auto& client = Start();
    client.Compression = 0;
    client.IISMaxLength = c.max;
    const std::string body = Bytes(c.size, static_cast<unsigned>(c.size));
    std::string answer;
    // A home action: its pieces still go to the link address.
    client.SendRequest(acReportError, body, answer, false);
    auto sent = Requests();
    // Asserted, not just expected, because the loop below indexes that many entries.
    ASSERT_EQ(sent.size(), c.partials + 1);
    std::string joined;
    for (size_t i = 0; i < c.partials; ++i) {
      EXPECT_EQ(sent[i].Action, "PARTIALXML");
      EXPECT_EQ(sent[i].Base, "/link");
      EXPECT_EQ(sent[i].Body.size(), static_cast<size_t>(c.max));
      joined += sent[i].Body;
    }
    const auto& real = sent.back();
    EXPECT_EQ(real.Action, "REPORTERROR");
    EXPECT_EQ(real.Base, "/home");
    EXPECT_EQ(real.Parts, static_cast<int>(c.partials));
    EXPECT_EQ(real.Body, body);  // the service joined the pieces in front
    // Without pieces the bounds do not apply: the empty body would break the lower one, and 5000
    // bytes against max 0 the upper one.
    if (c.partials > 0) {
      // The last piece, sent with the action itself, is never empty and never above the limit.
      EXPECT_GE(body.size() - joined.size(), 1u);
      EXPECT_LE(body.size() - joined.size(), static_cast<size_t>(c.max));
    }
    // Gives the next case an empty request log. Ending on SetUp leaves the fixture a setup to take
    // down after the test.
    TearDown();
    SetUp();
  }
}

TEST_F(RequestRoad, SplitsTheCompressedBytesNeverCompressingAPieceAgain) {
  // A body whose compressed form has an odd size n: pieces of (n-1)/2 make 2 x max + 1.
  std::string body;
  std::string packed;
  // Random bytes hardly shrink, so the stream stays near 3000 bytes. If it has 3011, max becomes
  // 1505 and the cut is 1505 + 1505 + 1, leaving a single byte for the action's own post.
  for (unsigned seed = 1;; ++seed) {
    body = Bytes(3000, seed);
    packed = CompressString(body);
    if (packed.size() % 2 == 1) break;
  }
  const auto max = static_cast<int32_t>((packed.size() - 1) / 2);
  auto& client = Start();
  client.IISMaxLength = max;
  std::string answer;
  client.SendRequest(acSaveOrder, body, answer, true);
  auto sent = Requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].Action, "PARTIALXML");
  EXPECT_EQ(sent[1].Action, "PARTIALXML");
  // The pieces must be plain slices of the one packed stream. Packing a piece again would give it
  // its own header and checksum and change these bytes.
  EXPECT_EQ(sent[0].Body, packed.substr(0, max));
  EXPECT_EQ(sent[1].Body, packed.substr(max, max));
  EXPECT_EQ(sent[2].Action, "SAVEORDER");
  EXPECT_EQ(sent[2].Parts, 2);
  EXPECT_EQ(sent[2].Body, body);  // joined, then decompressed: the original bytes

  // Exactly max compressed bytes: one post.
  TearDown();
  SetUp();
  // A second name is needed because a reference cannot be bound anew, and the first one belongs to
  // the setup just taken down.
  auto& again = Start();
  again.IISMaxLength = static_cast<int32_t>(packed.size());
  again.SendRequest(acSaveOrder, body, answer, true);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Body, body);
}

TEST_F(RequestRoad, PieceAnswersAreDecompressedAndAFailedPieceStopsTheAction) {
  auto& client = Start();
  client.IISMaxLength = 4;
  client.Compression = 0;
  std::string answer;
  // Plain: a piece's answer is dropped whatever it holds.
  Fail("PARTIALXML", "corrupt");
  client.SendRequest(acSaveOrder, "0123456789", answer, true);
  EXPECT_EQ(RequestsOf("SAVEORDER").size(), 1u);

  // Empties the log so that the counts below belong to the compressed half alone. The failure
  // scripted for PARTIALXML must still be in force.
  Service().ClearRequests();
  client.Compression = 1;
  client.IISMaxLength = 4;
  // Compressed: the piece's answer is not a zlib stream, so the road fails before the action.
  EXPECT_EQ(MessageOf([&] { client.SendRequest(acSaveOrder, "0123456789", answer, true); }),
            "Error");
  // The ten digits pack to 18 bytes, so at max 4 four pieces would precede the action. A single
  // post shows that the first bad answer ends the sending and is not tried again.
  EXPECT_EQ(RequestsOf("PARTIALXML").size(), 1u);
  EXPECT_TRUE(RequestsOf("SAVEORDER").empty());
}

TEST_F(RequestRoad, CountyIsEncodedAsAnUriParameter) {
  // Space, control bytes, # % * < > [ ] and the bytes 0x81 and 0xFF turn into %XX, while & = + / ?
  // ~ and the bytes 0x7F and 0x80 stay as they are.
  struct Case {
    std::string county;
    std::string encoded;
  } cases[] = {
      {"Du Page", "Du%20Page"},
      {"A&B=C+D/E?F", "A&B=C+D/E?F"},
      {"#%*<>[]", "%23%25%2A%3C%3E%5B%5D"},
      {"\t\x01!", "%09%01!"},
      {"\x80\x81\xFF", "\x80%81%FF"},
      {"~\x7F", "~\x7F"},
  };
  TSearchManagerClient client;
  for (const Case& c : cases) {
    client.County = c.county;
    const std::string url = client.RequestURL(acSearch, true);
    // Skips the 8 characters of the key itself. The value is cut at the full next key, not at the
    // next ampersand, since a county may hold one.
    const auto from = url.find("&County=") + 8;
    EXPECT_EQ(url.substr(from, url.find("&Compression=") - from), c.encoded) << c.county;
  }
  // The order number and company go through the form encoding; the user id as it is.
  client.County.clear();
  client.Order->OrderInfo().OrderID() = "12.5/A B";
  client.Order->OrderInfo().Company() = "Smith & Co";
  client.UserID = "u+1";
  // The true passed to RequestURL selects the link address, so HomeURI can stay unset.
  client.LinkURI = "http://h:1/x";
  EXPECT_EQ(client.RequestURL(acSearch, true),
            "http://h:1/x/ZevazuVedararOrarir.dll?OrderID=12%2E5%2FA+B&Company=Smith+%26+Co"
            "&Action=SEARCH&UserID=u+1&County=&Compression=&ImageID=0&PageNo=0");
}

// {action, failure, message, posts}
TEST_F(RequestRoad, FailuresGiveTheFixedMessagesAfterTheRightNumberOfPosts) {
  // A lost or late answer is posted three times in total; an error status or an unreadable body
  // ends after one post. SEARCH has its own text for lost answers and LOADORDER its own for error
  // statuses. For GETORDERS, the reason given with the 503 is shown with the action name added.
  struct Case {
    uint8_t action;
    const char* failure;
    std::string message;
    size_t posts;
  } cases[] = {
      {acSearch, "reset", "Too many records.  Please narrow your search.", 3},
      {acGetOrders, "reset", "The server is not responding at this time.  Please try again later.",
       3},
      {acSearch, "timeout", "Too many records.  Please narrow your search.", 3},
      {acLoadOrder, "timeout",
       "The server is not responding at this time.  Please try again later.", 3},
      {acGetOrders, "slow:1500",
       "The server is not responding at this time.  Please try again later.", 3},
      {acLoadOrder, "status:500",
       "This County is not available at this time.  Please try again later.", 1},
      {acLoadOrder, "status:503:Busy",
       "This County is not available at this time.  Please try again later.", 1},
      {acGetOrders, "status:503:Service Busy", "Service Busy (GETORDERS)", 1},
      {acGetOrders, "status:404",
       "A request for data failed.\r\nRequest: GETORDERS\r\nError code: 404", 1},
      {acSearch, "corrupt", "Error", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ActionNames[c.action]) + " " + c.failure);
    auto& client = Start();
    // A short wait only where the service holds the answer back; the others answer at once.
    const std::string failure = c.failure;
    // rfind with position 0 looks at the start alone, so this is a prefix test that accepts any
    // number after the colon.
    if (failure == "timeout" || failure.rfind("slow:", 0) == 0)
      client.RequestTimeout = std::chrono::milliseconds(400);
    Fail(ActionNames[c.action], c.failure);
    std::string answer;
    EXPECT_EQ(MessageOf([&] { client.SendRequest(c.action, "body", answer, true); }), c.message);
    EXPECT_EQ(Requests().size(), c.posts);
    TearDown();
    SetUp();
  }
}

TEST_F(RequestRoad, AnEmptyFailureIsAnEmptySuccess) {
  auto& client = Start();
  // Neither this prepared answer nor the old "x" may show up in the result once the failure is
  // set.
  Answer("GETORDERS", "1001");
  Fail("GETORDERS", "empty");
  std::string answer = "x";
  client.SendRequest(acGetOrders, "", answer, true);
  EXPECT_EQ(answer, "");
}

TEST_F(RequestRoad, ARefusedConnectionIsNotRetried) {
  // A port nobody listens on: bind one, note it, close it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system pick a free one, which getsockname then reads back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);

  TSearchManagerClient client;
  client.HomeURI = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  std::string answer;
  // No HTTP status exists here, so the code is 0. The text is the one for a failed request, not
  // the "not responding" one that follows three lost attempts.
  EXPECT_EQ(MessageOf([&] { client.SendRequest(acPing, "", answer, false); }),
            "A request for data failed.\r\nRequest: PING\r\nError code: 0");
  EXPECT_EQ(MessageOf([&] { client.SendRequest(acLoadOrder, "", answer, false); }),
            "This County is not available at this time.  Please try again later.");
}

// A server that answers status 200 with fewer body bytes than it announces, then closes.
class CutAnswerServer {
 public:
  // Binds and listens before the thread starts, so a client can connect as soon as the constructor
  // returns. The thread comes last because it uses the socket.
  CutAnswerServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int conn = ::accept(fd_, nullptr, nullptr);
        // The flag is checked as well because a connection may still come in while the server
        // stops; it is closed unanswered.
        if (conn < 0 || stop_) {
          if (conn >= 0) ::close(conn);
          return;
        }
        // Counted before the answer goes out: the client cannot see an attempt end before it is
        // counted.
        ++accepted;
        // The request is taken off the socket and ignored. Closing with unread input can make TCP
        // send a reset, which is a different failure from a short answer.
        char buffer[65536];
        ::recv(conn, buffer, sizeof buffer, 0);
        // Announces 100 bytes but sends the 7 of "partial", so the client has to notice the
        // missing 93.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial";
        ::send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(conn, SHUT_RDWR);
        ::close(conn);
      }
    });
  }
  ~CutAnswerServer() {
    // Set before the shutdown that wakes accept, so the thread sees it and returns. The join must
    // come before the members go, as destroying a running std::thread ends the program.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Atomic because the server thread counts while the test thread reads.
  std::atomic<int> accepted{0};

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(RequestRoad, ACutAnswerAfterStatus200IsAFailedAttemptNotASuccess) {
  CutAnswerServer server;
  TSearchManagerClient client;
  client.LinkURI = server.Base();
  std::string answer;
  EXPECT_EQ(MessageOf([&] { client.SendRequest(acGetOrders, "", answer, true); }),
            "The server is not responding at this time.  Please try again later.");
  EXPECT_EQ(server.accepted.load(), 3);
  // The bytes that did arrive must not be passed on as an answer.
  EXPECT_NE(answer, "partial");
}

}  // namespace
}  // namespace corvinel::testing
