#pragma once
// The order-list control on the control harness: the service answers the order list and the
// quick-image search with the test's texts and lays the test's settings over the lists sent
// (an empty value removes a setting); the event sink records every request together with the
// properties the host would read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <mutex>
#include <string>
#include <vector>

#include "orderform/ClassIds.h"
#include "orderform/OrderForm.h"
#include "platform/com/Server.h"
#include "platform/ui/QtText.h"
#include "tests/support/ControlHarness.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

// What the host saw when the control fired an event.
struct TFired {
  com::DispId Id = 0;
  std::string Act;
  std::string OrderId;
  std::string ImageID;
  int BusyDepth = 0;
};

class OrderFormTest : public TControlHarness<TOrderForm> {
 protected:
  static void SetUpTestSuite() {
    RegisterOrderFormUnit();
    com::Units().Initialize();
  }
  static void TearDownTestSuite() { com::Units().Finalize(); }

  void SetUp() override {
    TControlHarness::SetUp();
    tools::TService& service = MakeService(ServiceOptions());
    service.SetHandler("LOADCOUNTYMASTEROPTIONS", SettingsOverlay(""));
    service.SetHandler("LOADCOUNTYOPTIONS", SettingsOverlay(""));
    // A save is answered with the saved order.
    service.SetHandler("SAVEORDERINFO", [](const tools::TServiceRequest&) {
      return tools::TServiceAnswer{200, "",
                                   "<Body><ORDER><ORDERINFO RecordID=\"12\"/></ORDER></Body>"};
    });
    service.SetHandler("GETORDERS", [this](const tools::TServiceRequest&) {
      std::lock_guard<std::mutex> hold(lock_);
      return tools::TServiceAnswer{200, "", orders_};
    });
    service.SetHandler("QUICKIMAGESEARCH", [this](const tools::TServiceRequest&) {
      std::lock_guard<std::mutex> hold(lock_);
      return tools::TServiceAnswer{200, "", quickImage_};
    });
    StartService();

    MakeControl(CLSID_OrderForm, IID_IOrderForm);
    ASSERT_TRUE(control_);
    // Requests only: the form's other events (paint, activation, destruction) carry none.
    Advise(DIID_IOrderFormEvents, [this](com::DispId id, com::TArguments&) {
      if (id != evOnDblClick) return;
      TFired f;
      f.Id = id;
      f.Act = Get("Act");
      f.OrderId = Get("OrderId");
      f.ImageID = Get("ImageID");
      f.BusyDepth = ui_.BusyDepth();
      fired_.push_back(f);
    });
  }

  // ---- the host's side ----
  com::IDispatch& Dispatch() { return *control_; }
  // All six configuring properties, the user name with blanks around it.
  void Configure() {
    Set("HomeURI", service_->BaseURL("/home"));
    Set("LinkURI", service_->BaseURL("/link"));
    Set("County", "Du Page");
    Set("UserName", "  Jane Examiner ");
    Set("UserId", "u17");
    Set("Company", "Smith & Co.");
  }
  void Orders(const std::string& answer) {
    std::lock_guard<std::mutex> hold(lock_);
    orders_ = answer;
  }
  void QuickImage(const std::string& answer) {
    std::lock_guard<std::mutex> hold(lock_);
    quickImage_ = answer;
  }

  // ---- the form ----
  template <class W = QWidget>
  W* Find(const char* name) {
    W* w = control_->Widget()->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  QListWidget* List() { return Find<QListWidget>("lstOrders"); }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->count(); ++i)
      out.push_back(ui::FromQString(List()->item(i)->text()));
    return out;
  }
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
  void Type(const char* edit, const std::string& text) {
    Find<QLineEdit>(edit)->setText(ui::ToQString(text));
  }
  bool Shown(const char* name) { return !Find(name)->isHidden(); }
  bool Enabled(const char* name) { return Find(name)->isEnabled(); }

  std::vector<TFired> fired_;
  std::string orders_;
  std::string quickImage_;
};

}  // namespace corvinel::testing
