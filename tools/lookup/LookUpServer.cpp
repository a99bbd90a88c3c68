#include "tools/lookup/LookUpServer.h"

#include <malloc.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <optional>
#include <thread>

#include "platform/rtl/Exception.h"
#include "services/lookup/LookUpModule.h"

namespace corvinel::tools {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Requests bigger than this are refused before they reach the module.
constexpr std::uint64_t kMaxRequestBody = std::uint64_t{16} << 20;
constexpr std::uint32_t kMaxRequestHead = std::uint32_t{64} << 10;
constexpr int kWorkers = 16;
constexpr unsigned kKeepAliveMax = 100;
// A refused caller's remaining bytes are read and dropped this long so that it gets its answer
// rather than a reset.
constexpr auto kLingerTime = std::chrono::seconds(kRequestSeconds);
// After an answer this big the heap's free pages go back to the system.
constexpr std::size_t kTrimAfter = std::size_t{1} << 20;

std::string AddressText(const tcp::endpoint& e) {
  const asio::ip::address a = e.address();
  const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
  return host + ":" + std::to_string(e.port());
}

bool IsLoopback(const asio::ip::address& a) {
  if (a.is_v4()) return a.to_v4().is_loopback();
  const asio::ip::address_v6 v6 = a.to_v6();
  if (v6.is_loopback()) return true;
  return v6.is_v4_mapped() && asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
}

// The bytes held by requests and answers together, against kHeldBound.
class TBudget {
 public:
  bool Take(std::size_t n) {
    std::size_t now = held_.load();
    do {
      if (now + n > kHeldBound) return false;
    } while (!held_.compare_exchange_weak(now, now + n));
    return true;
  }
  // An answer already made is sent whatever it costs; it keeps new requests out meanwhile.
  void Force(std::size_t n) { held_ += n; }
  void Give(std::size_t n) { held_ -= n; }

 private:
  std::atomic<std::size_t> held_{0};
};

// What one connection holds of the budget.
class THold {
 public:
  explicit THold(TBudget& budget) : budget_(budget) {}
  ~THold() { Clear(); }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;
  // Grows the hold to `total` bytes; false when the budget has not that much.
  bool GrowTo(std::size_t total) {
    if (total <= held_) return true;
    if (!budget_.Take(total - held_)) return false;
    held_ = total;
    return true;
  }
  void ForceTo(std::size_t total) {
    Clear();
    budget_.Force(total);
    held_ = total;
  }
  void Clear() {
    budget_.Give(held_);
    held_ = 0;
  }

 private:
  TBudget& budget_;
  std::size_t held_ = 0;
};

}  // namespace

