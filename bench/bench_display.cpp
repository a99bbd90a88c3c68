// Start-up of the search manager: the control made and `Display` called on the sample county's
// demo order (the order loaded from the service in this process, its search tree built and the
// selected node shown), beside showing an empty window of the same size. Goal: within 2x.
// A second subject times Display and the showing on a control made beforehand, as a host makes
// it once and then calls Display for each order it opens.
// A second anchor does the least work the same job needs: the exchanges Display makes with the
// service, made bare through the client in the same order, and the empty window shown. Both
// programs' exchanges are compared before the timing: the anchor is skipped when they differ.
// Compare the subjects with the anchor over interleaved repetitions, so that the machine's drift
// falls on all of them:
//   bench_display --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/com/Dispatch.h"
#include "platform/system/System.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchManagerImpl.h"
#include "services/DataCollector.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

const QSize kWindow(1024, 768);

fs::path WorkFolder() {
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("corvinel-bench-display-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::shared_ptr<TSearchManager> NewControl() {
  std::shared_ptr<com::TDispatchObject> object;
  if (MakeSearchManagerFactory()->CreateInstance(nullptr, IID_ISearchManager, object) != com::S_OK)
    return nullptr;
  return std::dynamic_pointer_cast<TSearchManager>(object);
}

// The control made and configured as a host makes it before its first order.
std::shared_ptr<TSearchManager> MakeConfiguredControl(const tools::TService& server) {
  std::shared_ptr<TSearchManager> control = NewControl();
  if (!control) return nullptr;
  auto set = [&control](const char* name, const std::string& value) {
    com::SetProperty(*control, name, com::Variant::FromAnsi(value));
  };
  set("HomeURI", server.BaseURL("/link"));
  set("LinkURI", server.BaseURL("/link"));
  set("UserId", tools::kDemoUser);
  set("UserName", tools::kDemoUserName);
  set("CompanyName", tools::kDemoCompany);
  control->Form().resize(kWindow);
  return control;
}

void DisplayDemoOrderOn(TSearchManager& control) {
  com::CallMethod(
      control, "Display",
      {com::Variant::FromAnsi(tools::kDemoOrder), com::Variant::FromAnsi(tools::kSampleCounty)});
}

// The control made and Display called on the demo order, not yet shown.
std::shared_ptr<TSearchManager> DisplayDemoOrder(const tools::TService& server) {
  std::shared_ptr<TSearchManager> control = MakeConfiguredControl(server);
  if (control) DisplayDemoOrderOn(*control);
  return control;
}

// Display's exchanges with the service, made bare through a client configured as Display
// configures its own: the nickname file, the order (with its usage events), the analysis
// settings, the layout, the settings, the county and the tax page of the order's address.
void ExchangeAsDisplay(const tools::TService& server) {
  TConnection connection;
  connection.Compression = 1;
  connection.LinkURI = connection.HomeURI = server.BaseURL("/link");
  connection.County = tools::kSampleCounty;
  connection.UserID = tools::kDemoUser;
  connection.UserName = tools::kDemoUserName;
  connection.Company = tools::kDemoCompany;
  std::unique_ptr<TSearchManagerClient> client = connection.NewClient();
  client->RefreshNickNameFile(0);
  client->Order->OrderInfo().OrderID() = tools::kDemoOrder;
  client->LoadOrder();
  std::string analysis;
  client->SASettingsLoad(analysis);
  client->GetLayout();
  const std::string collector = client->GetSettings().Values("VelmorDataCollector");
  std::unique_ptr<TCounty> county = client->GetCountyInfo(client->County);
  const TAddresses& addresses = client->Order->OrderInfo().Addresses();
  if (!county || addresses.Count() == 0) return;
  const TAddress& address = *addresses.Items(0);
  auto request = NewDataRequest();
  request->Set_sRequestType(u"TAX");
  for (const auto& [name, value] : {std::pair{u"COUNTY_FIPS", county->FipsCounty()},
                                    {u"STATE_FIPS", county->FipsState()},
                                    {u"STREET_NUMBER_1", address.StreetNo()},
                                    {u"STREET_1", address.StreetName()},
                                    {u"CITY", address.City()},
                                    {u"ZIP", address.Zip()}}) {
    auto item = request->Add();
    item->Set_sName(name);
    item->SetNodeValue(std::u16string(value.begin(), value.end()));
  }
  TVelmorDataExchange exchange;
  exchange.sRequestId = u"00:00";
  exchange.sRequestData = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + request->XML();
  CreateDataCollectorProxy(false, collector)->getData(exchange);
}

// The exchanges Job makes with a sample service of its own, by action (SOAP operation) name.
std::vector<std::string> ExchangesOf(const std::function<void(const tools::TService&)>& Job) {
  tools::TService server;
  tools::InstallSampleMode(server, WorkFolder() / "root");
  server.Start();
  Job(server);
  std::vector<std::string> actions;
  for (const tools::TServiceRequest& r : server.Requests()) actions.push_back(r.Action);
  server.Stop();
  return actions;
}

const std::vector<std::string>& DisplayExchanges() {
  static const std::vector<std::string> actions = ExchangesOf([](const tools::TService& server) {
    std::shared_ptr<TSearchManager> control = DisplayDemoOrder(server);
  });
  return actions;
}

// Display of the demo order and the control's first showing, timed each round; the control's
// making is timed too unless MakingTimed is false.
void RunDisplayDemoOrder(benchmark::State& state, bool MakingTimed) {
  corvinel::testing::TScriptedGuiResponder ui;
  ui::TScopedUi scoped(ui);
  sys::SetRoot(WorkFolder() / "root");
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  tools::InstallSampleMode(server, WorkFolder() / "root");
  server.Start();
  int nodes = 0;
  state.counters["exchanges"] = static_cast<double>(DisplayExchanges().size());
  for (auto _ : state) {
    if (!MakingTimed) state.PauseTiming();
    std::shared_ptr<TSearchManager> control = MakeConfiguredControl(server);
    if (!MakingTimed) state.ResumeTiming();
    if (!control) {
      state.SkipWithError("no control");
      break;
    }
    DisplayDemoOrderOn(*control);
    control->Form().show();
    QApplication::processEvents();
    nodes = control->fraSearchManager().tvSearches().NodeCount();
    state.PauseTiming();
    control.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  if (nodes < 2) state.SkipWithError("the demo order's tree was not built");
  state.counters["tree_nodes"] = nodes;
  server.Stop();
  sys::SetRoot({});
}

void BM_DisplayDemoOrder(benchmark::State& state) { RunDisplayDemoOrder(state, true); }
BENCHMARK(BM_DisplayDemoOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an examiner waits for when a host opens an order: the host makes the control once, before
// its first order, so here the control is made outside the timing.
void BM_DisplayDemoOrderOnMadeControl(benchmark::State& state) {
  RunDisplayDemoOrder(state, false);
}
BENCHMARK(BM_DisplayDemoOrderOnMadeControl)->Unit(benchmark::kMillisecond)->UseRealTime();

// An empty window of the control's size shown; freed outside the timing.
void ShowEmptyWindow(benchmark::State& state) {
  auto window = std::make_unique<QWidget>();
  window->resize(kWindow);
  window->show();
  QApplication::processEvents();
  state.PauseTiming();
  window.reset();
  QApplication::processEvents();
  state.ResumeTiming();
}

void BM_ShowEmptyWindow(benchmark::State& state) {
  for (auto _ : state) ShowEmptyWindow(state);
}
BENCHMARK(BM_ShowEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoOrderExchangesAndEmptyWindow(benchmark::State& state) {
  corvinel::testing::TScriptedGuiResponder ui;
  ui::TScopedUi scoped(ui);
  sys::SetRoot(WorkFolder() / "root");
  const std::vector<std::string> bare = ExchangesOf(ExchangeAsDisplay);
  if (bare != DisplayExchanges()) {
    state.SkipWithError("the bare exchanges are not Display's");
    sys::SetRoot({});
    return;
  }
  state.counters["exchanges"] = static_cast<double>(bare.size());
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  tools::InstallSampleMode(server, WorkFolder() / "root");
  server.Start();
  for (auto _ : state) {
    ExchangeAsDisplay(server);
    ShowEmptyWindow(state);
  }
  server.Stop();
  sys::SetRoot({});
}
BENCHMARK(BM_DemoOrderExchangesAndEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(corvinel::WorkFolder(), ec);
  return 0;
}
