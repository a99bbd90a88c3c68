// Answers from a server that lies or says nothing, and the largest search sets, against the
// service client and a SOAP client, from a bare server in this process on 127.0.0.1. Run one
// benchmark per process under /usr/bin/time -v for its peak memory:
//
//   /usr/bin/time -v build-bench/bench/bench_answers --benchmark_filter=BM_SearchSet/100000
//
// BM_SilentServer        one action against a server that accepts and never answers
//                        (three posts, each ended by the wait without progress)
// BM_HugeAnswer/0|1      1 GB to a search, its length stated (1) or not (0, chunked)
// BM_SoapHugeAnswer      1 GB to a SOAP call, length stated
// BM_SearchSet/<rows>    a search set of rows of about 134 bytes (100,000 rows is the service's
//                        largest; 1,170,000 rows make 157 MB of text)
// Nothing is written to disk: the answers are made as they go out.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/net/Soap.h"

namespace {

using namespace corvinel;

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Accepts connections one after the other, reads each request's head and body, then lets the
// writer answer on the socket. The client's error reports get an empty answer, so that the
// failure measured is the action's own.
class TBareServer {
 public:
  using TWriter = std::function<void(int fd)>;
  explicit TBareServer(TWriter writer) : writer_(std::move(writer)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TBareServer() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string head;
      if (ReadRequest(fd, head)) {
        if (head.find("Action=REPORTERROR") != std::string::npos)
          SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        else writer_(fd);
      }
      close(fd);
    }
  }
  static bool ReadRequest(int fd, std::string& data) {
    char buffer[65536];
    size_t need = std::string::npos;
    while (need == std::string::npos || data.size() < need) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
      const size_t end = data.find("\r\n\r\n");
      if (need == std::string::npos && end != std::string::npos) {
        size_t length = 0;
        const size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
        need = end + 4 + length;
      }
    }
    return true;
  }

  TWriter writer_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// `total` bytes of blanks after `head`, with a Content-Length or chunked; stops when the
// client hangs up.
void SendHuge(int fd, const std::string& head, std::int64_t total, bool stated) {
  std::string start = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
  start += stated ? "Content-Length: " + std::to_string(total) + "\r\n\r\n"
                  : std::string("Transfer-Encoding: chunked\r\n\r\n");
  if (!SendAll(fd, start)) return;
  const std::string blanks(1 << 20, ' ');
  char size[32];
  for (std::int64_t sent = 0; sent < total;) {
    const std::string_view piece = sent == 0 ? std::string_view(head) : std::string_view(blanks);
    if (!stated) {
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      if (!SendAll(fd, size)) return;
    }
    if (!SendAll(fd, piece) || (!stated && !SendAll(fd, "\r\n"))) return;
    sent += static_cast<std::int64_t>(piece.size());
  }
  if (!stated) SendAll(fd, "0\r\n\r\n");
}

std::unique_ptr<TSearchManagerClient> MakeClient(const std::string& base) {
  auto client = std::make_unique<TSearchManagerClient>();
  client->LinkURI = base;
  client->HomeURI = base;
  client->County = "Kane";
  client->UserID = "u17";
  client->Order->OrderInfo().OrderID() = "1001";
  client->Settings.SetText("IISMaxLength=0\r\n");
  return client;
}

void BM_SilentServer(benchmark::State& state) {
  TBareServer server([](int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    while (poll(&p, 1, 100) == 0 || recv(fd, &byte, 1, 0) > 0) {
    }
  });
  auto client = MakeClient(server.Base());
  for (auto _ : state) {
    std::string answer;
    try {
      client->SendRequest(acGetCompanyID, "Acme", answer, false);
    } catch (const std::exception& e) {
      state.SetLabel(e.what());
    }
  }
}
BENCHMARK(BM_SilentServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HugeAnswer(benchmark::State& state) {
  const bool stated = state.range(0) != 0;
  TBareServer server([stated](int fd) { SendHuge(fd, "<Body>", std::int64_t{1} << 30, stated); });
  auto client = MakeClient(server.Base());
  for (auto _ : state) {
    try {
      client->Search(TCriteria(nullptr));
    } catch (const std::exception& e) {
      state.SetLabel(e.what());
    }
  }
}
BENCHMARK(BM_HugeAnswer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SoapHugeAnswer(benchmark::State& state) {
  const std::string head =
      "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
  TBareServer server([&head](int fd) { SendHuge(fd, head, std::int64_t{1} << 30, true); });
  const net::TInterfaceInfo intf{"Peer", "urn:peer", {"Search"}, ""};
  net::TSoapProxy proxy(net::PrepareRIO(false, server.Base() + "/soap", nullptr, {}), intf);
  for (auto _ : state) {
    try {
      proxy.Invoke("Search", {});
    } catch (const std::exception& e) {
      state.SetLabel(e.what());
    }
  }
}
BENCHMARK(BM_SoapHugeAnswer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows of about 134 bytes, as the service's thin search sets have them.
std::string SearchSetText(std::int64_t rows) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Body>\n  <SearchSet>\n"
      "    <Indexes>\n";
  char row[256];
  for (long long i = 0; i < rows; ++i) {
    std::snprintf(row, sizeof row,
                  "      <Index ID=\"%lld\" DocNo=\"%lld\" BookType=\"OR\" BookNo=\"%lld\" "
                  "PageNo=\"%lld\" FiledDate=\"%lld/%lld/2003\" DocType=\"WARRANTY DEED\"/>\n",
                  1000000 + i, 2000000000 + 7 * i, 1000 + i % 9000, 1 + i % 999, 1 + i % 12,
                  1 + i % 28);
    text += row;
  }
  return text + "    </Indexes>\n  </SearchSet>\n</Body>\n";
}

void BM_SearchSet(benchmark::State& state) {
  const std::string text = SearchSetText(state.range(0));
  TBareServer server([&text](int fd) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n");
    SendAll(fd, text);
  });
  auto client = MakeClient(server.Base());
  for (auto _ : state) {
    try {
      auto set = client->Search(TCriteria(nullptr));
      state.SetLabel(std::to_string(set->Indexes().Count()) + " rows from " +
                     std::to_string(text.size() >> 20) + " MB");
    } catch (const std::exception& e) {
      state.SetLabel(e.what());
    }
  }
}
BENCHMARK(BM_SearchSet)
    ->Arg(100000)
    ->Arg(1170000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
