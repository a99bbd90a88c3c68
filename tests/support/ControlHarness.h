#pragma once
// The base of every control's test harness (order list, viewer, search manager). Each test gets,
// in this order (and the reverse at TearDown):
//   root_    a fresh temporary folder that is the system's root folder (TTempRoot);
//   ui_      the scripted user (cleared), installed as the process's UI services (scoped_);
//   service_ the search-manager service in this process, on 127.0.0.1;
//   control_ the control made through its class factory, and sink_ the host's event sink.
//
// A harness derives TControlHarness<TTheControl> and in its SetUp:
//   1. TControlHarness::SetUp()  (the root and the scripted user)
//   2. MakeService(ServiceOptions()) - the options may add fixtures; lay handlers (SetHandler,
//      SettingsOverlay, a sample mode on root_->Path()) on it before or after
//   3. StartService()
//   4. MakeControl(clsid, iid) or MakeControl(factory, iid); ASSERT_TRUE(control_)
//   5. optionally Advise(eventsIid, handler)
// TearDown lets the control go first, then the service, the scripted user and the root; a harness
// that overrides it calls TControlHarness::TearDown() last. A test may call TearDown() and SetUp()
// again to start afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ControlFactory.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

template <class TControl>
class TControlHarness : public ::testing::Test {
 protected:
  // The service's options for a control's tests: a "timeout" failure holds 2 seconds.
  static tools::TServiceOptions ServiceOptions() {
    tools::TServiceOptions options;
    options.HoldLimit = std::chrono::milliseconds(2000);
    return options;
  }
  tools::TService& MakeService(const tools::TServiceOptions& options) {
    service_ = std::make_unique<tools::TService>(options);
    return *service_;
  }
  void StartService() { service_->Start(); }

  // The control, kept in control_; null, with a failure recorded, when it cannot be made.
  void MakeControl(const com::ClassId& clsid, const com::InterfaceId& iid) {
    control_ = CreateControl<TControl>(clsid, iid);
  }
  void MakeControl(com::TClassFactory& factory, const com::InterfaceId& iid) {
    control_ = CreateControl<TControl>(factory, iid);
  }
  // The host's event sink on the control's events interface (sink_, cookie_).
  void Advise(const com::InterfaceId& eventsIid, com::TFunctionSink::THandler handler) {
    sink_ = AdviseSink(*control_, eventsIid, std::move(handler), cookie_);
  }

  void SetUp() override {
    root_.emplace("corvinel-control");
    ui_.Clear();
    scoped_.emplace(ui_);
    std::lock_guard<std::mutex> hold(lock_);
    settings_.clear();
  }
  void TearDown() override {
    control_.reset();
    if (service_) service_->Stop();
    service_.reset();
    scoped_.reset();
    root_.reset();
  }

  // ---- the host's side: properties by name, as ANSI text ----
  std::string Get(const std::string& name) { return com::GetProperty(*control_, name).ToAnsi(); }
  void Set(const std::string& name, const std::string& value) {
    com::SetProperty(*control_, name, com::Variant::FromAnsi(value));
  }

  // ---- the settings lists the service sends back ----
  // A test's value for one setting, laid over the list by SettingsOverlay.
  void Setting(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    settings_[name] = value;
  }
  // A handler for a settings action: the list comes back as the client sent it, overlaid with
  // the test's settings; a setting whose value is removeMark is taken out of the list (so its
  // built-in default is gone too).
  tools::TActionHandler SettingsOverlay(const std::string& removeMark) {
    return [this, removeMark](const tools::TServiceRequest& r) {
      rtl::TStringList list;
      list.SetText(r.Body);
      std::lock_guard<std::mutex> hold(lock_);
      for (const auto& [name, value] : settings_) {
        if (value == removeMark) {
          const int i = list.IndexOfName(name);
          if (i >= 0) list.Delete(i);
        } else {
          list.SetValues(name, value);
        }
      }
      return tools::TServiceAnswer{200, "", list.Text()};
    };
  }

  // ---- what the service was asked ----
  std::vector<tools::TServiceRequest> Requests(const std::string& action) {
    std::vector<tools::TServiceRequest> out;
    for (auto& r : service_->Requests())
      if (r.Action == action) out.push_back(r);
    return out;
  }
  std::vector<std::string> Actions() {
    std::vector<std::string> actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    return actions;
  }

  std::optional<TTempRoot> root_;
  TScriptedGuiResponder ui_;
  std::optional<ui::TScopedUi> scoped_;
  std::unique_ptr<tools::TService> service_;
  std::shared_ptr<TControl> control_;
  std::shared_ptr<com::TFunctionSink> sink_;
  std::uint32_t cookie_ = 0;
  // Guards what the service's threads read: the settings and whatever a harness adds.
  std::mutex lock_;
  std::map<std::string, std::string> settings_;
};

}  // namespace corvinel::testing
