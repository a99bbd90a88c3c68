// corvinel-host: a host of the library's controls, as a real one embeds them. It loads
// libcorvinel.so with dlopen, creates the controls by class id through the exported class-object
// function, sets their properties by name, connects their events and shows them in a window: the
// order list beside the search manager and the image viewer. The order list's requests drive the
// other two, as in an examiner's program. With --offscreen --walk it needs no display: it opens an
// order from the list, clicks through its searches, finds a document by book and page, writes a
// screenshot per step and prints what it did.
#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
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
#include "tools/host/PrintWalk.h"
#include "tools/host/PropertiesDialog.h"
#include "tools/host/WalkLayoutMail.h"
#include "tools/host/WalkOutsideLinks.h"
#include "tools/host/WalkPrint.h"

namespace corvinel::tools {

namespace {

using namespace corvinel::com;

struct TOptions {
  std::string library;
  std::string home, link, user, company, county, mode;
  std::string order;       // selected in the order list (and opened by the walk)
  std::string book, page;  // the walk's quick image search and new book search
  std::string name;        // the walk's new name search
  std::string land;        // the walk's new land search: LOT|BLOCK|SUBDIVISION
  bool offscreen = false;
  bool walk = false;
  bool help = false;
  std::string shots;
  int width = 1280, height = 800;  // the window's size
};

constexpr const char* kUsage =
    "usage: corvinel-host --home URL --link URL --user U --company C --county C\n"
    "                     [--order N] [--mode MODE] [--library FILE]\n"
    "                     [--offscreen] [--walk] [--shots DIR] [--book B --page P]\n"
    "  --home URL      the central service's base address (the controls' HomeURI), no trailing\n"
    "                  \"/\"; for corvinel-service on PORT: http://127.0.0.1:PORT/home\n"
    "  --link URL      the county service's base address (LinkURI), no trailing \"/\"; for\n"
    "                  corvinel-service on PORT: http://127.0.0.1:PORT/link\n"
    "  --user U        user id (also the user name), e.g. demo\n"
    "  --company C     company of the orders, e.g. \"Acme Title\"\n"
    "  --county C      county name, e.g. Kane\n"
    "  --order N       order number selected in the order list (the walk opens it), e.g. 1001\n"
    "  --mode MODE     the search manager's SearchMode: CVLCLASSIC, CVLBUYERSEARCH or\n"
    "                  CVLMAINSEARCH trim its tool bar; anything else (the default) keeps it\n"
    "  --library FILE  the controls' library to load (default: $CORVINEL_LIBRARY, else the\n"
    "                  libcorvinel.so of this build)\n"
    "  --offscreen     no display needed (Qt's offscreen platform); message boxes and prompts\n"
    "                  are answered at once (OK, Cancel or No) and printed\n"
    "  --walk          open the order, click through its searches, print each step and exit\n"
    "  --shots DIR     write a screenshot per step of the walk into DIR (made if missing)\n"
    "  --size WxH      the window's size in pixels (default 1280x800)\n"
    "  --book B --page P  the walk also finds a document by book and page and runs a new\n"
    "                  book search for it\n"
    "  --name N        the walk also runs a new name search for N, e.g. \"YOUNG, LISA\"\n"
    "  --land L|B|S    the walk also runs a new land search for lot L, block B of\n"
    "                  subdivision S (validated first when the county validates lands)\n"
    "  --help, -h      print this help and exit\n"
    "Demo: scripts/demo-host.sh starts corvinel-service --sample and this program against it.\n";

void Usage() { std::fputs(kUsage, stderr); }

bool ParseOptions(int argc, char** argv, TOptions& o) {
  const std::map<std::string, std::string*> values = {
      {"--home", &o.home},     {"--link", &o.link},   {"--user", &o.user},
      {"--company", &o.company}, {"--county", &o.county}, {"--order", &o.order},
      {"--mode", &o.mode},     {"--library", &o.library}, {"--shots", &o.shots},
      {"--book", &o.book},     {"--page", &o.page},       {"--name", &o.name},
      {"--land", &o.land}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return true;
    } else if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 200 ||
          o.height < 150) {
        std::fprintf(stderr, "corvinel-host: --size takes WxH, e.g. 1024x768\n");
        return false;
      }
    } else if (arg == "--offscreen") {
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
  for (const std::string* required : {&o.home, &o.link, &o.user, &o.company, &o.county}) {
    if (required->empty()) return false;
  }
  return true;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The loaded library and its entry points.
class TLibrary {
 public:
  bool Open(const std::string& file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      std::fprintf(stderr, "corvinel-host: cannot load %s: %s\n", file.c_str(), dlerror());
      return false;
    }
    getClassObject = reinterpret_cast<TDllGetClassObjectProc>(dlsym(handle_, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<TDllCanUnloadNowProc>(dlsym(handle_, "DllCanUnloadNow"));
    auto services =
        reinterpret_cast<TCorvinelHostServicesProc>(dlsym(handle_, "CorvinelHostServices"));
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

  TDllGetClassObjectProc getClassObject = nullptr;
  TDllCanUnloadNowProc canUnloadNow = nullptr;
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

// Where the host keeps a control it created: the control, its dispatch interface and the
// connection of the host's sink to its events.
struct TControl {
  std::shared_ptr<IControlHandle> handle;
  std::shared_ptr<IDispatch> dispatch;
  const InterfaceId* events = nullptr;
  std::uint32_t cookie = 0;

  explicit operator bool() const { return handle != nullptr; }
  QWidget* Widget() const { return handle ? handle->Widget() : nullptr; }
  void Connect(const char* name, const InterfaceId& eventsIid,
               std::function<void(DispId)> handler) {
    auto sink = std::make_shared<TFunctionSink>(
        [handler = std::move(handler)](DispId id, TArguments&) { handler(id); });
    if (Failed(handle->Advise(eventsIid, sink, cookie))) {
      Say(std::string(name) + " has no events to connect");
      return;
    }
    events = &eventsIid;
  }
  void Release() {
    if (handle && events) handle->Unadvise(*events, cookie);
    events = nullptr;
    dispatch.reset();
    handle.reset();
  }
};

// The examiner's window: the order list on the left; on the right the search manager and the
// image viewer as pages, the one the last request went to in front.
class THost {
 public:
  THost(TOptions options, TLibrary& library) : o_(std::move(options)), lib_(library) {}

  int Run() {
    if (!Create(orders_, CLSID_OrderForm, "OrderForm") ||
        !Create(searchManager_, CLSID_SearchManager, "SearchManager")) {
      return 1;
    }
    if (!Create(viewer_, CLSID_VelmorTiffViewer, "VelmorTiffViewer")) Say("no image viewer");

    orders_.Connect("OrderForm", DIID_IOrderFormEvents,
                    [this](DispId id) { OnOrderFormEvent(id); });
    searchManager_.Connect("SearchManager", DIID_ISearchManagerEvents,
                           [this](DispId id) { OnSearchManagerEvent(id); });
    if (viewer_) {
      viewer_.Connect("VelmorTiffViewer", DIID_IVelmorTiffViewerEvents, [](DispId id) {
        if (id != 16) Say(std::string("VelmorTiffViewer event ") + EventName(id));
      });
    }
    BuildWindow();

    int rc = 0;
    try {
      // The search manager learns who works before any order is opened in it.
      IDispatch& sm = *searchManager_.dispatch;
      Set(sm, "HomeURI", o_.home);
      Set(sm, "LinkURI", o_.link);
      Set(sm, "UserId", o_.user);
      Set(sm, "UserName", o_.user);
      Set(sm, "CompanyName", o_.company);
      if (!o_.mode.empty()) Set(sm, "SearchMode", o_.mode);
      // The order list loads once all six are set.
      IDispatch& of = *orders_.dispatch;
      Set(of, "HomeURI", o_.home);
      Set(of, "LinkURI", o_.link);
      Set(of, "UserName", o_.user);
      Set(of, "UserId", o_.user);
      Set(of, "Company", o_.company);
      Set(of, "County", o_.county);
      if (!o_.order.empty()) Set(of, "OrderId", o_.order);
    } catch (const std::exception& e) {
      Say(std::string("setting up the controls failed: ") + e.what());
      rc = 1;
    }
    PrintMessages();
    if (o_.walk) {
      if (rc == 0) rc = Walk();
    } else {
      rc = QApplication::exec();
    }
    return rc;
  }

  void Release() {
    // The sheets read the controls: close them first.
    for (auto& [name, sheet] : sheets_) delete sheet.data();
    sheets_.clear();
    // The controls own their windows: take them out of the host's before the host's go.
    for (TControl* c : {&orders_, &searchManager_, &viewer_}) {
      if (QWidget* w = c->Widget()) w->setParent(nullptr);
    }
    delete window_.takeCentralWidget();
    pages_ = nullptr;
    for (TControl* c : {&orders_, &searchManager_, &viewer_}) c->Release();
  }

 private:
  bool Create(TControl& control, const ClassId& clsid, const char* name) {
    control.handle = lib_.Create(clsid, name);
    if (control.handle) control.dispatch = control.handle->Dispatch();
    return static_cast<bool>(control);
  }

  void BuildWindow() {
    window_.setWindowTitle("Corvinel Host");
    auto* split = new QSplitter(&window_);
    split->setObjectName("hostSplitter");
    if (QWidget* w = orders_.Widget()) split->addWidget(w);
    pages_ = new QTabWidget(split);
    pages_->setObjectName("hostPages");
    if (QWidget* w = searchManager_.Widget()) pages_->addTab(w, "Search Manager");
    if (QWidget* w = viewer_.Widget()) pages_->addTab(w, "Image Viewer");
    split->addWidget(pages_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({345, 935});
    window_.setCentralWidget(split);
    // A property sheet per control, as a form designer offers one.
    QMenu* controls = window_.menuBar()->addMenu("&Controls");
    controls->setObjectName("mnuControls");
    for (auto [control, name] : {std::pair{&orders_, "OrderForm"},
                                 std::pair{&searchManager_, "SearchManager"},
                                 std::pair{&viewer_, "VelmorTiffViewer"}}) {
      if (!*control) continue;
      QAction* action = controls->addAction(QString("%1 &Properties...").arg(name));
      action->setObjectName(QString("actProperties%1").arg(name));
      QObject::connect(action, &QAction::triggered, &window_,
              [this, control, name] { ShowProperties(*control, name); });
    }
    window_.resize(o_.width, o_.height);
    window_.show();
  }

  // Opens (or brings up) the property sheet of a control; it stays open beside the window.
  TPropertiesDialog* ShowProperties(TControl& control, const char* name) {
    QPointer<corvinel::tools::TPropertiesDialog>& sheet = sheets_[name];
    if (!sheet) {
      sheet = new corvinel::tools::TPropertiesDialog(name, *control.dispatch,
                                                    control.handle->Members(), &window_);
      sheet->setAttribute(Qt::WA_DeleteOnClose);
    } else {
      sheet->Reload();
    }
    sheet->show();
    sheet->raise();
    Say(std::string("properties of ") + name);
    return sheet;
  }

  void ShowPage(const TControl& control) {
    if (QWidget* w = control.Widget(); w && pages_) pages_->setCurrentWidget(w);
  }

  // The order list's requests: open an order, show an image, reload the list.
  void OnOrderFormEvent(DispId id) {
    if (id == 16) return;  // OnPaint: one per repaint, nothing a host acts on
    Say(std::string("OrderForm event ") + EventName(id));
    if (id != 5) return;
    IDispatch& of = *orders_.dispatch;
    try {
      const std::string act = Text(of, "Act");
      if (act == "SearchManager") {
        const std::string order = Text(of, "OrderId");
        Say("  open order " + order);
        OpenOrder(order);
      } else if (act == "ViewImage") {
        const std::string image = Text(of, "ImageID");
        Say("  view image " + image);
        ViewImage(std::atoi(image.c_str()), "", currentOrder_);
      } else if (act == "Refresh") {
        Say("  reload the order list");
        Set(of, "County", o_.county);  // storing a configuring property reloads the list
        PrintOrders();
      } else {
        Say("  act " + act);
      }
    } catch (const std::exception& e) {
      Say(std::string("  the request failed: ") + e.what());
    }
  }

  void OpenOrder(const std::string& order) {
    Say("call Display(" + order + ", " + o_.county + ")");
    try {
      CallMethod(*searchManager_.dispatch, "Display",
                 {Variant::FromAnsi(order), Variant::FromAnsi(o_.county)});
      currentOrder_ = order;
      window_.setWindowTitle(QString::fromStdString("Corvinel Host - order " + order + ", " +
                                                    o_.county));
      ShowPage(searchManager_);
      Say("Display returned");
    } catch (const std::exception& e) {
      Say(std::string("Display failed: ") + e.what());
    }
  }

  void ViewImage(std::int32_t image, const std::string& pages, const std::string& order) {
    if (!viewer_) {
      Say("  no image viewer to show it");
      return;
    }
    try {
      CallMethod(*viewer_.dispatch, "Display",
                 {Variant(image), Variant::FromAnsi(pages), Variant::FromAnsi(o_.county),
                  Variant::FromAnsi(o_.link), Variant::FromAnsi(o_.home),
                  Variant::FromAnsi(o_.user), Variant::FromAnsi(o_.user),
                  Variant::FromAnsi(order), Variant::FromAnsi(o_.company)});
      ShowPage(viewer_);
      Say("  VelmorTiffViewer.Display done");
    } catch (const std::exception& e) {
      Say(std::string("  VelmorTiffViewer.Display failed: ") + e.what());
    }
  }

  void OnSearchManagerEvent(DispId id) {
    if (id == 16) return;
    Say(std::string("SearchManager event ") + EventName(id));
    if (id != 5) return;
    IDispatch& sm = *searchManager_.dispatch;
    try {
      const std::string action = Text(sm, "SMAction");
      if (action == "ViewImage") {
        const std::int32_t image = GetProperty(sm, "ImageID").ToInt32();
        const std::string pages = Text(sm, "Pages");
        Say("  view image " + std::to_string(image) + " pages " + pages);
        ViewImage(image, pages, currentOrder_);
      } else if (action == "ViewHTML") {
        Say("  view page " + Text(sm, "LinkURI"));
      } else {
        Say("  action " + action);
      }
    } catch (const std::exception& e) {
      Say(std::string("  the request failed: ") + e.what());
    }
  }

  void PrintMessages() {
    for (const auto& m : lib_.host->TakeMessages()) Say("message: " + m);
  }

  template <class W>
  W* Find(const TControl& control, const char* name) {
    QWidget* w = control.Widget();
    return w ? w->findChild<W*>(name) : nullptr;
  }

  void PrintOrders() {
    auto* list = Find<QListWidget>(orders_, "lstOrders");
    for (int i = 0; list && i < list->count(); ++i)
      Say("orders: " + list->item(i)->text().toStdString());
  }

  // The window, with an open pop-up menu drawn over it where it shows.
  bool Shot(const std::string& name, QWidget* popup = nullptr) {
    if (o_.shots.empty()) return true;
    const QString file =
        QDir(QString::fromStdString(o_.shots)).filePath(QString::fromStdString(name + ".png"));
    QPixmap picture = window_.grab();
    if (popup && popup->isVisible()) {
      QPainter painter(&picture);
      painter.drawPixmap(window_.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    const bool ok = picture.save(file, "PNG");
    Say(std::string(ok ? "screenshot " : "screenshot failed ") + file.toStdString());
    return ok;
  }

  // The walk an examiner would make: the order list, an order opened from it, each of its
  // searches, and a document found by book and page.
  int Walk() {
    if (!o_.shots.empty()) QDir().mkpath(QString::fromStdString(o_.shots));
    int step = 0;
    auto shot = [&](const std::string& label, QWidget* popup = nullptr) {
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02d-", step++);
      return Shot(prefix + SafeName(label), popup);
    };
    Pump(200);
    PrintOrders();
    bool ok = shot("orders");
    if (!OpenFromList()) return 1;
    if (!WalkTree(shot, ok)) return 1;
    if (!o_.name.empty()) ok = NewSearch(shot, "name " + o_.name, [&](QDialog& d) {
      return Type<QPlainTextEdit>(d, "memNames", o_.name);
    }) && ok;
    if (!o_.land.empty()) ok = LandSearch(shot) && ok;
    if (!o_.book.empty() && !o_.page.empty())
      ok = NewSearch(shot, "book " + o_.book + " page " + o_.page, [&](QDialog& d) {
        auto* tabs = d.findChild<QTabWidget*>("tabSearch");
        auto* page = d.findChild<QWidget*>("tsBook");
        if (!tabs || !page || tabs->indexOf(page) < 0 || !tabs->isTabVisible(tabs->indexOf(page)))
          return false;
        tabs->setCurrentWidget(page);
        return Type<QLineEdit>(d, "edtBook", o_.book) && Type<QLineEdit>(d, "edtPage", o_.page);
      }) && ok;
    if (!o_.book.empty() || !o_.page.empty()) ok = QuickImage(shot) && ok;
    ok = WalkOutsideLinks(*searchManager_.Widget(), Pump, Say, shot) && ok;
    if (!ImageIcon(shot)) return 1;
    ok = tools::WalkViewerPrint(viewer_.Widget(), {Say, Pump, shot, [this](bool on) {
                                  lib_.host->SetUnattended(on);
                                }}) && ok;
    ok = AnalyzeOrder(step) && ok;
    if (!PropertySheet()) return 1;
    if (!ToolBars(searchManager_, "search manager", shot) || !ToolBars(viewer_, "viewer", shot))
      ok = false;
    ok = WalkLayoutAndMail(searchManager_.Widget(),
                           {Say, Pump, [&](const std::string& l, QWidget* w) { return shot(l, w); },
                            [this](bool on) { lib_.host->SetUnattended(on); },
                            [this] { PrintMessages(); }}) &&
         ok;
    ok = tools::WalkPrint(
             searchManager_.Widget(), Say,
             [&](const std::string& l, QWidget* p) { return shot(l, p); },
             [&](bool u) { lib_.host->SetUnattended(u); }, o_.shots) &&
         ok;
    Say("walk done");
    return ok ? 0 : 1;
  }

  // Analyze: the order's records, all ticked, in the "Search Analysis" window, looked at on two tabs
  // at 1280x800 and 1024x768, then closed with Cancel (nothing is stored).
  bool AnalyzeOrder(int& step) {
    QAction* analyze = searchManager_.Widget()
                           ? searchManager_.Widget()->findChild<QAction*>("actAnalyze")
                           : nullptr;
    if (!analyze || !analyze->isEnabled()) {
      Say("walk: Analyze is not available");
      return false;
    }
    ShowPage(searchManager_);
    // Every record ticked, as an examiner does before analysing the whole order.
    for (QAction* all : searchManager_.Widget()->findChildren<QAction*>("mnuSelectAll")) all->trigger();
    Say("analyze");
    bool seen = false, ok = true;
    QTimer examiner;
    examiner.setInterval(50);
    QObject::connect(&examiner, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || seen) return;
      seen = true;
      if (dialog->objectName() != "frmSearchAnalysis") {
        Say("walk: unexpected dialog " + dialog->objectName().toStdString());
        ok = false;
        dialog->reject();
        return;
      }
      auto* tabs = dialog->findChild<QTabWidget*>("tabMain");
      auto* score = dialog->findChild<QLabel*>("lblScore");
      if (score) Say("analysis: " + score->text().toStdString());
      for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        dialog->resize(size);
        for (const char* page : {"tsFull", "tsRE"}) {
          if (auto* w = dialog->findChild<QWidget*>(page); tabs && w) tabs->setCurrentWidget(w);
          Pump(100);
          char name[64];
          std::snprintf(name, sizeof name, "%02d-analysis-%s-%dx%d", step++, page, size.width(),
                        size.height());
          if (!o_.shots.empty())
            ok = dialog->grab().save(QDir(QString::fromStdString(o_.shots)).filePath(QString(name) + ".png"), "PNG") && ok;
        }
      }
      if (auto* cancel = dialog->findChild<QPushButton*>("btnCancel")) cancel->click();
      else dialog->reject();
    });
    examiner.start();
    // The window answers itself here; the controls' other questions stay unattended.
    lib_.host->SetUnattended(false);
    analyze->trigger();
    lib_.host->SetUnattended(true);
    examiner.stop();
    if (!seen) Say("walk: the analysis window did not open");
    return seen && ok;
  }

  // Text typed into the named field of a dialog, as the keyboard would (the field's own rules,
  // upper case for instance, apply).
  template <class W>
  static bool Type(QDialog& dialog, const char* name, const std::string& text) {
    auto* field = dialog.findChild<W*>(name);
    if (!field || !field->isEnabled()) {
      Say(std::string("walk: the criteria editor has no ") + name);
      return false;
    }
    field->setFocus();
    for (const QChar c : QString::fromStdString(text)) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
    }
    return true;
  }

  // A land search on the criteria editor's Land page: lot, block and subdivision typed into the
  // county's land fields (found by their captions), after a look at the acreage selector of the
  // Arb tab.
  template <class ShotFn>
  bool LandSearch(ShotFn& shot) {
    const QStringList parts = QString::fromStdString(o_.land).split('|');
    if (parts.size() != 3) {
      Say("walk: --land takes LOT|BLOCK|SUBDIVISION");
      return false;
    }
    return NewSearch(shot, "land " + o_.land, [&](QDialog& d) {
      auto* tabs = d.findChild<QTabWidget*>("tabSearch");
      auto* arb = d.findChild<QWidget*>("tsDTArb");
      auto* land = d.findChild<QWidget*>("tsLand");
      if (!tabs || !land || tabs->indexOf(land) < 0 || !tabs->isTabVisible(tabs->indexOf(land))) {
        Say("walk: the criteria editor has no Land page");
        return false;
      }
      if (arb && tabs->isTabVisible(tabs->indexOf(arb))) {
        tabs->setCurrentWidget(arb);
        Pump(100);
        shot("acreage selector", &d);
      }
      tabs->setCurrentWidget(land);
      Pump(100);
      // The first page of the land frame holds the fields; each caption names its field.
      auto field = [&](const QString& caption) -> QWidget* {
        for (QLabel* label : land->findChildren<QLabel*>("CaptionLabel"))
          if (label->text().remove('&') == caption && label->parentWidget())
            for (QWidget* editor : label->parentWidget()->findChildren<QWidget*>("Editor"))
              return editor;
        return nullptr;
      };
      const char* captions[] = {"Lot", "Block", "Subdivision"};
      for (int i = 0; i < 3; ++i) {
        QWidget* editor = field(captions[i]);
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
          editor = combo->lineEdit();
        if (!editor) {
          Say(std::string("walk: the Land page has no ") + captions[i]);
          return false;
        }
        editor->setFocus();
        for (const QChar c : parts[i]) {
          QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
          QApplication::sendEvent(editor, &press);
        }
      }
      return true;
    });
  }

  // New Search as an examiner runs it: the tool bar's button, the criteria editor filled in,
  // "Search" pressed; the answer comes back as a new node of the tree. Unattended answers would
  // cancel the editor, so for this step the dialogs are real and a timer plays the examiner.
  template <class ShotFn>
  bool NewSearch(ShotFn& shot, const std::string& label,
                 const std::function<bool(QDialog&)>& fill) {
    auto* tree = Find<QTreeWidget>(searchManager_, "tvSearches");
    QAction* add = searchManager_.Widget()
                       ? searchManager_.Widget()->findChild<QAction*>("actAddSearch")
                       : nullptr;
    if (!tree || !add || !add->isEnabled()) {
      Say("walk: New Search is not available");
      return false;
    }
    ShowPage(searchManager_);
    auto captions = [tree] {
      std::vector<std::string> all;
      for (QTreeWidgetItemIterator it(tree); *it; ++it) all.push_back((*it)->text(0).toStdString());
      return all;
    };
    const std::vector<std::string> before = captions();
    Say("new search: " + label);
    bool filled = false, ok = true;
    QTimer examiner;
    examiner.setInterval(50);
    QObject::connect(&examiner, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Say("message: " + box->text().toStdString());
        ok = false;
        box->reject();
        return;
      }
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (dialog && dialog->objectName() != "frmSearch") {
        Say("walk: unexpected dialog " + dialog->objectName().toStdString());
        ok = false;
        dialog->reject();
        return;
      }
      if (!dialog || filled) return;
      filled = true;
      auto* search = dialog->findChild<QPushButton*>("btnOK");
      if (!fill(*dialog) || !search) {
        ok = false;
        dialog->reject();
        return;
      }
      Pump(100);
      ok = shot("criteria " + label, dialog) && ok;
      if (!search->isEnabled()) {
        Say("walk: Search stays disabled");
        ok = false;
        dialog->reject();
        return;
      }
      search->click();
    });
    lib_.host->SetUnattended(false);
    examiner.start();
    add->trigger();
    examiner.stop();
    lib_.host->SetUnattended(true);
    PrintMessages();
    if (!filled) {
      Say("walk: New Search opened no criteria editor");
      return false;
    }
    tree->expandAll();
    Pump(200);
    std::vector<std::string> added;
    for (const std::string& caption : captions())
      if (std::find(before.begin(), before.end(), caption) == before.end()) added.push_back(caption);
    for (const std::string& caption : added) Say("new node: " + caption);
    if (added.empty()) {
      Say("walk: the new search added no node");
      ok = false;
    }
    return shot("new " + label) && ok;
  }

  // Each tool bar of a control on its page: the buttons on the bar, those its overflow menu
  // offers (opened with a click, as a user would), and a screenshot. A button shown on purpose
  // that is in neither place is unreachable.
  template <class ShotFn>
  bool ToolBars(const TControl& control, const char* label, ShotFn& shot) {
    QWidget* root = control.Widget();
    if (!root) return true;
    for (int i = 0; pages_ && i < pages_->count(); ++i)
      if (pages_->widget(i) == root || pages_->widget(i)->isAncestorOf(root)) pages_->setCurrentIndex(i);
    Pump(200);
    auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    bool ok = true;
    for (QToolBar* bar : root->findChildren<QToolBar*>()) {
      if (!bar->isVisible()) continue;
      QStringList wanted, onBar, inMenu;
      for (QAction* holder : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(holder));
        if (!button || !holder->isVisible()) continue;
        wanted << plain(button->text());
        if (!button->isHidden()) onBar << plain(button->text());
      }
      QMenu* menu = nullptr;
      auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
      if (more && more->isVisible()) {
        const QPoint at = more->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, more->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(more, &press);
        Pump(100);
        for (QMenu* m : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
          if (m->isVisible()) menu = m;
        for (QAction* item : menu ? menu->actions() : QList<QAction*>())
          if (!item->isSeparator()) inMenu << plain(item->text());
      }
      QStringList unreachable;
      for (const QString& caption : wanted)
        if (!onBar.contains(caption) && !inMenu.contains(caption)) unreachable << caption;
      Say(std::string("tool bar of the ") + label + ": on the bar: " +
          onBar.join(", ").toStdString() + "; in its overflow menu: " +
          (inMenu.isEmpty() ? std::string("nothing") : inMenu.join(", ").toStdString()) +
          "; unreachable: " +
          (unreachable.isEmpty() ? std::string("none") : unreachable.join(", ").toStdString()));
      ok = shot(std::string("toolbar-") + label, menu) && unreachable.isEmpty() && ok;
      if (menu) menu->hide();
    }
    return ok;
  }

  // Double-clicks the selected entry of the order list (the one --order selected, else the first).
  bool OpenFromList() {
    auto* list = Find<QListWidget>(orders_, "lstOrders");
    if (!list || list->count() == 0) {
      Say("walk: the order list is empty");
      return false;
    }
    QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected()) {
      if (!o_.order.empty()) {
        Say("walk: order " + o_.order + " is not in the order list");
        return false;
      }
      item = list->item(0);
    }
    Say("open " + item->text().toStdString() + " from the order list");
    list->setCurrentItem(item);
    emit list->itemClicked(item);
    emit list->itemDoubleClicked(item);
    PrintMessages();
    if (currentOrder_.empty()) {
      Say("walk: the order did not open");
      return false;
    }
    return true;
  }

  template <class ShotFn>
  bool WalkTree(ShotFn& shot, bool& ok) {
    auto* tree = Find<QTreeWidget>(searchManager_, "tvSearches");
    if (!tree) {
      Say("walk: the search manager has no search tree");
      return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (tree->topLevelItemCount() == 0 && timer.elapsed() < 15000) Pump(50);
    if (tree->topLevelItemCount() == 0) {
      Say("walk: the search tree stayed empty");
      shot("empty");
      return false;
    }
    tree->expandAll();
    Pump(200);
    ok = shot("order-" + currentOrder_) && ok;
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
      ok = shot(label) && ok;
    }
    Say("searches walked: " + std::to_string(items.size()) + " nodes");
    return true;
  }

  // Quick Images on the order list: book and page typed, View pressed; the request that comes
  // back shows the document in the viewer.
  template <class ShotFn>
  bool QuickImage(ShotFn& shot) {
    auto* images = Find<QPushButton>(orders_, "btnImages");
    auto* book = Find<QLineEdit>(orders_, "edtBook");
    auto* page = Find<QLineEdit>(orders_, "EdtPage");
    auto* byBook = Find<QRadioButton>(orders_, "btnBookPage");
    auto* view = Find<QPushButton>(orders_, "btnVeiwImages");
    if (!images || !book || !page || !byBook || !view) {
      Say("walk: the order list has no Quick Images");
      return false;
    }
    Say("quick image search book " + o_.book + " page " + o_.page);
    images->click();
    if (byBook->isEnabled() && !byBook->isChecked()) byBook->click();
    book->setText(QString::fromStdString(o_.book));
    page->setText(QString::fromStdString(o_.page));
    if (!view->isEnabled()) {
      Say("walk: View stays disabled");
      return false;
    }
    view->click();
    PrintMessages();
    // The viewer fetches the pages in the background: give it the time a user would.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) Pump(100);
    PrintMessages();
    return shot("image-" + o_.book + "-" + o_.page);
  }

  // The image icon of the first result of a search, clicked in the search manager; its page
  // menu's "All Pages" brings the document up in the viewer.
  template <class ShotFn>
  bool ImageIcon(ShotFn& shot) {
    auto* tree = Find<QTreeWidget>(searchManager_, "tvSearches");
    if (!tree) return false;
    ShowPage(searchManager_);
    std::vector<QTreeWidgetItem*> searches;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
      if (item->parent() && item->childCount() == 0) searches.push_back(item);
      for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i));
    QTableView* grid = nullptr;
    std::string label;
    for (QTreeWidgetItem* item : searches) {
      tree->setCurrentItem(item);
      emit tree->itemClicked(item, 0);
      Pump(200);
      for (QTableView* view : searchManager_.Widget()->findChildren<QTableView*>("grdResults")) {
        // Model row 0 is the first result; column 1 holds the image icon when it has one.
        if (view->isVisible() && view->model()->rowCount() > 0 &&
            !view->model()->index(0, 1).data(Qt::DecorationRole).isNull()) {
          grid = view;
          break;
        }
      }
      if (grid) {
        label = item->text(0).toStdString();
        break;
      }
    }
    if (!grid) {
      Say("walk: no search shows a result with an image icon");
      return false;
    }
    Say("click the image icon of the first result of " + label);
    const QPointF at = grid->visualRect(grid->model()->index(0, 1)).center();
    const QPointF global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QMenu* menu = nullptr;
    for (QWidget* w = grid; w && !menu; w = w->parentWidget())
      menu = w->findChild<QMenu*>("mnuPopVI", Qt::FindDirectChildrenOnly);
    if (!menu || !menu->isVisible()) {
      Say("walk: the image icon opened no page menu");
      return false;
    }
    std::string items;
    for (QAction* a : menu->actions()) items += (items.empty() ? "" : ", ") + a->text().toStdString();
    Say("page menu: " + items);
    QAction* all = nullptr;
    for (QAction* a : menu->actions())
      if (a->objectName() == "mnuVIAll") all = a;
    if (!all) {
      Say("walk: the page menu has no All Pages");
      return false;
    }
    Say("choose " + all->text().toStdString());
    menu->hide();
    all->trigger();
    PrintMessages();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) Pump(100);
    PrintMessages();
    if (viewer_) {
      if (pages_->currentWidget() != viewer_.Widget()) {
        Say("walk: the viewer did not come to the front");
        return false;
      }
      Say("viewer in front");
    }
    return shot("image-icon-ALL");
  }

  // The search manager's property sheet, opened from the Controls menu: a property typed into
  // it reaches the control.
  bool PropertySheet() {
    QAction* open = window_.findChild<QAction*>("actPropertiesSearchManager");
    if (!open) {
      Say("walk: no SearchManager Properties in the Controls menu");
      return false;
    }
    open->trigger();
    corvinel::tools::TPropertiesDialog* sheet = sheets_["SearchManager"];
    if (!sheet) return false;
    Say("property sheet rows: " + std::to_string(sheet->tblProperties().rowCount()) +
        ", HomeURI = " + sheet->Value("HomeURI"));
    const std::string name = o_.user + " (sheet)";
    sheet->Edit("UserName", name);
    const int written = sheet->Apply();
    Say("sheet wrote " + std::to_string(written) + ": UserName = " +
        Text(*searchManager_.dispatch, "UserName") + sheet->Status());
    sheet->close();
    return written == 1 && Text(*searchManager_.dispatch, "UserName") == name;
  }

  TOptions o_;
  TLibrary& lib_;
  QMainWindow window_;
  QTabWidget* pages_ = nullptr;
  TControl orders_, searchManager_, viewer_;
  std::map<std::string, QPointer<corvinel::tools::TPropertiesDialog>> sheets_;
  std::string currentOrder_;
};

}  // namespace

int HostMain(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (options.library.empty()) {
    const char* env = std::getenv("CORVINEL_LIBRARY");
    options.library = env && *env ? env : CORVINEL_LIBRARY_FILE;
  }
  // The search manager's web pane (Qt WebEngine) shares GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  TLibrary library;
  if (!library.Open(options.library)) return 1;
  Say("loaded " + options.library);
  if (options.walk || options.offscreen) library.host->SetUnattended(true);

  int rc = 0;
  {
    THost host(options, library);
    rc = host.Run();
    host.Release();
  }
  library.Close();
  return rc;
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::HostMain(argc, argv); }
