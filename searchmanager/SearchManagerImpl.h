#pragma once
// The SearchManager control: the form that holds the search-manager frame, its dispatch
// interface ISearchManager, its events ISearchManagerEvents and its class factory.
#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/com/Server.h"
#include "platform/form/FormControl.h"

class QObject;
class QWidget;

namespace corvinel {

class TfraSearchManager;
class TIndex;
class TSearchManagerForm;

// Border styles and print scales of the form's standard properties.
using enum ui::TxActiveFormBorderStyle;
using enum ui::TxPrintScale;

// Event dispids of ISearchManagerEvents: the standard form events.
using enum ui::TFormEvent;

class TSearchManager : public ui::TFormControl {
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

  // Loads one order: a new client for the frame, then the order load (see the interface).
  void Display(const std::string& AOrderId, const std::string& County);
  void RequestViewImage(QObject* Sender, int32_t AImageID, const std::string& APages);
  void RequestViewHTML(QObject* Sender, const std::string& Url);

  std::string LastStreetAddress() const;
  std::string LastCity() const;
  std::string LastState() const;
  std::string LastZip() const;
  std::string LastPID() const;

  // Throws Exception once the window has been destroyed (a host's window may take it along).
  QWidget& Form() const;
  QWidget* Widget() const;  // the form; null once it has been destroyed
  TfraSearchManager& fraSearchManager() const { return *frame_; }
  // Fires an event when a host listens; events without a sink are skipped.
  void FireEvent(com::DispId Id);
  void FireEvent(com::DispId Id, com::TArguments& Args);

 protected:
  const com::TDispatchTable& Table() const override;

 private:
  friend class TSearchManagerForm;
  // Throws Exception once the window is gone.
  TSearchManagerForm& TheForm() const;
  // A host that embeds the form may destroy it with its own window before the control goes.
  QPointer<TSearchManagerForm> form_;
  TfraSearchManager* frame_ = nullptr;  // child of the form
};

// The type library's entry of the control.
com::TCoClassInfo SearchManagerCoClass();
// The control's class factory (toolbox bitmap 6, status flags 12000 hex, single-threaded).
std::shared_ptr<com::TClassFactory> MakeSearchManagerFactory();
// Adds the unit "SearchManagerImpl" (stage Controls) to com::Units(): its initialization
// registers the factory with com::Server(), its finalization removes it. A second call does
// nothing.
void RegisterSearchManagerUnit();

}  // namespace corvinel
