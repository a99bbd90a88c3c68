#pragma once
// The HTTP host of the lookup service's web module: every request of any path goes to the
// module (which lets one lookup run at a time). A request is read whole by a front of our own
// before a worker takes it, so callers that send slowly or not at all hold no worker.
#include <memory>
#include <string>

namespace corvinel::lookup {
class TwdmVelmorLookUp;
}  // namespace corvinel::lookup

namespace corvinel::tools {

// The longest time from a connection's start (or the end of its last answer) to the last byte
// of its request; a connection that has not sent a whole request by then is closed.
inline constexpr int kRequestSeconds = 5;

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

}  // namespace corvinel::tools
