// The whole request road with a 5 MB body: compress (zlib level 9), split into PARTIALXML posts
// of IISMaxLength bytes, post each on a new connection to the service running in this process,
// which joins and decompresses them. Compare with bench/road_curl.sh (zlib + one curl POST).
//
//   bench_road [benchmark options]      runs the benchmark
//   bench_road --write-body=FILE        writes the body used, for road_curl.sh
#include <benchmark/benchmark.h>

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
