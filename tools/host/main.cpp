// corvinel-host: a host of the library's controls, as a real one embeds them. It loads
// libcorvinel.so with dlopen, creates the controls by class id through the exported class-object
// function, sets their properties by name, connects their events and shows them in a window.
// With --offscreen --walk it needs no display: it opens the order, clicks through the search tree,
// writes a screenshot per step and prints what it did.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSplitter>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/ClassIds.h"
#include "library/ComAdapter.h"

namespace {

using namespace corvinel::com;

struct Options {
  std::string library;
  std::string home, link, user, company, county, order, mode;
  bool offscreen = false;
  bool walk = false;
  std::string shots;
};

void Usage() {
  std::fprintf(stderr,
               "usage: corvinel-host --home URL --link URL --user U --company C --county C "
               "--order N [--mode MODE] [--library FILE] [--offscreen] [--walk] [--shots DIR]\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  const std::map<std::string, std::string*> values = {
      {"--home", &o.home},     {"--link", &o.link},   {"--user", &o.user},
      {"--company", &o.company}, {"--county", &o.county}, {"--order", &o.order},
      {"--mode", &o.mode},     {"--library", &o.library}, {"--shots", &o.shots}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--offscreen") {
      o.offscreen = true;
    } else if (arg == "--walk") {
      o.walk = true;
    } else if (auto it = values.find(arg); it != values.end() && i + 1 < argc) {
      *it->second = argv[++i];
    } else {
      std::fprintf(stderr, "corvinel-host: unknown or incomplete option %s\n", arg.c_str());
      return false;
    }
  }
  for (const std::string* required : {&o.home, &o.link, &o.user, &o.company, &o.county, &o.order}) {
    if (required->empty()) return false;
  }
  return true;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The loaded library and its entry points.
class Library {
 public:
  bool Open(const std::string& file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      std::fprintf(stderr, "corvinel-host: cannot load %s: %s\n", file.c_str(), dlerror());
      return false;
    }
    getClassObject = reinterpret_cast<DllGetClassObjectProc>(dlsym(handle_, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<DllCanUnloadNowProc>(dlsym(handle_, "DllCanUnloadNow"));
    auto services =
        reinterpret_cast<CorvinelHostServicesProc>(dlsym(handle_, "CorvinelHostServices"));
    void* raw = nullptr;
    if (services && Succeeded(services(&raw))) host = static_cast<IHostServices*>(raw);
    if (!getClassObject || !canUnloadNow || !host) {
      std::fprintf(stderr, "corvinel-host: %s lacks the library's entry points\n", file.c_str());
      return false;
    }
    return true;
  }
  // Unloads only when the library says nothing of it is held any more.
  void Close() {
    if (!handle_) return;
    if (canUnloadNow() == S_OK) {
      dlclose(handle_);
      Say("library unloaded");
    } else {
      Say("library still in use; left loaded");
    }
    handle_ = nullptr;
  }
  // The control of a class, or null with the reason printed.
  std::shared_ptr<IControlHandle> Create(const ClassId& clsid, const char* name) {
    void* raw = nullptr;
    HResult hr = getClassObject(&clsid, &IID_IClassFactory, &raw);
    if (Failed(hr)) {
      Say(std::string("no ") + name + " in the library: " + StatusText(hr));
      return nullptr;
    }
    auto factory = AdoptHandle<IClassFactoryHandle>(raw);
    ExcepInfo excep;
    raw = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IDispatch, &raw, &excep);
    if (Failed(hr)) {
      Say(std::string("creating ") + name + " failed: " + StatusText(hr));
      return nullptr;
    }
    Say(std::string("created ") + name + " " + clsid.ToString());
    return AdoptHandle<IControlHandle>(raw);
  }

  DllGetClassObjectProc getClassObject = nullptr;
  DllCanUnloadNowProc canUnloadNow = nullptr;
  IHostServices* host = nullptr;

