#pragma once
// The SearchManager control: the form that holds the search-manager frame, its dispatch
// interface ISearchManager, its events ISearchManagerEvents and its class factory.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"

class QObject;
class QWidget;

namespace corvinel {

class TfraSearchManager;
class TIndex;
class TSearchManagerForm;

// Border styles and print scales of the form's standard properties.
enum TxActiveFormBorderStyle : int32_t { afbNone = 0, afbSingle = 1, afbSunken = 2, afbRaised = 3 };
enum TxPrintScale : int32_t { poNone = 0, poProportional = 1, poPrintToFit = 2 };

// Event dispids of ISearchManagerEvents.
enum TSearchManagerEvent : com::DispId {
  evOnActivate = 1, evOnClick = 2, evOnCreate = 3, evOnDblClick = 5, evOnDestroy = 6,
  evOnDeactivate = 7, evOnKeyPress = 11, evOnPaint = 16,
};

class TSearchManager : public com::DispatchObject {
 public:
  TSearchManager();
  ~TSearchManager() override;

  // ---- fields ----
  std::string SMAction;
  int32_t ImageID = 0;
  std::string HomeURI;
  std::string OrderId;
  std::string SearchMode;
  std::string LinkURI;
  std::string UserId;
  std::string UserName;
  std::string Buyer;
  std::string Pages;
  std::string CompanyName;
  // A copy of the record of the last view-image request that came from a results grid; the
  // Last properties read it ("" while none is held).
  std::unique_ptr<TIndex> LastRecord;

  // ---- form properties that are plain values ----
  bool AutoScroll = false;
  bool AutoSize = false;
  int32_t AxBorderStyle = afbNone;
  bool KeyPreview = false;
  int32_t PixelsPerInch = 96;
  int32_t PrintScale = poProportional;
  bool Scaled = false;
  bool DropTarget = false;
  std::string HelpFile;
  bool DoubleBuffered = false;
  int16_t Cursor = 0;

  // Loads one order: a new client for the frame, then the order load (see the interface).
  void Display(const std::string& AOrderId, const std::string& County);
  void RequestViewImage(QObject* Sender, int32_t AImageID, const std::string& APages);
  void RequestViewHTML(QObject* Sender, const std::string& Url);

  std::string LastStreetAddress() const;
  std::string LastCity() const;
  std::string LastState() const;
  std::string LastZip() const;
  std::string LastPID() const;

  QWidget& Form() const;
  TfraSearchManager& fraSearchManager() const { return *frame_; }
  com::ConnectionPoint& Events() { return events_; }
  // Fires an event when a host listens; events without a sink are skipped.
  void FireEvent(com::DispId Id);
  void FireEvent(com::DispId Id, com::Arguments& Args);

  bool Supports(const com::InterfaceId& iid) const override;
  com::ConnectionPoint* FindConnectionPoint(const com::InterfaceId& iid) override;

 protected:
  const com::DispatchTable& Table() const override;
  com::InterfaceId DispatchInterface() const override;

 private:
  friend class TSearchManagerForm;
  std::unique_ptr<TSearchManagerForm> form_;
  TfraSearchManager* frame_ = nullptr;  // child of the form
  com::ConnectionPoint events_;
};

// The type library's entry of the control.
com::CoClassInfo SearchManagerCoClass();
// The control's class factory (toolbox bitmap 6, status flags 12000 hex, single-threaded).
std::shared_ptr<com::ClassFactory> MakeSearchManagerFactory();
// Adds the unit "SearchManagerImpl" (stage Controls) to com::Units(): its initialization
// registers the factory with com::Server(), its finalization removes it. Call once.
void RegisterSearchManagerUnit();

}  // namespace corvinel
