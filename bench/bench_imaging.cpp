// The image viewer's two costs a user waits for: the 20 pages of a document fetched from the
// service into an empty page cache with the first shown, and one 2550 x 3300 G4 page decoded
// and scaled to fit. bench/imaging_curl.sh times the same with curl and with tiffcp; it uses
// --serve (this program's service, same answers) and --write-page.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/ImageFrame.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 20;
constexpr int32_t kImageID = 1234;

fs::path WorkFolder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("corvinel-bench-imaging-" +
                                                    std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Page n of the sample plant's first records drawn at 300 dpi: letter size, 2550 x 3300, G4.
const std::vector<std::string>& PageBodies() {
  static const std::vector<std::string> bodies = [] {
    const tools::TSamplePlant plant;
    std::vector<std::string> out;
    for (int i = 0; i < kPages; ++i) {
      const fs::path small = WorkFolder() / ("small" + std::to_string(i) + ".tif");
      const fs::path big = WorkFolder() / ("page" + std::to_string(i) + ".tif");
      tools::TSamplePlant::DrawPage(*plant.Records().Items(i % plant.Records().Count()), 1,
                                      small);
      const QImage page = image::ReadQImage(small, 0).scaled(2550, 3300);
      image::TTiffPageOptions options;
      options.XResolution = options.YResolution = 300;
      fs::remove(big);
      image::TTiffFile(big).AppendPage(image::FromQImage(image::ToBilevel(page)), options);
      out.push_back(ReadFile(big));
      fs::remove(small);
      fs::remove(big);
    }
    return out;
  }();
  return bodies;
}

// The service answers of one 20-page document.
void InstallDocument(tools::TService& server) {
  const auto& bodies = PageBodies();
  server.SetHandler("GETIMAGEPAGE", [&bodies](const tools::TServiceRequest& r) {
    tools::TServiceAnswer a;
    const int page = std::atoi(r.Param("PageNo").c_str());
    if (page == -1)
      a.Body = std::to_string(kPages);
    else if (page >= 1 && page <= kPages)
      a.Body = bodies[page - 1];
    return a;
  });
  server.SetHandler("GETDOCINFOFROMIMGID", [](const tools::TServiceRequest&) {
    return tools::TServiceAnswer{
        200, "",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><Index DocNo=\"D-77\" "
        "BookType=\"OR\" BookNo=\"12\" PageNo=\"345\" FiledDate=\"1/2/2003\"/></Body>"};
  });
  server.SetHandler("GETIMAGEPATH", [](const tools::TServiceRequest&) {
    return tools::TServiceAnswer{200, "", "\\\\plant\\images\\1234"};
  });
  server.SetHandler("IMAGEFROMWHERE", [](const tools::TServiceRequest&) {
    return tools::TServiceAnswer{200, "", "plant"};
  });
}

void BM_FetchTwentyPagesAndShowTheFirst(benchmark::State& state) {
  PageBodies();
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  InstallDocument(server);
  server.Start();
  sys::SetRoot(WorkFolder() / "root");
  TSearchManagerClient client;
  client.LinkURI = server.BaseURL("/link");
  client.HomeURI = server.BaseURL("/home");
  client.County = "Kane";
  client.UserID = "bench";
  client.Order->OrderInfo().OrderID() = "1001";
  client.Compression = 0;
  corvinel::testing::TScriptedGuiResponder ui;
  ui::TScopedUi scoped(ui);
  TfraImage frame;
  frame.resize(700, 800);
  frame.show();
  frame.Client = &client;
  frame.CanShowThumbs = true;
  frame.ImageID = kImageID;
  frame.CacheRoot = WorkFolder() / "cache";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(frame.CacheRoot);
    state.ResumeTiming();
    frame.LoadImage();
    frame.DisplayPage();
    if (frame.PageFiles.size() != kPages || !frame.HasImage()) state.SkipWithError("not fetched");
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  server.Stop();
  sys::SetRoot({});
}
BENCHMARK(BM_FetchTwentyPagesAndShowTheFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowOneG4PageFitted(benchmark::State& state) {
  const fs::path file = WorkFolder() / "show.tif";
  { std::ofstream(file, std::ios::binary) << PageBodies()[0]; }
  image::TDocumentImage view;
  view.resize(700, 800);
  view.show();
  for (auto _ : state) {
    view.LoadPage(file, 0, 100);
    view.BestFit();
    benchmark::DoNotOptimize(view.ScalePercent());
  }
}
BENCHMARK(BM_ShowOneG4PageFitted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  namespace fs = std::filesystem;
  for (int i = 1; i < argc; ++i) {
    // The 2550 x 3300 G4 page of BM_ShowOneG4PageFitted, for tiffcp.
    if (std::strncmp(argv[i], "--write-page=", 13) == 0) {
      std::ofstream out(argv[i] + 13, std::ios::binary);
      out << corvinel::PageBodies()[0];
      fs::remove_all(corvinel::WorkFolder());
      return out ? 0 : 1;
    }
    // The service of BM_FetchTwentyPagesAndShowTheFirst on its own, until killed.
    if (std::strcmp(argv[i], "--serve") == 0) {
      corvinel::tools::TServiceOptions options;
      options.KeepRequests = false;
      corvinel::tools::TService server(options);
      corvinel::InstallDocument(server);
      server.Start();
      fs::remove_all(corvinel::WorkFolder());
      std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(corvinel::WorkFolder(), ec);
  return 0;
}