 private:
  void* handle_ = nullptr;
};

const char* EventName(DispId id) {
  switch (id) {
    case 1: return "OnActivate";
    case 2: return "OnClick";
    case 3: return "OnCreate";
    case 5: return "OnDblClick";
    case 6: return "OnDestroy";
    case 7: return "OnDeactivate";
    case 11: return "OnKeyPress";
    case 16: return "OnPaint";
  }
  return "event";
}

void Set(IDispatch& control, const char* name, const std::string& value) {
  SetProperty(control, name, Variant::FromAnsi(value));
  Say(std::string("set ") + name + " = " + value);
}

std::string Text(IDispatch& control, const char* name) {
  return GetProperty(control, name).ToAnsi();
}

void Pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (timer.elapsed() < milliseconds);
}

std::string SafeName(const std::string& text) {
  std::string name;
  for (unsigned char c : text) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name.empty() ? "node" : name;
}

class Host {
 public:
  Host(Options options, Library& library) : o_(std::move(options)), lib_(library) {}

  int Run() {
    searchManager_ = lib_.Create(CLSID_SearchManager, "SearchManager");
    if (!searchManager_) return 1;
    viewer_ = lib_.Create(CLSID_VelmorTiffViewer, "VelmorTiffViewer");
    sm_ = searchManager_->Dispatch();

    // The events: printed, and the view-image request goes on to the viewer.
    auto sink = std::make_shared<FunctionSink>([this](DispId id, Arguments& args) {
      OnSearchManagerEvent(id, args);
    });
    std::uint32_t cookie = 0;
    if (Failed(searchManager_->Advise(DIID_ISearchManagerEvents, sink, cookie))) {
      Say("SearchManager has no events to connect");
    }
    if (viewer_) {
      auto viewerSink = std::make_shared<FunctionSink>([](DispId id, Arguments&) {
        Say(std::string("VelmorTiffViewer event ") + EventName(id));
      });
      std::uint32_t viewerCookie = 0;
      viewer_->Advise(DIID_IVelmorTiffViewerEvents, viewerSink, viewerCookie);
    }

    window_.setWindowTitle("Corvinel Host");
    auto* split = new QSplitter(&window_);
    if (QWidget* w = searchManager_->Widget()) split->addWidget(w);
    if (viewer_) {
      if (QWidget* w = viewer_->Widget()) split->addWidget(w);
    }
    window_.setCentralWidget(split);
    window_.resize(1280, 800);
    window_.show();

    int rc = 0;
    try {
      Set(*sm_, "HomeURI", o_.home);
      Set(*sm_, "LinkURI", o_.link);
      Set(*sm_, "UserId", o_.user);
      Set(*sm_, "UserName", o_.user);
      Set(*sm_, "CompanyName", o_.company);
      if (!o_.mode.empty()) Set(*sm_, "SearchMode", o_.mode);
      Say("call Display(" + o_.order + ", " + o_.county + ")");
      CallMethod(*sm_, "Display", {Variant::FromAnsi(o_.order), Variant::FromAnsi(o_.county)});
      Say("Display returned");
    } catch (const std::exception& e) {
      Say(std::string("Display failed: ") + e.what());
      rc = 1;
    }
    PrintMessages();
    if (o_.walk) {
      if (rc == 0) rc = Walk();
    } else {
      rc = QApplication::exec();
    }
    searchManager_->Unadvise(DIID_ISearchManagerEvents, cookie);
    return rc;
  }

  void Release() {
    window_.takeCentralWidget();  // the controls own their windows
    sm_.reset();
    searchManager_.reset();
    viewer_.reset();
  }

