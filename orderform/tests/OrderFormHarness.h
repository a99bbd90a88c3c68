/*
 * Runs each test against a new control and a new service in the same process. Tests choose the
 * service's answers through Setting, Orders and QuickImage; the handlers read those fields when a
 * request arrives, so a change takes effect on the next request, and lock_ guards them on both
 * sides. Settings and orders must be in place before Configure, because its last property starts
 * the first load. From then on Click and Type drive the widgets, Get and Set go through IDispatch
 * by name as a host would, and each resulting request to the host lands in fired_.
 */
#pragma once
// The order-list control made through its class factory, wired to the search-manager service
// running in this process, with scripted UI services and an event sink that records every
// request together with the properties the host would read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "orderform/ClassIds.h"
#include "orderform/OrderForm.h"
#include "platform/com/Server.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/ControlHarness.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

// What the host saw when the control fired an event.
struct TFired {
  com::DispId Id = 0;
  std::string Act;
  std::string OrderId;
  std::string ImageID;
  // Nesting of the wait cursor while the event runs: 1 when the control still shows it, 0 when it
  // has already restored the normal one.
  int BusyDepth = 0;
};

class OrderFormTest : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, which works because registering the unit again
  // does nothing. Registration has to come before Initialize, or the class factory that
  // CreateControl needs would be absent.
  static void SetUpTestSuite() {
    RegisterOrderFormUnit();
    com::Units().Initialize();
  }
  static void TearDownTestSuite() { com::Units().Finalize(); }

  void SetUp() override {
    root_ = MakeTestRoot("orderform");
    scoped_ = std::make_unique<ui::TScopedUi>(ui_);

    tools::TServiceOptions options;
    options.HoldLimit = std::chrono::milliseconds(2000);
    service_ = std::make_unique<tools::TService>(options);
    // The settings come back as sent, overlaid with the test's values.
    auto overlay = [this](const tools::TServiceRequest& r) {
      rtl::TStringList list;
      list.SetText(r.Body);
      std::lock_guard<std::mutex> hold(lock_);
      for (const auto& [name, value] : settings_) {
        if (value.empty()) {
          // An empty value removes the key, so the built-in default is gone too.
          const int i = list.IndexOfName(name);
          if (i >= 0) list.Delete(i);
        } else {
          list.SetValues(name, value);
        }
      }
      return tools::TServiceAnswer{200, "", list.Text()};
    };
    service_->SetHandler("LOADCOUNTYMASTEROPTIONS", overlay);
    service_->SetHandler("LOADCOUNTYOPTIONS", overlay);
    service_->SetHandler("GETORDERS", [this](const tools::TServiceRequest&) {
      std::lock_guard<std::mutex> hold(lock_);
      return tools::TServiceAnswer{200, "", orders_};
    });
    service_->SetHandler("QUICKIMAGESEARCH", [this](const tools::TServiceRequest&) {
      std::lock_guard<std::mutex> hold(lock_);
      return tools::TServiceAnswer{200, "", quickImage_};
    });
    service_->Start();

    control_ = CreateControl<TOrderForm>(CLSID_OrderForm, IID_IOrderForm);
    // A failure here leaves SetUp early, yet TearDown still runs, so it must cope with a
    // half-built fixture.
    ASSERT_TRUE(control_);
    // Requests only: the form's other events (paint, activation, destruction) carry none.
    auto handler = [this](com::DispId id, com::TArguments&) {
      if (id != evOnDblClick) return;
      TFired f;
      f.Id = id;
      // Read inside the event, as a host would, because the next request overwrites these
      // properties.
      f.Act = Get("Act");
      f.OrderId = Get("OrderId");
      f.ImageID = Get("ImageID");
      f.BusyDepth = ui_.BusyDepth();
      fired_.push_back(f);
    };
    sink_ = AdviseSink(*control_, DIID_IOrderFormEvents, handler, cookie_);
  }

  void TearDown() override {
    // The control goes first, while the service and the scripted UI it uses still exist; the
    // service is stopped before it is freed.
    control_.reset();
    if (service_) service_->Stop();
    service_.reset();
    scoped_.reset();
    RemoveTestRoot(root_);
  }

  // ---- the host's side ----
  com::IDispatch& Dispatch() { return *control_; }
  std::string Get(const std::string& name) {
    return com::GetProperty(Dispatch(), name).ToAnsi();
  }
  void Set(const std::string& name, const std::string& value) {
    com::SetProperty(Dispatch(), name, com::Variant::FromAnsi(value));
  }
  // All six configuring properties, the user name with blanks around it.
  void Configure() {
    Set("HomeURI", service_->BaseURL("/home"));
    Set("LinkURI", service_->BaseURL("/link"));
    Set("County", "Du Page");
    Set("UserName", "  Jane Examiner ");
    Set("UserId", "u17");
    // The sixth value completes the set, so on a new control this call loads the list; the five
    // before it are only stored.
    Set("Company", "Smith & Co.");
  }
  void Setting(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    settings_[name] = value;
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
    // Names match exactly, including case, as in EdtPage beside edtBook. No match records a
    // failure and returns null.
    W* w = control_->Widget()->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  QListWidget* List() { return Find<QListWidget>("lstOrders"); }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->count(); ++i) out.push_back(ui::FromQString(List()->item(i)->text()));
    return out;
  }
  // QAbstractButton::click does nothing on a disabled button, so a missing effect can also mean
  // that the button was off.
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
  void Type(const char* edit, const std::string& text) {
    Find<QLineEdit>(edit)->setText(ui::ToQString(text));
  }
  // isHidden reports the widget's own state, so the result holds even if the form's window is
  // never put on screen, where isVisible would be false.
  bool Shown(const char* name) { return !Find(name)->isHidden(); }
  bool Enabled(const char* name) { return Find(name)->isEnabled(); }

  std::vector<tools::TServiceRequest> Requests(const std::string& action) {
    std::vector<tools::TServiceRequest> out;
    for (auto& r : service_->Requests())
      if (r.Action == action) out.push_back(r);
    return out;
  }

  fs::path root_;
  TScriptedGuiResponder ui_;
  std::unique_ptr<ui::TScopedUi> scoped_;
  std::unique_ptr<tools::TService> service_;
  std::shared_ptr<TOrderForm> control_;
  std::shared_ptr<com::TFunctionSink> sink_;
  std::uint32_t cookie_ = 0;
  std::vector<TFired> fired_;

  std::mutex lock_;
  std::map<std::string, std::string> settings_;
  std::string orders_;
  std::string quickImage_;
};

}  // namespace corvinel::testing
