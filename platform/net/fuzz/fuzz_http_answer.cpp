// An HTTP answer on arbitrary bytes (status line, headers, body, as a hostile server sends
// them): a loopback server in this process writes the input and closes; the client gives a
// response or an Exception, never a crash, a hang past its time-out or a leak.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/Http.h"
#include "platform/rtl/Exception.h"

namespace {

// Answers every connection with the current input, after the request has come.
class TRawServer {
 public:
  TRawServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int Port() const { return port_; }
  void SetAnswer(std::string answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    while (true) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // The request: read until it pauses.
      char buffer[4096];
      pollfd p{fd, POLLIN, 0};
      while (::poll(&p, 1, 20) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        answer = answer_;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(fd);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRawServer* server = new TRawServer;  // lives as long as the process
  server->SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
  corvinel::net::THttpClient client;
  client.Timeout = std::chrono::milliseconds(2000);
  client.MaxAnswerSize = 1 << 20;
  try {
    client.Post("http://127.0.0.1:" + std::to_string(server->Port()) + "/x", "request");
  } catch (const corvinel::Exception&) {
  }
  client.ResponseCode();
  return 0;
}