bool ValidHostHeader(const std::string& host) {
  if (host.empty() || host.size() > 262) return false;
  size_t end = host.size();
  std::string_view name(host);
  if (name.front() == '[') {
    const size_t close = name.find(']');
    if (close == std::string_view::npos || close < 3) return false;
    for (char c : name.substr(1, close - 1))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    end = close + 1;
  } else {
    end = name.find(':');
    if (end == std::string_view::npos) end = name.size();
    if (end == 0 || end > 253) return false;
    for (char c : name.substr(0, end))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  if (end == host.size()) return true;
  const std::string_view port = name.substr(end);
  if (port.size() < 2 || port.size() > 6 || port.front() != ':') return false;
  int value = 0;
  for (char c : port.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

std::chrono::seconds WriteTime(std::size_t bytes) {
  return std::chrono::seconds(10 + bytes / (std::size_t{256} << 10));
}

namespace {

// What the connections share: the module, the I/O loop, the workers and the bound.
struct TShared {
  explicit TShared(lookup::TwdmVelmorLookUp& m) : module(m) {}
  lookup::TwdmVelmorLookUp& module;
  TBudget budget;  // before the loop: connections left in it give back their bytes
  asio::io_context io;
  std::optional<asio::thread_pool> workers;
  tcp::endpoint bound;
};

// One caller's connection: reads a request, has it answered, and again while kept alive. Runs on
// the one I/O thread but for the module's work on a worker.
class TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  TConnection(TShared& d, tcp::socket socket)
      : d_(d), stream_(std::move(socket)), timer_(d.io), hold_(d.budget) {}

  void Start() { ReadRequest(); }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kMaxRequestHead);
    parser_->body_limit(kMaxRequestBody);
    headChecked_ = false;
    hold_.Clear();
    if (!hold_.GrowTo(buffer_.size())) return Refuse(http::status::service_unavailable);
    // The whole request within its time: a timer of our own, as the stream's deadline would
    // close the socket before the 408 could go.
    timedOut_ = false;
    const unsigned generation = ++generation_;
    timer_.expires_after(std::chrono::seconds(kRequestSeconds));
    timer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
      if (ec || generation != self->generation_) return;
      self->timedOut_ = true;
      if (self->reading_) self->stream_.socket().cancel(ec);
    });
    stream_.expires_never();
    ReadSome();
  }

  void ReadSome() {
    if (timedOut_) return OnRead({});
    reading_ = true;
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->reading_ = false;
                            self->OnRead(ec);
                          });
  }

  void OnRead(beast::error_code ec) {
    if (timedOut_) {
      if (buffer_.size() > 0 || parser_->got_some()) return Refuse(http::status::request_timeout);
      return Close();
    }
    if (ec == http::error::header_limit || ec == beast::error_code(http::error::buffer_overflow))
      return Refuse(http::status::request_header_fields_too_large);
    if (ec == http::error::body_limit) return Refuse(http::status::payload_too_large);
    // The caller left (between requests or within one), or the connection failed.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        (ec && ec.category() != http::make_error_code(http::error::bad_method).category()))
      return Close();
    if (ec) return Refuse(http::status::bad_request);
    if (parser_->is_header_done() && !headChecked_) {
      headChecked_ = true;
      const auto& head = parser_->get();
      const auto expect = head.find(http::field::expect);
      if (expect != head.end() && !beast::iequals(expect->value(), "100-continue"))
        return Refuse(http::status::expectation_failed);
      if (head.find(http::field::transfer_encoding) != head.end() && !parser_->chunked())
        return Refuse(http::status::not_implemented);
      // A body's whole length is held before it is read.
      if (const auto length = parser_->content_length())
        if (!hold_.GrowTo(buffer_.size() + static_cast<std::size_t>(*length)))
          return Refuse(http::status::service_unavailable);
      if (expect != head.end() && !parser_->is_done()) return Continue();
    }
    // What the body takes as it grows (a chunked one), not only what it holds.
    if (!hold_.GrowTo(buffer_.size() + parser_->get().body().capacity()))
      return Refuse(http::status::service_unavailable);
    if (!parser_->is_done()) return ReadSome();
    timer_.cancel();
    ++generation_;
    Dispatch(Clock::now());
  }

  void Continue() {
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    stream_.expires_after(WriteTime(0));
    asio::async_write(stream_, asio::buffer(kContinue),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Close();
                        self->stream_.expires_never();
                        self->ReadSome();
                      });
  }

  void Dispatch(Clock::time_point arrived) {
    http::request<http::string_body> request = parser_->release();
    parser_.reset();
    keepAlive_ = request.keep_alive() && ++served_ < kKeepAliveMax;
    version_ = request.version();
    head_ = request.method() == http::verb::head;
    if (request.method() != http::verb::get && request.method() != http::verb::post && !head_)
      return Refuse(http::status::method_not_allowed);
    lookup::TWebRequest r;
    r.Received = arrived;
    r.Method = std::string(request.method_string());
    r.PathInfo = std::string(request.target());
    r.PathInfo = r.PathInfo.substr(0, r.PathInfo.find('?'));
    r.SoapAction = std::string(request["SOAPAction"]);
    r.ContentType = std::string(request[http::field::content_type]);
    // The published address is the one the caller reached; a Host that is no address is not
    // trusted into the WSDL.
    const std::string host(request[http::field::host]);
    beast::error_code ec;
    const tcp::endpoint local = stream_.socket().local_endpoint(ec);
    r.BaseURL = "http://" + (ValidHostHeader(host) ? host : AddressText(ec ? d_.bound : local));
    r.Body = std::move(request.body());
    request = {};
    if (!lookup::IsSoapPath(r.PathInfo)) return Answer(d_.module.HandleRequest(r));
    // Waits its turn for a worker, within the bound: the hold stays until the answer is made.
    asio::post(*d_.workers, [self = shared_from_this(), r = std::move(r)]() mutable {
      lookup::TWebResponse answer = self->d_.module.HandleRequest(r);
      r = {};
      if (answer.Body.size() >= kTrimAfter) malloc_trim(0);
      asio::post(self->d_.io,
                 [self, answer = std::move(answer)]() mutable { self->Answer(std::move(answer)); });
    });
  }

  void Answer(lookup::TWebResponse answer) {
    hold_.ForceTo(answer.Body.size());
    answer_.emplace(static_cast<http::status>(answer.Status), version_);
    answer_->set(http::field::content_type, answer.ContentType);
    answer_->body() = std::move(answer.Body);
    answer_->keep_alive(keepAlive_);
    answer_->prepare_payload();
    if (head_) answer_->body().clear();  // the length of the answer a GET would get, no body
    const std::size_t size = answer_->body().size();
    // The deadline runs from the answer's first byte, however long the lookup took.
    stream_.expires_after(WriteTime(size));
    http::async_write(stream_, *answer_,
                      [self = shared_from_this(), size](beast::error_code ec, std::size_t) {
                        self->answer_.reset();
                        self->hold_.Clear();
                        if (size >= kTrimAfter) malloc_trim(0);
                        if (ec) return self->Close();
                        if (!self->keepAlive_) return self->Linger();
                        self->ReadRequest();
                      });
  }

  // A short answer that ends the connection.
  void Refuse(http::status status) {
    timer_.cancel();
    ++generation_;
    parser_.reset();
    hold_.Clear();
    answer_.emplace(status, 11);
    if (status == http::status::service_unavailable) answer_->set(http::field::retry_after, "5");
    answer_->keep_alive(false);
    answer_->prepare_payload();
    stream_.expires_after(WriteTime(0));
    http::async_write(stream_, *answer_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->answer_.reset();
                        if (ec) return self->Close();
                        self->Linger();
                      });
  }

  // Ends the connection once the caller has had the last answer: what it still sends is read
  // and dropped for a while, so that closing does not reset the answer away.
  void Linger() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    buffer_.clear();
    buffer_.shrink_to_fit();
    stream_.expires_after(kLingerTime);
    Drain();
  }
  void Drain() {
    stream_.async_read_some(asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              self->Drain();
                            });
  }

  void Close() {
    timer_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  TShared& d_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  asio::steady_timer timer_;
  THold hold_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> answer_;
  char drain_[4096];
  unsigned generation_ = 0;
  unsigned served_ = 0;
  unsigned version_ = 11;
  bool reading_ = false;
  bool timedOut_ = false;
  bool headChecked_ = false;
  bool keepAlive_ = false;
  bool head_ = false;
};

}  // namespace

