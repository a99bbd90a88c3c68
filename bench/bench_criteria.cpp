// Opening the "Search Criteria" editor as New Search does: the dialog made, a criteria with every
// page offered loaded into it (the county's pick lists already in the client's cache) and the
// advanced panel shown; once answered at once, once also laid out and painted offscreen.
//
// --grab=DIR (instead of measuring) writes a picture of the dialog on each page to DIR, and of
// the whole screen with the dialog centred on it; run it with the screen size to look at, e.g.
//   QT_QPA_PLATFORM=offscreen:configfile=screen-1024x768.json bench_criteria --grab=shots
// where the file holds {"screens": [{"name": "s", "x": 0, "y": 0, "width": 1024,
// "height": 768, "logicalDpi": 96}]}.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/criteria/CriteriaFrame.h"
#include "searchmanager/criteria/SearchWindow.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

std::string PickList(std::initializer_list<const char*> values) {
  TPickList list;
  for (const char* v : values) list.NewItem()->v() = v;
  return list.ToXMLString();
}

// The process's client, its settings set and the county's pick lists fetched once into the
// cache folder under a root of its own; the service is gone before anything is measured.
TSearchManagerClient& Client() {
  static TSearchManagerClient* client = [] {
    const fs::path root =
        fs::temp_directory_path() / ("corvinel-bench-criteria-" + std::to_string(::getpid()));
    fs::create_directories(root);
    sys::SetRoot(root);
    auto* c = new TSearchManagerClient;
    c->SetDefaultSettings(c->Settings);
    c->County = "Travis";
    tools::TService service;
    service.SetHandler("GETPICKLIST", [](const tools::TServiceRequest& r) {
      tools::TServiceAnswer a;
      a.Body = r.Body == "0" ? PickList({"DEED", "MISC", "PLAT", "PROBATE", "UCC"})
                             : PickList({"AFF", "ASSN", "DOT", "LIEN", "MTG", "QCD", "REL", "WD"});
      return a;
    });
    service.Start();
    c->LinkURI = service.BaseURL("/link");
    c->HomeURI = service.BaseURL("/home");
    rtl::TStringList items;
    c->GetPickList(0, items);
    c->GetPickList(1, items);
    service.Stop();
    return c;
  }();
  return *client;
}

// A legal search with every page offered: the Land page shows too.
std::unique_ptr<TCriteria> EveryPageCriteria() {
  auto criteria = std::make_unique<TCriteria>();
  criteria->SearchType() = "LEGAL";
  TDisplayOptions& d = criteria->DisplayOptions();
  for (std::string* option : {&d.SearchByName(), &d.SearchByLand(), &d.SearchByAddress(),
                              &d.SearchByBook(), &d.SearchByDoc(), &d.SearchByRelated(),
                              &d.SearchByDTTax(), &d.SearchByDTArb(), &d.SearchWithAutoChain()})
    *option = "TRUE";
  TSearchOptions& o = *criteria->SearchOptions();
  o.DateFrom() = "01/01/1980";
  o.UseSoundex() = "TRUE";
  o.UseAR() = "1";
  TIndex& r = *criteria->Indexes().NewItem();
  TParty* party = r.Grantors().NewItem();
  party->Full() = "SMITH, JOHN A";
  party->Normalize();
  TLand& land = *r.Lands().NewItem();
  land.Lots() = "5";
  land.Blocks() = "7";
  land.Subdivision() = "OAK HILLS ADDITION";
  land.Township() = "2N";
  land.Range() = "3W";
  land.Sections() = "12";
  TAddress& address = *r.Addresses().NewItem();
  address.StreetNo() = "100";
  address.StreetName() = "OAK";
  address.StreetType() = "AVE";
  return criteria;
}

// Opens the editor once; Shown plays the user while the dialog is up.
void OpenEditor(testing::TScriptedGuiResponder& script, TCriteria& criteria,
                const std::function<void(TfrmSearch&)>& Shown) {
  TfrmSearch dialog;
  script.AnswerModal("frmSearch", [&](QDialog& d) {
    Shown(static_cast<TfrmSearch&>(d));
    return int(ui::mrCancel);
  });
  if (dialog.ShowSearch(criteria, nullptr, Client()))
    std::fprintf(stderr, "bench_criteria: the editor closed with Search\n");
}

void BM_OpenEditor(benchmark::State& state) {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed(script);
  auto criteria = EveryPageCriteria();
  Client();
  for (auto _ : state) {
    OpenEditor(script, *criteria,
               [](TfrmSearch& d) { benchmark::DoNotOptimize(d.fraCriteria().tabSearch->count()); });
  }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_OpenEditorLaidOutAndPainted(benchmark::State& state) {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed(script);
  auto criteria = EveryPageCriteria();
  Client();
  for (auto _ : state) {
    OpenEditor(script, *criteria, [](TfrmSearch& d) {
      d.show();
      QApplication::processEvents();
      d.repaint();
      d.hide();
    });
  }
}
BENCHMARK(BM_OpenEditorLaidOutAndPainted)->Unit(benchmark::kMillisecond);

// Pictures of every page, and of the screen with the dialog on it.
int Grab(const fs::path& folder) {
  fs::create_directories(folder);
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed(script);
  auto criteria = EveryPageCriteria();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen->geometry().size();
  const std::string prefix =
      "criteria-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-";
  int written = 0;
  OpenEditor(script, *criteria, [&](TfrmSearch& d) {
    d.show();
    TfraCriteria& f = d.fraCriteria();
    for (int i = 0; i < f.tabSearch->count(); ++i) {
      f.tabSearch->setCurrentIndex(i);
      QApplication::processEvents();
      const std::string name = prefix + f.tabSearch->widget(i)->objectName().toStdString();
      written += d.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
      if (i == 0)
        written += screen->grabWindow(0).save(
            QString::fromStdString((folder / (prefix + "screen.png")).string()));
    }
    std::printf("screen %dx%d, dialog at %d,%d size %dx%d\n", size.width(), size.height(),
                d.frameGeometry().x(), d.frameGeometry().y(), d.width(), d.height());
    d.hide();
  });
  std::printf("%d pictures in %s\n", written, folder.string().c_str());
  return written > 0 ? 0 : 1;
}

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--grab=", 7) == 0) return corvinel::Grab(argv[i] + 7);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
