#pragma once
// The examiner's window: the order list on the left; on the right the search manager and the
// image viewer as pages, the one the last request went to in front. The controls come from the
// loaded library by class id; the host sets their properties by name and acts on their events.
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComAdapter.h"
#include "tools/host/ControlLibrary.h"
#include "tools/host/HostOptions.h"
#include "tools/host/PropertiesDialog.h"

class QTabWidget;

namespace corvinel::tools {

// Where the host keeps a control it created: the control, its dispatch interface and the
// connection of the host's sink to its events.
struct TControl {
  std::shared_ptr<com::IControlHandle> handle;
  std::shared_ptr<com::IDispatch> dispatch;
  const com::InterfaceId* events = nullptr;
  std::uint32_t cookie = 0;

  explicit operator bool() const { return handle != nullptr; }
  QWidget* Widget() const { return handle ? handle->Widget() : nullptr; }
  // The control's child widget of that name and type, or null.
  template <class W>
  W* Find(const char* name) const {
    QWidget* w = Widget();
    return w ? w->findChild<W*>(name) : nullptr;
  }
  void Connect(const char* name, const com::InterfaceId& eventsIid,
               std::function<void(com::DispId)> handler);
  void Release();
};

// The window's size where Free is the screen's free area less the window's frame. On a display
// the window takes that area unless a size was asked for; a window larger than it hides the
// bottom of the controls (the search manager's tool bar and hit count, the scroll bars), so a
// size asked for keeps within it. Offscreen (no real screen) and in the walk (whose screenshots
// have one size) the size asked for, or 1280x800, holds.
QSize FittedWindowSize(const THostOptions& o, bool Display, QSize Free);

// A property of a control read as text.
std::string PropertyText(com::IDispatch& control, const char* name);

class THostWindow {
 public:
  THostWindow(THostOptions options, TControlLibrary& library);

  // Creates the controls, connects their events and shows the window; false when the order
  // list or the search manager cannot be created.
  bool Open();
  // Tells the controls who works where (the order list loads then) and prints the messages
  // they raised; false when a property is refused.
  bool Configure();
  // Hands the controls back before the library goes.
  void Release();

  const TControl& Orders() const { return orders_; }
  const TControl& SearchManager() const { return searchManager_; }
  const TControl& Viewer() const { return viewer_; }
  QMainWindow& Window() { return window_; }
  QTabWidget* Pages() const { return pages_; }
  // The order the search manager shows (empty until one is opened).
  const std::string& CurrentOrder() const { return currentOrder_; }
  // The image the viewer was last asked to show; 0 before any.
  std::int32_t ShownImage() const { return shownImage_; }
  // The control's page in front.
  void ShowPage(const TControl& control);
  // The property sheet of a control the Controls menu opened, or null.
  TPropertiesDialog* Sheet(const std::string& name) const;
  void PrintMessages();
  void PrintOrders();
  // Unattended, the controls' message boxes and prompts are answered at once.
  void SetUnattended(bool on);

 private:
  bool Create(TControl& control, const com::ClassId& clsid, const char* name);
  void BuildWindow();
  TPropertiesDialog* ShowProperties(TControl& control, const char* name);
  void OnOrderFormEvent(com::DispId id);
  void OpenOrder(const std::string& order);
  void ConnectSearchManager();
  void ConfigureSearchManager();
  // True when the order list holds that order.
  bool Listed(const std::string& order) const;
  void CloseOrder();
  void FitScreen();
  void ViewImage(std::int32_t image, const std::string& pages, const std::string& order);
  void OnSearchManagerEvent(com::DispId id);

  THostOptions o_;
  TControlLibrary& lib_;
  QMainWindow window_;
  QTabWidget* pages_ = nullptr;
  TControl orders_, searchManager_, viewer_;
  std::vector<TControl> closed_;  // search managers of deleted orders
  std::map<std::string, QPointer<TPropertiesDialog>> sheets_;
  std::string currentOrder_;
  std::int32_t shownImage_ = 0;
};

}  // namespace corvinel::tools