 private:
  void OnSearchManagerEvent(DispId id, Arguments&) {
    if (id == 16) return;  // OnPaint: one per repaint, nothing a host acts on
    Say(std::string("SearchManager event ") + EventName(id));
    if (id != 5) return;
    const std::string action = Text(*sm_, "SMAction");
    if (action == "ViewImage") {
      const std::int32_t image = GetProperty(*sm_, "ImageID").ToInt32();
      const std::string pages = Text(*sm_, "Pages");
      Say("  view image " + std::to_string(image) + " pages " + pages);
      if (!viewer_) {
        Say("  no image viewer to show it");
        return;
      }
      try {
        CallMethod(*viewer_->Dispatch(), "Display",
                   {Variant(image), Variant::FromAnsi(pages), Variant::FromAnsi(o_.county),
                    Variant::FromAnsi(o_.link), Variant::FromAnsi(o_.home),
                    Variant::FromAnsi(o_.user), Variant::FromAnsi(o_.user),
                    Variant::FromAnsi(o_.order), Variant::FromAnsi(o_.company)});
        Say("  VelmorTiffViewer.Display done");
      } catch (const std::exception& e) {
        Say(std::string("  VelmorTiffViewer.Display failed: ") + e.what());
      }
    } else if (action == "ViewHTML") {
      Say("  view page " + Text(*sm_, "LinkURI"));
    } else {
      Say("  action " + action);
    }
  }

  void PrintMessages() {
    for (const auto& m : lib_.host->TakeMessages()) Say("message: " + m);
  }

  bool Shot(const std::string& name) {
    if (o_.shots.empty()) return true;
    const QString file =
        QDir(QString::fromStdString(o_.shots)).filePath(QString::fromStdString(name + ".png"));
    const bool ok = window_.grab().save(file, "PNG");
    Say(std::string(ok ? "screenshot " : "screenshot failed ") + file.toStdString());
    return ok;
  }

  int Walk() {
    if (!o_.shots.empty()) QDir().mkpath(QString::fromStdString(o_.shots));
    QWidget* control = searchManager_->Widget();
    auto* tree = control ? control->findChild<QTreeWidget*>("tvSearches") : nullptr;
    if (!tree) {
      Say("walk: the control has no search tree");
      return 1;
    }
    QElapsedTimer timer;
    timer.start();
    while (tree->topLevelItemCount() == 0 && timer.elapsed() < 15000) Pump(50);
    if (tree->topLevelItemCount() == 0) {
      Say("walk: the search tree stayed empty");
      Shot("00-empty");
      return 1;
    }
    tree->expandAll();
    Pump(200);
    int step = 0;
    bool ok = Shot("00-order");
    std::vector<QTreeWidgetItem*> items;
    std::function<void(QTreeWidgetItem*, int)> collect = [&](QTreeWidgetItem* item, int depth) {
      Say("tree: " + std::string(2 * depth, ' ') + item->text(0).toStdString());
      items.push_back(item);
      for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i), 0);
    for (QTreeWidgetItem* item : items) {
      const std::string label = item->text(0).toStdString();
      tree->setCurrentItem(item);
      emit tree->itemClicked(item, 0);
      Pump(300);
      Say("select " + label);
      PrintMessages();
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02d-", ++step);
      ok = Shot(prefix + SafeName(label)) && ok;
    }
    Say("walk done: " + std::to_string(items.size()) + " nodes");
    return ok ? 0 : 1;
  }

  Options o_;
  Library& lib_;
  QMainWindow window_;
  std::shared_ptr<IControlHandle> searchManager_;
  std::shared_ptr<IControlHandle> viewer_;
  std::shared_ptr<IDispatch> sm_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  if (options.offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (options.library.empty()) {
    const char* env = std::getenv("CORVINEL_LIBRARY");
    options.library = env && *env ? env : CORVINEL_LIBRARY_FILE;
  }
  QApplication app(argc, argv);

  Library library;
  if (!library.Open(options.library)) return 1;
  Say("loaded " + options.library);
  if (options.walk || options.offscreen) library.host->SetUnattended(true);

  int rc = 0;
  {
    Host host(options, library);
    rc = host.Run();
    host.Release();
  }
  library.Close();
  return rc;
}
