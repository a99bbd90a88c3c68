#include "tools/lookup/LookUpServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/rtl/Exception.h"
#include "services/lookup/LookUpModule.h"

namespace corvinel::tools {

namespace {
// Requests bigger than this are refused before they reach the module.
constexpr size_t kMaxRequestBody = size_t{16} << 20;
}  // namespace

struct TLookUpServer::TData {
  explicit TData(lookup::TwdmVelmorLookUp& m) : module(m) {}
  lookup::TwdmVelmorLookUp& module;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  void Handle(const httplib::Request& req, httplib::Response& res) {
    lookup::TWebRequest r;
    r.Received = std::chrono::steady_clock::now();
    r.Method = req.method;
    r.PathInfo = req.path;
    r.Body = req.body;
    r.SoapAction = req.get_header_value("SOAPAction");
    r.ContentType = req.get_header_value("Content-Type");
    r.BaseURL = "http://127.0.0.1:" + std::to_string(port);
    // The module lets one lookup run at a time, each waiting within its own time.
    lookup::TWebResponse answer = module.HandleRequest(r);
    res.status = answer.Status;
    res.set_content(answer.Body, answer.ContentType);
  }
};

TLookUpServer::TLookUpServer(lookup::TwdmVelmorLookUp& module)
    : d_(std::make_unique<TData>(module)) {}

TLookUpServer::~TLookUpServer() { Stop(); }

void TLookUpServer::Start(int port) {
  TData& d = *d_;
  d.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  d.server.set_payload_max_length(kMaxRequestBody);
  d.server.set_tcp_nodelay(true);
  auto handle = [&d](const httplib::Request& req, httplib::Response& res) { d.Handle(req, res); };
  d.server.Post(".*", handle);
  d.server.Get(".*", handle);
  if (port == 0) d.port = d.server.bind_to_any_port("127.0.0.1");
  else d.port = d.server.bind_to_port("127.0.0.1", port) ? port : -1;
  if (d.port <= 0) throw Exception("Cannot listen on 127.0.0.1:" + std::to_string(port));
  d.thread = std::thread([&d] { d.server.listen_after_bind(); });
  // Stop() only reaches a server that runs: wait for it to take connections.
  for (int i = 0; i < 500 && !d.server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TLookUpServer::Stop() {
  if (!d_ || !d_->thread.joinable()) return;
  d_->server.stop();
  d_->thread.join();
}

int TLookUpServer::Port() const { return d_->port; }

}  // namespace corvinel::tools
