#include "tools/host/HostWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <cstdlib>
#include <exception>
#include <utility>

#include "library/ClassIds.h"
#include "platform/text/Text.h"
#include "tools/host/HostImaging.h"
#include "tools/host/HostOCRMenu.h"
#include "tools/host/Say.h"

namespace corvinel::tools {

using namespace corvinel::com;

namespace {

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

}  // namespace

std::string PropertyText(IDispatch& control, const char* name) {
  return GetProperty(control, name).ToAnsi();
}

void TControl::Connect(const char* name, const InterfaceId& eventsIid,
                       std::function<void(DispId)> handler) {
  auto sink = std::make_shared<TFunctionSink>(
      [handler = std::move(handler)](DispId id, TArguments&) { handler(id); });
  if (Failed(handle->Advise(eventsIid, sink, cookie))) {
    Say(std::string(name) + " has no events to connect");
    return;
  }
  events = &eventsIid;
}

void TControl::Release() {
  if (handle && events) handle->Unadvise(*events, cookie);
  events = nullptr;
  dispatch.reset();
  handle.reset();
}

THostWindow::THostWindow(THostOptions options, TControlLibrary& library)
    : o_(std::move(options)), lib_(library) {}

bool THostWindow::Open() {
  if (!Create(orders_, CLSID_OrderForm, "OrderForm") ||
      !Create(searchManager_, CLSID_SearchManager, "SearchManager")) {
    return false;
  }
  if (!Create(viewer_, CLSID_VelmorTiffViewer, "VelmorTiffViewer")) Say("no image viewer");

  orders_.Connect("OrderForm", DIID_IOrderFormEvents, [this](DispId id) { OnOrderFormEvent(id); });
  ConnectSearchManager();
  if (viewer_) {
    viewer_.Connect("VelmorTiffViewer", DIID_IVelmorTiffViewerEvents, [](DispId id) {
      if (id != 16) Say(std::string("VelmorTiffViewer event ") + EventName(id));
    });
  }
  BuildWindow();
  return true;
}

void THostWindow::ConnectSearchManager() {
  searchManager_.Connect("SearchManager", DIID_ISearchManagerEvents,
                         [this](DispId id) { OnSearchManagerEvent(id); });
}

// The search manager learns who works before any order is opened in it.
void THostWindow::ConfigureSearchManager() {
  IDispatch& sm = *searchManager_.dispatch;
  Set(sm, "HomeURI", o_.home);
  Set(sm, "LinkURI", o_.link);
  Set(sm, "UserId", o_.user);
  Set(sm, "UserName", o_.user);
  Set(sm, "CompanyName", o_.company);
  if (!o_.mode.empty()) Set(sm, "SearchMode", o_.mode);
}

bool THostWindow::Configure() {
  bool ok = true;
  try {
    ConfigureSearchManager();
    // The order list loads once all six are set.
    IDispatch& of = *orders_.dispatch;
    Set(of, "HomeURI", o_.home);
    Set(of, "LinkURI", o_.link);
    Set(of, "UserName", o_.user);
    Set(of, "UserId", o_.user);
    Set(of, "Company", o_.company);
    Set(of, "County", o_.county);
    if (!o_.order.empty()) Set(of, "OrderId", o_.order);
    // The demo installs the viewer with OCR, as a title plant's installation would.
    if (QWidget* w = viewer_.Widget()) {
      const char* env = std::getenv("CORVINEL_OCR_TOOLKIT");
      if (SwitchViewerOCROn(*w, env && *env ? env : CORVINEL_RTK_FILE)) Say("viewer OCR on");
      // Its scanner is SANE's test device, which any machine has.
      InstallScanner("test");
      if (SwitchViewerScanOn(*w)) Say("viewer Scan and Redaction on");
    }
  } catch (const std::exception& e) {
    Say(std::string("setting up the controls failed: ") + e.what());
    ok = false;
  }
  // Shown once the controls are set up: the first paint is of what the user sees, not of the
  // empty controls that setting them up would paint again.
  window_.show();
  FitScreen();
  PrintMessages();
  return ok;
}

void THostWindow::Release() {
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
  for (TControl& c : closed_) {
    if (QWidget* w = c.Widget()) w->setParent(nullptr);
    c.Release();
  }
  closed_.clear();
}

bool THostWindow::Create(TControl& control, const ClassId& clsid, const char* name) {
  control.handle = lib_.Create(clsid, name);
  if (control.handle) control.dispatch = control.handle->Dispatch();
  return static_cast<bool>(control);
}

void THostWindow::BuildWindow() {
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
  for (const auto& entry :
       {std::pair{&orders_, "OrderForm"}, std::pair{&searchManager_, "SearchManager"},
        std::pair{&viewer_, "VelmorTiffViewer"}}) {
    // Named, not structured, bindings: a lambda captures them.
    auto* control = entry.first;
    const char* name = entry.second;
    if (!*control) continue;
    QAction* action = controls->addAction(QString("%1 &Properties...").arg(name));
    action->setObjectName(QString("actProperties%1").arg(name));
    QObject::connect(action, &QAction::triggered, &window_,
                     [this, control, name] { ShowProperties(*control, name); });
  }
  if (QWidget* w = viewer_.Widget())
    AddOCRMenu(*window_.menuBar(), *w, [this] { ShowPage(viewer_); });
  window_.resize(o_.width, o_.height);
}

QSize FittedWindowSize(const THostOptions& o, bool Display, QSize Free) {
  const QSize asked(o.width, o.height);
  if (!Display || o.walk) return asked;
  return o.sized ? asked.boundedTo(Free) : Free;
}

void THostWindow::FitScreen() {
  QScreen* screen = window_.screen();
  const bool display = screen && QGuiApplication::platformName() != QLatin1String("offscreen");
  const QRect free = display ? screen->availableGeometry() : QRect();
  const QSize frame = window_.frameGeometry().size() - window_.geometry().size();
  const QSize fits = FittedWindowSize(o_, display, free.size() - frame);
  if (fits != window_.size()) window_.resize(fits);
  if (display && !o_.walk && !free.contains(window_.frameGeometry())) window_.move(free.topLeft());
}

// Opens (or brings up) the property sheet of a control; it stays open beside the window.
TPropertiesDialog* THostWindow::ShowProperties(TControl& control, const char* name) {
  QPointer<TPropertiesDialog>& sheet = sheets_[name];
  if (!sheet) {
    sheet = new TPropertiesDialog(name, *control.dispatch, control.handle->Members(), &window_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    sheet->Reload();
  }
  sheet->show();
  sheet->raise();
  Say(std::string("properties of ") + name);
  return sheet;
}

TPropertiesDialog* THostWindow::Sheet(const std::string& name) const {
  const auto it = sheets_.find(name);
  return it == sheets_.end() ? nullptr : it->second.data();
}

void THostWindow::ShowPage(const TControl& control) {
  if (QWidget* w = control.Widget(); w && pages_) pages_->setCurrentWidget(w);
}

// The order list's requests: open an order, show an image, reload the list.
void THostWindow::OnOrderFormEvent(DispId id) {
  if (id == 16) return;  // OnPaint: one per repaint, nothing a host acts on
  Say(std::string("OrderForm event ") + EventName(id));
  if (id != 5) return;
  IDispatch& of = *orders_.dispatch;
  try {
    const std::string act = PropertyText(of, "Act");
    if (act == "SearchManager") {
      // The order list hands the number form-encoded; the order is the number as typed.
      const std::string order = text::FormDecode(PropertyText(of, "OrderId"));
      Say("  open order " + order);
      OpenOrder(order);
    } else if (act == "ViewImage") {
      const std::string image = PropertyText(of, "ImageID");
      Say("  view image " + image);
      ViewImage(std::atoi(image.c_str()), "", currentOrder_);
    } else if (act == "Refresh") {
      // After a delete the order field holds the order deleted.
      const std::string named = text::FormDecode(PropertyText(of, "OrderId"));
      Say("  reload the order list");
      Set(of, "County", o_.county);  // storing a configuring property reloads the list
      PrintOrders();
      if (!currentOrder_.empty() && text::SameText(named, currentOrder_) && !Listed(currentOrder_))
        CloseOrder();
    } else {
      Say("  act " + act);
    }
  } catch (const std::exception& e) {
    Say(std::string("  the request failed: ") + e.what());
  }
}

bool THostWindow::Listed(const std::string& order) const {
  auto* list = orders_.Find<QListWidget>("lstOrders");
  for (int i = 0; list && i < list->count(); ++i)
    if (text::SameText(list->item(i)->text().toStdString(), order)) return true;
  return false;
}

// The order is gone from the service: the search manager that shows it closes, and an empty one
// takes its place, so that nothing saved there can bring the order back. The closed control
// stays alive (hidden, its events no longer heard) until the host closes: one of its own
// actions may still be running below this event.
void THostWindow::CloseOrder() {
  Say("  order " + currentOrder_ + " was deleted: its search manager closes");
  if (auto it = sheets_.find("SearchManager"); it != sheets_.end()) {
    delete it->second.data();
    sheets_.erase(it);
  }
  TControl fresh;
  if (!Create(fresh, CLSID_SearchManager, "SearchManager")) return;
  QWidget* old = searchManager_.Widget();
  const int index = pages_ ? pages_->indexOf(old) : -1;
  if (searchManager_.events)
    searchManager_.handle->Unadvise(*searchManager_.events, searchManager_.cookie);
  searchManager_.events = nullptr;
  closed_.push_back(std::move(searchManager_));
  searchManager_ = std::move(fresh);
  if (pages_ && index >= 0) {
    pages_->removeTab(index);
    pages_->insertTab(index, searchManager_.Widget(), "Search Manager");
  }
  if (old) {
    old->hide();
    old->setParent(nullptr);
  }
  ConnectSearchManager();
  ConfigureSearchManager();
  currentOrder_.clear();
  window_.setWindowTitle("Corvinel Host");
  ShowPage(searchManager_);
}

void THostWindow::OpenOrder(const std::string& order) {
  Say("call Display(" + order + ", " + o_.county + ")");
  try {
    CallMethod(*searchManager_.dispatch, "Display",
               {Variant::FromAnsi(order), Variant::FromAnsi(o_.county)});
    currentOrder_ = order;
    window_.setWindowTitle(
        QString::fromStdString("Corvinel Host - order " + order + ", " + o_.county));
    ShowPage(searchManager_);
    Say("Display returned");
  } catch (const std::exception& e) {
    Say(std::string("Display failed: ") + e.what());
  }
}

void THostWindow::ViewImage(std::int32_t image, const std::string& pages,
                            const std::string& order) {
  if (!viewer_) {
    Say("  no image viewer to show it");
    return;
  }
  try {
    CallMethod(
        *viewer_.dispatch, "Display",
        {Variant(image), Variant::FromAnsi(pages), Variant::FromAnsi(o_.county),
         Variant::FromAnsi(o_.link), Variant::FromAnsi(o_.home), Variant::FromAnsi(o_.user),
         Variant::FromAnsi(o_.user), Variant::FromAnsi(order), Variant::FromAnsi(o_.company)});
    shownImage_ = image;
    ShowPage(viewer_);
    if (QWidget* w = viewer_.Widget()) SwitchViewerScanOn(*w);
    Say("  VelmorTiffViewer.Display done");
  } catch (const std::exception& e) {
    Say(std::string("  VelmorTiffViewer.Display failed: ") + e.what());
  }
}

void THostWindow::OnSearchManagerEvent(DispId id) {
  if (id == 16) return;
  Say(std::string("SearchManager event ") + EventName(id));
  if (id != 5) return;
  IDispatch& sm = *searchManager_.dispatch;
  try {
    const std::string action = PropertyText(sm, "SMAction");
    if (action == "ViewImage") {
      const std::int32_t image = GetProperty(sm, "ImageID").ToInt32();
      const std::string pages = PropertyText(sm, "Pages");
      Say("  view image " + std::to_string(image) + " pages " + pages);
      ViewImage(image, pages, currentOrder_);
    } else if (action == "ViewHTML") {
      Say("  view page " + PropertyText(sm, "LinkURI"));
    } else {
      Say("  action " + action);
    }
  } catch (const std::exception& e) {
    Say(std::string("  the request failed: ") + e.what());
  }
}

void THostWindow::PrintMessages() {
  for (const auto& m : lib_.Host().TakeMessages()) Say("message: " + m);
}

void THostWindow::PrintOrders() {
  auto* list = orders_.Find<QListWidget>("lstOrders");
  for (int i = 0; list && i < list->count(); ++i)
    Say("orders: " + list->item(i)->text().toStdString());
}

void THostWindow::SetUnattended(bool on) { lib_.Host().SetUnattended(on); }

}  // namespace corvinel::tools
