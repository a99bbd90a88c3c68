#pragma once
// The HTTP host of the lookup service's web module, on Boost.Beast. Requests are read whole
// (within a deadline, under one bound of memory) before the module sees them; SOAP requests
// then wait for a worker (lookups take turns in the module), while the WSDL, the service page
// and refusals are answered at once.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace corvinel::lookup {
class TwdmVelmorLookUp;
}  // namespace corvinel::lookup

namespace corvinel::tools {

// The longest time from a connection's start (or the end of its last answer) to the last byte
// of its request; a connection that has not sent a whole request by then gets 408 and is closed.
inline constexpr int kRequestSeconds = 5;
// What requests being read, whole requests waiting and answers not yet sent may hold together;
// a request that would pass it is refused with 503.
inline constexpr std::size_t kHeldBound = std::size_t{256} << 20;

class TLookUpServer {
 public:
  explicit TLookUpServer(lookup::TwdmVelmorLookUp& module);
  ~TLookUpServer();
  TLookUpServer(const TLookUpServer&) = delete;
  TLookUpServer& operator=(const TLookUpServer&) = delete;

  // Binds host (a name or a numeric address; port 0: any free port) and serves on threads of
  // its own; Exception when it cannot.
  void Start(const std::string& host = "127.0.0.1", int port = 0);
  void Stop();  // safe to call twice
  int Port() const;
  // The bound address as "host:port" ("[::1]:port" for IPv6).
  std::string Address() const;
  // Whether the bound address reaches only this machine (127.0.0.0/8, ::1).
  bool Loopback() const;

 private:
  struct TData;
  std::unique_ptr<TData> d_;
};

// Whether a Host header may stand in an address the service publishes: a name, an IPv4
// address or a bracketed IPv6 address, with an optional port; nothing else.
bool ValidHostHeader(const std::string& host);

// The time an answer of this many bytes has to leave, from its first byte: 10 s and 1 s per
// 256 KB.
std::chrono::seconds WriteTime(std::size_t bytes);

}  // namespace corvinel::tools
