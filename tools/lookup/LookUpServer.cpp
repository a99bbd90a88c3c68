#include "tools/lookup/LookUpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rtl/Exception.h"
#include "services/lookup/LookUpModule.h"

namespace corvinel::tools {

namespace {

using Clock = std::chrono::steady_clock;

// Requests bigger than this are refused before they reach the module.
constexpr size_t kMaxRequestBody = size_t{16} << 20;
constexpr size_t kMaxRequestHead = size_t{64} << 10;
// Connections still sending their request; past this the one waiting longest is closed.
constexpr size_t kMaxWaiting = 512;
constexpr int kWorkers = 16;
constexpr size_t kKeepAliveMax = 100;
constexpr auto kWriteTime = std::chrono::seconds(10);  // for one answer to leave

bool IsLoopback(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
  }
  if (a.ss_family == AF_INET6) {
    const auto& in = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&in)) return true;
    return IN6_IS_ADDR_V4MAPPED(&in) && in.s6_addr[12] == 127;
  }
  return false;
}

// "host:port", IPv6 hosts in brackets.
std::string AddressText(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    port = ntohs(in.sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
  inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
  port = ntohs(in6.sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

bool SocketAddress(int fd, bool peer, sockaddr_storage& a) {
  socklen_t len = sizeof a;
  return (peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
               : getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len)) == 0;
}

void SplitAddress(const std::string& text, std::string& ip, int& port) {
  const size_t colon = text.rfind(':');
  ip = text.substr(0, colon);
  if (ip.size() >= 2 && ip.front() == '[') ip = ip.substr(1, ip.size() - 2);
  port = std::atoi(text.c_str() + colon + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// What the bytes of a connection hold so far.
struct TScan {
  enum { Partial, Whole, Bad } Kind = Partial;
  int Status = 0;        // for Bad: the answer's status
  size_t Length = 0;     // for Whole: the request's bytes
  bool Expects = false;  // the head asks for "100 Continue" and the body is not all here
  std::string Head;      // for Whole: the head as handed on, without its Expect line
};

TScan Refuse(int status) {
  TScan scan;
  scan.Kind = TScan::Bad;
  scan.Status = status;
  return scan;
}

// The end of a chunked body that starts at `from`, or 0 while incomplete; Bad when malformed
// or too big.
size_t ChunkedEnd(const std::string& in, size_t from, TScan& scan) {
  size_t at = from, body = 0;
  for (;;) {
    const size_t eol = in.find("\r\n", at);
    if (eol == std::string::npos) {
      if (in.size() - at > 1024) scan = Refuse(400);
      return 0;
    }
    std::string_view line(in.data() + at, eol - at);
    line = line.substr(0, line.find(';'));
    line = Trim(line);
    size_t size = 0;
    if (line.empty() || line.size() > 8) {
      scan = Refuse(400);
      return 0;
    }
    for (char c : line) {
      const int digit =
          std::isxdigit(static_cast<unsigned char>(c))
              ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10)
              : -1;
      if (digit < 0) {
        scan = Refuse(400);
        return 0;
      }
      size = size * 16 + static_cast<size_t>(digit);
    }
    body += size;
    if (body > kMaxRequestBody) {
      scan = Refuse(413);
      return 0;
    }
    at = eol + 2;
    if (size == 0) {
      // No trailers: the body ends with an empty line.
      if (in.size() < at + 2) return 0;
      if (in.compare(at, 2, "\r\n") != 0) {
        scan = Refuse(400);
        return 0;
      }
      return at + 2;
    }
    if (in.size() < at + size + 2) return 0;
    if (in.compare(at + size, 2, "\r\n") != 0) {
      scan = Refuse(400);
      return 0;
    }
    at += size + 2;
  }
}

TScan Scan(const std::string& in) {
  TScan scan;
  const size_t headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos) {
    if (in.size() > kMaxRequestHead) scan = Refuse(431);
    return scan;
  }
  const size_t bodyStart = headEnd + 4;
  if (bodyStart > kMaxRequestHead) return Refuse(431);
  bool chunked = false, hasLength = false, expect = false;
  size_t length = 0;
  std::string head;
  size_t at = in.find("\r\n") + 2;
  head.append(in, 0, at);
  while (at < bodyStart - 2) {
    const size_t eol = in.find("\r\n", at);
    const std::string_view line(in.data() + at, eol - at);
    const size_t colon = line.find(':');
    const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : Trim(line.substr(colon + 1));
    bool keep = true;
    if (EqualNoCase(name, "Content-Length")) {
      size_t n = 0;
      if (value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return Refuse(400);
      for (char c : value) n = n * 10 + static_cast<size_t>(c - '0');
      if (hasLength && n != length) return Refuse(400);
      hasLength = true;
      length = n;
    } else if (EqualNoCase(name, "Transfer-Encoding")) {
      if (!EqualNoCase(value, "chunked")) return Refuse(501);
      chunked = true;
    } else if (EqualNoCase(name, "Expect")) {
      // Answered here when the body is awaited; the host's parser must not answer it again.
      if (!EqualNoCase(value, "100-continue")) return Refuse(417);
      expect = true;
      keep = false;
    }
    if (keep) head.append(in, at, eol + 2 - at);
    at = eol + 2;
  }
  head += "\r\n";
  // A length and a chunked body at once could be framed two ways: refused.
  if (chunked && hasLength) return Refuse(400);
  size_t end = bodyStart;
  if (chunked) {
    end = ChunkedEnd(in, bodyStart, scan);
    if (scan.Kind == TScan::Bad) return scan;
  } else if (hasLength) {
    if (length > kMaxRequestBody) return Refuse(413);
    end = in.size() >= bodyStart + length ? bodyStart + length : 0;
  }
  if (end == 0) {
    scan.Expects = expect;
    return scan;
  }
  scan.Kind = TScan::Whole;
  scan.Length = end;
  scan.Head = std::move(head);
  return scan;
}

// Best effort on a socket that may not take it: the connection is closed after it anyway.
void SendShort(int fd, const std::string& text) {
  (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string ShortAnswer(int status) {
  const char* reason = status == 408   ? "Request Timeout"
                       : status == 413 ? "Payload Too Large"
                       : status == 417 ? "Expectation Failed"
                       : status == 431 ? "Request Header Fields Too Large"
                       : status == 501 ? "Not Implemented"
                                       : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// A whole request held in memory; the answer goes straight to the socket.
class TRequestStream : public httplib::Stream {
 public:
  TRequestStream(int fd, std::string request) : fd_(fd), in_(std::move(request)) {}
  bool is_readable() const override { return at_ < in_.size(); }
  bool is_writable() const override {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, static_cast<int>(Remaining())) > 0 && (p.revents & POLLOUT);
  }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    std::copy_n(in_.data() + at_, n, ptr);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!is_writable()) return -1;
      } else {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    if (SocketAddress(fd_, true, a)) SplitAddress(AddressText(a), ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    if (SocketAddress(fd_, false, a)) SplitAddress(AddressText(a), ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  long long Remaining() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return std::max<long long>(0, left.count());
  }
  int fd_;
  std::string in_;
  size_t at_ = 0;
  Clock::time_point deadline_ = Clock::now() + kWriteTime;
};

// The library's server with its request handling open to the front.
class THost : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

struct TConnection {
  int Fd = -1;
  std::string In;  // bytes read and not yet handed on
  Clock::time_point Deadline;
  size_t Served = 0;
  bool Continued = false;  // "100 Continue" sent for the request under way
};

// When the request a worker runs arrived whole.
thread_local Clock::time_point tRequestArrived;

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

struct TLookUpServer::TData {
  explicit TData(lookup::TwdmVelmorLookUp& m) : module(m) {}
  lookup::TwdmVelmorLookUp& module;
  THost host;
  std::unique_ptr<httplib::ThreadPool> workers;
  std::thread front;
  int listener = -1;
  int wake = -1;  // eventfd: connections back from the workers, or Stop
  sockaddr_storage bound{};
  std::atomic<bool> stopping{false};
  std::mutex returnedLock;
  std::vector<TConnection> returned;  // keep-alive connections back from the workers

  void Handle(const httplib::Request& req, httplib::Response& res) {
    lookup::TWebRequest r;
    r.Received = tRequestArrived;
    r.Method = req.method;
    r.PathInfo = req.path;
    r.Body = req.body;
    r.SoapAction = req.get_header_value("SOAPAction");
    r.ContentType = req.get_header_value("Content-Type");
    // The published address is the one the caller reached; a Host that is no address is not
    // trusted into the WSDL.
    const std::string hostHeader = req.get_header_value("Host");
    std::string local = AddressText(bound);
    if (!req.local_addr.empty()) {
      const bool v6 = req.local_addr.find(':') != std::string::npos;
      local =
          (v6 ? "[" + req.local_addr + "]" : req.local_addr) + ":" + std::to_string(req.local_port);
    }
    r.BaseURL = "http://" + (ValidHostHeader(hostHeader) ? hostHeader : local);
    const lookup::TWebResponse answer = module.HandleRequest(r);
    res.status = answer.Status;
    res.set_content(answer.Body, answer.ContentType);
  }

  void Wake() const {
    const std::uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
  }

  // Runs on a worker: answers one whole request, then hands a kept-alive connection back.
  void Serve(TConnection c, std::string request, Clock::time_point arrived) {
    tRequestArrived = arrived;
    TRequestStream stream(c.Fd, std::move(request));
    bool closed = ++c.Served >= kKeepAliveMax;
    const bool ok = host.process_request(stream, closed, closed, nullptr);
    if (!ok || closed || stopping) {
      ::close(c.Fd);
      return;
    }
    {
      const std::lock_guard lock(returnedLock);
      returned.push_back(std::move(c));
    }
    Wake();
  }

  // Examines what a connection sent; false when it is done with here (handed on or closed).
  bool Advance(TConnection& c) {
    TScan scan = Scan(c.In);
    if (scan.Kind == TScan::Bad) {
      SendShort(c.Fd, ShortAnswer(scan.Status));
      ::close(c.Fd);
      return false;
    }
    if (scan.Kind == TScan::Partial) {
      if (scan.Expects && !c.Continued) {
        SendShort(c.Fd, "HTTP/1.1 100 Continue\r\n\r\n");
        c.Continued = true;
      }
      return true;
    }
    const size_t headLength = c.In.find("\r\n\r\n") + 4;
    std::string request = scan.Head + c.In.substr(headLength, scan.Length - headLength);
    c.In.erase(0, scan.Length);
    c.Continued = false;
    const Clock::time_point arrived = Clock::now();
    auto job = [this, c = std::move(c), request = std::move(request), arrived]() mutable {
      Serve(std::move(c), std::move(request), arrived);
    };
    workers->enqueue(std::move(job));
    return false;
  }

  // Reads what is there; false when the caller closed or failed.
  static bool Receive(TConnection& c) {
    char buffer[16384];
    for (int round = 0; round < 8; ++round) {
      const ssize_t n = ::recv(c.Fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.In.append(buffer, static_cast<size_t>(n));
        if (c.In.size() > kMaxRequestHead + kMaxRequestBody + 64) return true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
  }

  // The front: accepts, reads every request with a deadline, hands whole ones to the workers.
  void RunFront() {
    std::list<TConnection> waiting;  // in the order of their deadlines
    const auto admit = [&](TConnection c) {
      if (waiting.size() >= kMaxWaiting) {
        ::close(waiting.front().Fd);
        waiting.pop_front();
      }
      c.Deadline = Clock::now() + std::chrono::seconds(kRequestSeconds);
      waiting.push_back(std::move(c));
      // Bytes that came with the last request may already hold the next.
      if (!waiting.back().In.empty() && !Advance(waiting.back())) waiting.pop_back();
    };
    std::vector<pollfd> fds;
    std::vector<std::list<TConnection>::iterator> polled;
    while (!stopping) {
      fds.clear();
      polled.clear();
      fds.push_back({listener, POLLIN, 0});
      fds.push_back({wake, POLLIN, 0});
      for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        fds.push_back({it->Fd, POLLIN, 0});
        polled.push_back(it);
      }
      int timeout = 1000;
      if (!waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            waiting.front().Deadline - Clock::now());
        timeout = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1000));
      }
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (stopping) break;
      for (size_t i = 0; i < polled.size(); ++i) {
        if (!fds[i + 2].revents) continue;
        TConnection& c = *polled[i];
        // A caller may close its side once its request is out: the request is still served.
        const bool open = Receive(c);
        if (!Advance(c)) {
          waiting.erase(polled[i]);
        } else if (!open) {
          ::close(c.Fd);
          waiting.erase(polled[i]);
        }
      }
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        (void)!::read(wake, &count, sizeof count);
        std::vector<TConnection> back;
        {
          const std::lock_guard lock(returnedLock);
          back.swap(returned);
        }
        for (TConnection& c : back) admit(std::move(c));
      }
      if (fds[0].revents & POLLIN) {
        for (int i = 0; i < 64; ++i) {
          const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) {
            // Out of descriptors: the connection waiting longest makes room.
            if (errno == EMFILE || errno == ENFILE) {
              if (!waiting.empty()) {
                ::close(waiting.front().Fd);
                waiting.pop_front();
                continue;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            break;
          }
          const int on = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          TConnection c;
          c.Fd = fd;
          admit(std::move(c));
        }
      }
      // A request not whole in time closes its connection.
      const auto now = Clock::now();
      while (!waiting.empty() && waiting.front().Deadline <= now) {
        if (!waiting.front().In.empty()) SendShort(waiting.front().Fd, ShortAnswer(408));
        ::close(waiting.front().Fd);
        waiting.pop_front();
      }
    }
    for (TConnection& c : waiting) ::close(c.Fd);
  }
};

TLookUpServer::TLookUpServer(lookup::TwdmVelmorLookUp& module)
    : d_(std::make_unique<TData>(module)) {}

TLookUpServer::~TLookUpServer() { Stop(); }

void TLookUpServer::Start(const std::string& hostName, int port) {
  TData& d = *d_;
  d.host.set_payload_max_length(kMaxRequestBody);
  d.host.set_keep_alive_max_count(kKeepAliveMax);
  d.host.set_keep_alive_timeout(kRequestSeconds);
  auto handle = [&d](const httplib::Request& req, httplib::Response& res) { d.Handle(req, res); };
  d.host.Post(".*", handle);
  d.host.Get(".*", handle);

  const std::string where = hostName + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(hostName.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    throw Exception("Cannot listen on " + where + ": unknown address");
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
  freeaddrinfo(found);
  ok = ok && SocketAddress(fd, false, d.bound);
  if (!ok) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw Exception("Cannot listen on " + where + ": " + reason);
  }
  d.listener = fd;
  d.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  d.workers = std::make_unique<httplib::ThreadPool>(kWorkers);
  d.front = std::thread([&d] { d.RunFront(); });
}

void TLookUpServer::Stop() {
  if (!d_ || !d_->front.joinable()) return;
  d_->stopping = true;
  d_->Wake();
  d_->front.join();
  d_->workers->shutdown();
  for (const TConnection& c : d_->returned) ::close(c.Fd);
  d_->returned.clear();
  ::close(d_->listener);
  ::close(d_->wake);
}

int TLookUpServer::Port() const {
  const sockaddr_storage& a = d_->bound;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

std::string TLookUpServer::Address() const { return AddressText(d_->bound); }

bool TLookUpServer::Loopback() const { return IsLoopback(d_->bound); }

}  // namespace corvinel::tools
