// The service's query decoding and PARTIALXML joining on arbitrary requests: each input line is
// one request, its query and its body apart at the first TAB, posted to a service in this
// process. Every request is answered (or refused) and the service keeps serving.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/Http.h"
#include "platform/rtl/Exception.h"
#include "tools/service/Service.h"

namespace {

corvinel::tools::TService& Service() {
  static corvinel::tools::TService* service = [] {
    corvinel::tools::TServiceOptions options;
    options.KeepRequests = false;
    auto* s = new corvinel::tools::TService(options);  // lives as long as the process
    s->Start();
    return s;
  }();
  return *service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  corvinel::net::THttpClient client;
  const std::string base = Service().BaseURL("/link") + "/ZevazuVedararOrarir.dll?";
  for (int requests = 0; !input.empty() && requests < 8; ++requests) {
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const size_t tab = line.find('\t');
    const std::string_view query = line.substr(0, tab);
    const std::string_view body =
        tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    try {
      client.Post(base + std::string(query), body);
    } catch (const corvinel::Exception&) {
      // a query the URL cannot carry
    }
  }
  // Still serving.
  if (client.Post(base + "Action=PING", "").StatusCode != 200) std::abort();
  return 0;
}
