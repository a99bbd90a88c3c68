// The title-plant lookup served over HTTP in this process, against the sample title plant of
// the service program in this process:
//
// BM_LookUpLegal1000: one exchange whose legal answer holds 1,000 lots (two parts, two owners
// joined): submit, two downloads, the legal packet of 1,000 records, and the answer back.
// BM_BareRoundTrip: the same exchange's bare SOAP round trip: an exchange of another provider
// type carrying the same result packet, answered without a lookup. Goal: the first within 2x
// the second.
// BM_LegalItems/N: a lookup run in this process whose legal answer holds N "xref_param" items of
// one lot each (1,000, 4,000, 10,000): reading the items through the binding and making the
// packet. Goal: linear in N, 10,000 items well under a second.
// Counters: the packet's size, and the process's peak resident memory after the runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "services/lookup/LookUpModule.h"
#include "services/lookup/LookUpWorker.h"
#include "tests/support/LookUpCaller.h"
#include "tests/support/LookUpPackets.h"
#include "tools/lookup/LookUpServer.h"
#include "tools/service/Service.h"

namespace {

using namespace corvinel;

struct TLookUpSetup {
  TLookUpSetup() : plant(Options()), server(lookup::LookUpModule()) {
    plant.Start();
    server.Start();
    url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/soap/IVelmorLookUp";
    exchange.sRequestId = "bench";
    exchange.iProviderType = 1;
    exchange.sProviderData =
        testing::Properties({{"AD", plant.BaseURL() + "/ugservice/soap/cUGSoapInterfacePortType"},
                             {"SU", "examiner"},
                             {"SP", "secret"}});
    exchange.sRequestData = "answer=legal;parts=2;lots=1-1000;owners=SMITH JOHN|SMITH MARY";
  }
  static tools::TServiceOptions Options() {
    tools::TServiceOptions options;
    options.KeepRequests = false;
    return options;
  }
  tools::TService plant;
  tools::TLookUpServer server;
  std::string url;
  lookup::TVelmorLookUpExchange exchange;
};

TLookUpSetup& Setup() {
  static TLookUpSetup* setup = new TLookUpSetup();
  return *setup;
}

void Report(benchmark::State& state, size_t packet) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["packet_bytes"] = static_cast<double>(packet);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_LookUpLegal1000(benchmark::State& state) {
  TLookUpSetup& s = Setup();
  testing::TLookUpCaller caller(s.url);
  size_t packet = 0;
  for (auto _ : state) {
    auto answer = caller.Echo(s.exchange);
    if (!answer || answer->iRequestResult != -1) {
      state.SkipWithError("the lookup failed");
      return;
    }
    packet = answer->sResultData.size();
    benchmark::DoNotOptimize(packet);
  }
  Report(state, packet);
}
BENCHMARK(BM_LookUpLegal1000)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_BareRoundTrip(benchmark::State& state) {
  TLookUpSetup& s = Setup();
  testing::TLookUpCaller caller(s.url);
  auto looked = caller.Echo(s.exchange);
  lookup::TVelmorLookUpExchange bare = s.exchange;
  bare.iProviderType = 0;
  bare.sResultData = looked ? looked->sResultData : std::string();
  for (auto _ : state) {
    auto answer = caller.Echo(bare);
    if (!answer || answer->sResultData.size() != bare.sResultData.size()) {
      state.SkipWithError("the round trip failed");
      return;
    }
  }
  Report(state, bare.sResultData.size());
}
BENCHMARK(BM_BareRoundTrip)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_LegalItems(benchmark::State& state) {
  TLookUpSetup& s = Setup();
  const int items = static_cast<int>(state.range(0));
  std::string lots;
  for (int i = 1; i <= items; ++i) lots += (i > 1 ? "," : "") + std::to_string(i);
  lookup::TVelmorLookUpExchange exchange = s.exchange;
  exchange.sRequestData = "answer=legal;parts=2;lots=" + lots + ";owners=SMITH JOHN|SMITH MARY";
  size_t packet = 0;
  for (auto _ : state) {
    lookup::TVelmorLookUpExchange x = exchange;
    lookup::RunDataTraceLookUp(x);
    if (x.iRequestResult != -1) {
      state.SkipWithError("the lookup failed");
      return;
    }
    packet = x.sResultData.size();
  }
  state.SetComplexityN(items);
  Report(state, packet);
}
BENCHMARK(BM_LegalItems)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
