// Start-up of the search manager: the control made and `Display` called on the sample county's
// demo order (the order loaded from the service in this process, its search tree built and the
// selected node shown), beside showing an empty window of the same size. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/system/System.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchManagerImpl.h"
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

void BM_DisplayDemoOrder(benchmark::State& state) {
  corvinel::testing::TScriptedGuiResponder ui;
  ui::TScopedUi scoped(ui);
  sys::SetRoot(WorkFolder() / "root");
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  tools::InstallSampleMode(server, WorkFolder() / "root");
  server.Start();
  int nodes = 0;
  for (auto _ : state) {
    std::shared_ptr<TSearchManager> control = NewControl();
    if (!control) {
      state.SkipWithError("no control");
      break;
    }
    auto set = [&control](const char* name, const std::string& value) {
      com::SetProperty(*control, name, com::Variant::FromAnsi(value));
    };
    set("HomeURI", server.BaseURL("/link"));
    set("LinkURI", server.BaseURL("/link"));
    set("UserId", tools::kDemoUser);
    set("UserName", tools::kDemoUserName);
    set("CompanyName", tools::kDemoCompany);
    control->Form().resize(kWindow);
    com::CallMethod(*control, "Display",
                    {com::Variant::FromAnsi(tools::kDemoOrder),
                     com::Variant::FromAnsi(tools::kSampleCounty)});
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
BENCHMARK(BM_DisplayDemoOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowEmptyWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto window = std::make_unique<QWidget>();
    window->resize(kWindow);
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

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
