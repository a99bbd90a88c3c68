// The whole request road with a 5 MB body: compress (zlib level 9), split into PARTIALXML posts
// of IISMaxLength bytes, post each on a new connection to the service running in this process,
// which joins and decompresses them. Compare with bench/road_curl.sh (zlib + one curl POST).
//
// BM_ServiceKeptAlive: 50 small GETs on one kept-alive connection to the service, beside
// BM_ServiceFreshConnections, the same 50 on a new connection each. A service that holds back
// its answers on a kept-alive connection (small writes waiting for the client's delayed ACK)
// makes the first far slower than the second; goal: the first at most as slow as the second.
//
//   bench_road [benchmark options]      runs the benchmark
//   bench_road --write-body=FILE        writes the body used, for road_curl.sh
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "tools/service/Service.h"

namespace {

using namespace corvinel;

constexpr size_t kBodySize = 5 * 1024 * 1024;

// Record XML of the kind a large order save sends: index records with varying values.
const std::string& Body() {
  static const std::string body = [] {
    std::mt19937 random(20240304);
    const char* names[] = {"SMITH", "JONES", "GARCIA", "MILLER", "DAVIS", "WILSON", "MOORE"};
    const char* types[] = {"WD", "MTG", "REL", "QCD", "LIS", "AFF", "EASE"};
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Body>\n <Indexes>\n";
    while (text.size() < kBodySize) {
      text += "  <Index ID=\"" + std::to_string(random() % 10000000) + "\" DocNo=\"20" +
              std::to_string(10 + random() % 15) + "-" + std::to_string(random() % 1000000) +
              "\" BookNo=\"" + std::to_string(random() % 2000) + "\" PageNo=\"" +
              std::to_string(random() % 900) + "\" DocType=\"" + types[random() % 7] +
              "\" FiledDate=\"" + std::to_string(1 + random() % 12) + "/" +
              std::to_string(1 + random() % 28) + "/20" + std::to_string(10 + random() % 15) +
              "\">\n   <PartyFirst><Name Last=\"" + names[random() % 7] + "\" First=\"" +
              names[random() % 7] + "\"/></PartyFirst>\n  </Index>\n";
    }
    text.resize(kBodySize);
    return text;
  }();
  return body;
}

void BM_RoadFiveMegabytes(benchmark::State& state) {
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  server.Start();
  TSearchManagerClient client;
  client.LinkURI = server.BaseURL("/link");
  client.HomeURI = server.BaseURL("/home");
  client.County = "Kane";
  client.UserID = "bench";
  client.Order->OrderInfo().OrderID() = "1001";
  client.Compression = 1;
  client.IISMaxLength = static_cast<int32_t>(state.range(0));
  const std::string& body = Body();
  std::string answer;
  for (auto _ : state) {
    client.SendRequest(acSADataSave, body, answer, true);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  server.Stop();
}
// 48000 is the built-in IISMaxLength setting; 0 posts the body in one piece.
BENCHMARK(BM_RoadFiveMegabytes)->Arg(48000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSmallRequests = 50;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// kSmallRequests GETs of a small answer; `fresh` forbids reusing the connection.
void SmallRequests(benchmark::State& state, bool fresh) {
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  server.SetHandler("PING", [](const tools::TServiceRequest&) {
    return tools::TServiceAnswer{200, "", std::string(300, 'x')};
  });
  server.Start();
  const std::string url = server.BaseURL("/link") + "/ZevazuVedararOrarir.dll?Action=PING";
  CURL* curl = curl_easy_init();
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, fresh ? 1L : 0L);
  long connections = 0;
  for (auto _ : state) {
    for (int n = 0; n < kSmallRequests; ++n) {
      answer.clear();
      if (curl_easy_perform(curl) != CURLE_OK || answer.size() != 300) {
        state.SkipWithError("a request failed");
        break;
      }
      long opened = 0;
      curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
      connections += opened;
    }
  }
  curl_easy_cleanup(curl);
  state.counters["connections_per_pass"] =
      static_cast<double>(connections) / static_cast<double>(state.iterations());
  server.Stop();
}

void BM_ServiceKeptAlive(benchmark::State& state) { SmallRequests(state, false); }
void BM_ServiceFreshConnections(benchmark::State& state) { SmallRequests(state, true); }
BENCHMARK(BM_ServiceKeptAlive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceFreshConnections)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-body=", 13) == 0) {
      std::ofstream out(argv[i] + 13, std::ios::binary);
      out << Body();
      return out ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
