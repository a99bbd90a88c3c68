// The image viewer's two costs a user waits for, each beside the least work the same job needs:
//  - the 20 pages of a document fetched from the service into an empty page cache with the first
//    shown (BM_FetchTwentyPagesAndShowTheFirst), beside the same exchanges with the service made
//    bare with libcurl, each on a new connection as the viewer makes them, every page answer
//    written to a file of its own (BM_SameExchangesBareWithLibcurl, and
//    BM_SameExchangesOfARepeatedFetchBareWithLibcurl with the exchanges of a fetch by a viewer
//    that shows a page already, as the timed one does: that one is the anchor); goal: within 2x;
//  - one 2550 x 3300 G4 page read and shown fitted (BM_ShowOneG4PageFitted), beside libtiff's
//    decode of it (BM_DecodeG4PageWithLibtiff); goal: within 1.8x.
// Each timed pass is one call of a function of its own (FetchAndShowOnce, ReplayOnce,
// ShowFittedOnce, DecodeOnce), so that callgrind's --toggle-collect counts one workload's
// instructions: bench/imaging_instructions.sh.
// bench/imaging_curl.sh times the same with the curl and tiffcp programs; it uses --serve (this
// program's service, same answers) and --write-page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <curl/curl.h>
#include <tiffio.h>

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
#include "imaging/frame/ImageFrame.h"
#include "imaging/output/ImageFrameOutput.h"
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
    const fs::path d =
        fs::temp_directory_path() / ("corvinel-bench-imaging-" + std::to_string(::getpid()));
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
      tools::TSamplePlant::DrawPage(*plant.Records().Items(i % plant.Records().Count()), 1, small);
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
    if (page == -1) a.Body = std::to_string(kPages);
    else if (page >= 1 && page <= kPages) a.Body = bodies[page - 1];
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

// The service with the document's answers, and a client of it.
struct TDocumentService {
  explicit TDocumentService(bool keepRequests) : server(Options(keepRequests)) {
    PageBodies();
    InstallDocument(server);
    server.Start();
    client.LinkURI = server.BaseURL("/link");
    client.HomeURI = server.BaseURL("/home");
    client.County = "Kane";
    client.UserID = "bench";
    client.Order->OrderInfo().OrderID() = "1001";
    client.Compression = 0;
  }
  ~TDocumentService() { server.Stop(); }
  static tools::TServiceOptions Options(bool keepRequests) {
    tools::TServiceOptions options;
    options.KeepRequests = keepRequests;
    return options;
  }
  tools::TService server;
  TSearchManagerClient client;
};

// The viewer fetching the document into an empty page cache and showing its first page.
class TViewer {
 public:
  explicit TViewer(TSearchManagerClient& client) {
    sys::SetRoot(WorkFolder() / "root");
    frame_.resize(700, 800);
    frame_.show();
    frame_.Client = &client;
    frame_.CanShowThumbs = true;
    frame_.ImageID = kImageID;
    frame_.CacheRoot = WorkFolder() / "cache";
  }
  ~TViewer() { sys::SetRoot({}); }
  void ClearCache() { fs::remove_all(frame_.CacheRoot); }
  [[gnu::noinline]] bool FetchAndShowOnce() {
    frame_.LoadImage();
    frame_.DisplayPage();
    return frame_.PageFiles.size() == kPages && frame_.HasImage();
  }

 private:
  corvinel::testing::TScriptedGuiResponder ui_;
  ui::TScopedUi scoped_{ui_};
  TfraImage frame_{nullptr, OutputExtensions()};
};

void BM_FetchTwentyPagesAndShowTheFirst(benchmark::State& state) {
  TDocumentService service(true);
  TViewer viewer(service.client);
  for (auto _ : state) {
    state.PauseTiming();
    viewer.ClearCache();
    service.server.ClearRequests();
    state.ResumeTiming();
    if (!viewer.FetchAndShowOnce()) state.SkipWithError("not fetched");
  }
  state.counters["exchanges"] = static_cast<double>(service.server.Requests().size());
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_FetchTwentyPagesAndShowTheFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One exchange bare: its answer into `answer`, or into a new file `page` when that is given.
struct TBareExchange {
  std::string url;
  const std::string* body;
  fs::path page;
};

// The exchanges one by one, each on a new connection; the bytes received.
[[gnu::noinline]] size_t ReplayOnce(const std::vector<TBareExchange>& exchanges,
                                    std::string& answer, benchmark::State& state) {
  size_t received = 0;
  for (const TBareExchange& e : exchanges) {
    CURL* curl = curl_easy_init();  // a new connection, as the viewer makes
    answer.clear();
    FILE* page = e.page.empty() ? nullptr : std::fopen(e.page.c_str(), "wb");
    curl_easy_setopt(curl, CURLOPT_URL, e.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, e.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(e.body->size()));
    if (page) {
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, page);  // libcurl's own fwrite
    } else {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    }
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("an exchange failed");
    curl_off_t got = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
    received += static_cast<size_t>(got);
    curl_easy_cleanup(curl);
    if (page && std::fclose(page) != 0) state.SkipWithError("a page was not written");
  }
  return received;
}