struct TLookUpServer::TData : TShared {
  using TShared::TShared;
  std::optional<tcp::acceptor> acceptor;
  std::thread loop;

  void Accept();
};

void TLookUpServer::TData::Accept() {
  acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or the like: again after a pause, as connections end meanwhile.
      auto pause = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
      pause->async_wait([this, pause](beast::error_code) { Accept(); });
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<TConnection>(*this, std::move(socket))->Start();
    Accept();
  });
}

TLookUpServer::TLookUpServer(lookup::TwdmVelmorLookUp& module)
    : d_(std::make_unique<TData>(module)) {}

TLookUpServer::~TLookUpServer() { Stop(); }

void TLookUpServer::Start(const std::string& hostName, int port) {
  TData& d = *d_;
  const std::string where = hostName + ":" + std::to_string(port);
  beast::error_code ec;
  tcp::resolver resolver(d.io);
  const auto found = resolver.resolve(hostName, std::to_string(port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw Exception("Cannot listen on " + where + ": unknown address");
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor& acceptor = d.acceptor.emplace(d.io);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) d.bound = acceptor.local_endpoint(ec);
  if (ec) {
    d.acceptor.reset();
    throw Exception("Cannot listen on " + where + ": " + ec.message());
  }
  d.workers.emplace(kWorkers);
  d.Accept();
  d.loop = std::thread([&d] { d.io.run(); });
}

void TLookUpServer::Stop() {
  if (!d_ || !d_->loop.joinable()) return;
  d_->io.stop();
  d_->loop.join();
  // A lookup under way ends within its limits; those that wait for a worker are dropped.
  d_->workers->stop();
  d_->workers->join();
  d_->workers.reset();
  d_->acceptor.reset();
}

int TLookUpServer::Port() const { return d_->bound.port(); }

std::string TLookUpServer::Address() const { return AddressText(d_->bound); }

bool TLookUpServer::Loopback() const { return IsLoopback(d_->bound.address()); }

}  // namespace corvinel::tools