// Replays with libcurl, each on a new connection, the exchanges of one fetch and show by a new
// viewer, or (repeated) by a viewer that already shows the document, as every timed fetch above
// is: that one asks for the county settings again when it loses its page (the service here
// sends none, so the client keeps none), three exchanges more. Each page's answer is written to
// a file of its own (a new file each pass, as the viewer's cache is emptied before each fetch);
// the other answers are kept in memory.
void ReplayBareWithLibcurl(benchmark::State& state, bool repeated) {
  TDocumentService service(true);
  std::vector<tools::TServiceRequest> requests;
  {
    TViewer viewer(service.client);
    viewer.ClearCache();
    if (!viewer.FetchAndShowOnce()) state.SkipWithError("not fetched");
    if (repeated) {
      viewer.ClearCache();
      service.server.ClearRequests();
      if (!viewer.FetchAndShowOnce()) state.SkipWithError("not fetched");
    }
    requests = service.server.Requests();
  }
  const std::string root = "http://127.0.0.1:" + std::to_string(service.server.Port());
  const fs::path pages = WorkFolder() / "bare";
  std::vector<TBareExchange> exchanges;
  for (const auto& r : requests) {
    const std::string page = r.Action == "GETIMAGEPAGE" ? r.Param("PageNo") : "-1";
    exchanges.push_back({root + r.Base + "/ZevazuVedararOrarir.dll?" + r.Query, &r.Body,
                         page == "-1" ? fs::path() : pages / ("page." + page)});
  }
  std::string answer;
  size_t received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(pages);
    fs::create_directories(pages);
    state.ResumeTiming();
    received = ReplayOnce(exchanges, answer, state);
  }
  state.counters["exchanges"] = static_cast<double>(exchanges.size());
  state.counters["received_bytes"] = static_cast<double>(received);
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_SameExchangesBareWithLibcurl(benchmark::State& state) {
  ReplayBareWithLibcurl(state, false);
}
BENCHMARK(BM_SameExchangesBareWithLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SameExchangesOfARepeatedFetchBareWithLibcurl(benchmark::State& state) {
  ReplayBareWithLibcurl(state, true);
}
BENCHMARK(BM_SameExchangesOfARepeatedFetchBareWithLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

fs::path ShownPageFile() {
  const fs::path file = WorkFolder() / "show.tif";
  if (!fs::exists(file)) std::ofstream(file, std::ios::binary) << PageBodies()[0];
  return file;
}

[[gnu::noinline]] double ShowFittedOnce(image::TDocumentImage& view, const fs::path& file) {
  view.LoadPageFitted(file, 0, image::TDocumentImage::TFit::BestFit);
  return view.ScalePercent();
}

void BM_ShowOneG4PageFitted(benchmark::State& state) {
  const fs::path file = ShownPageFile();
  image::TDocumentImage view;
  view.resize(700, 800);
  view.show();
  for (auto _ : state) benchmark::DoNotOptimize(ShowFittedOnce(view, file));
}
BENCHMARK(BM_ShowOneG4PageFitted)->Unit(benchmark::kMillisecond)->UseRealTime();

// libtiff alone: open the file with the given mode and decode every line of the page.
[[gnu::noinline]] bool DecodeOnce(const std::string& file, const char* mode,
                                  std::vector<uint8_t>& pixels) {
  TIFF* tif = TIFFOpen(file.c_str(), mode);
  if (!tif) return false;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const auto line = static_cast<size_t>(TIFFScanlineSize(tif));
  pixels.resize(line * height);
  bool read = true;
  for (uint32_t y = 0; y < height; ++y)
    read = TIFFReadScanline(tif, pixels.data() + line * y, y, 0) >= 0 && read;
  TIFFClose(tif);
  return read;
}

void DecodeG4PageWithLibtiff(benchmark::State& state, const char* mode) {
  const std::string file = ShownPageFile().string();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!DecodeOnce(file, mode, pixels)) {
      state.SkipWithError("the page was not read");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_DecodeG4PageWithLibtiff(benchmark::State& state) { DecodeG4PageWithLibtiff(state, "r"); }
BENCHMARK(BM_DecodeG4PageWithLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same decode with the file read rather than mapped ("m"): libtiff's own mapping of a small
// file (a map, page faults, an unmap that flushes every thread's TLB) costs about as much as the
// page's decoding does, and the viewer no longer pays it; this is the strictest anchor.
void BM_DecodeG4PageWithLibtiffUnmapped(benchmark::State& state) {
  DecodeG4PageWithLibtiff(state, "rm");
}
BENCHMARK(BM_DecodeG4PageWithLibtiffUnmapped)->Unit(benchmark::kMillisecond)->UseRealTime();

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
