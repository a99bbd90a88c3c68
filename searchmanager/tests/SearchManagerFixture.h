/*
 * Builds a fresh world for each test: a temporary root, a scripted UI, a service running in the
 * test's own process and a control that talks to it. Tests drive the control by property and
 * method names, as a host would, then look at its tree, the requests the service received and the
 * events the sink recorded. The settings strings are shared with the service handlers, so a test
 * changes them before the call that loads settings. TearDown takes things apart from the control
 * outwards.
 */
#pragma once
// The SearchManager control made through its factory, its host's event sink, and the service
// program in-process with the overlays each test lays over the settings lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchManagerImpl.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;
using com::Variant;

// One event as the host saw it. For events other than evOnDblClick just Id is filled; the rest
// stays empty or 0.
struct FiredEvent {
  com::DispId Id;
  std::string SMAction;
  int32_t ImageID;
  std::string Pages;
  std::string LinkURI;
};

class SearchManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dates and times must not depend on the machine's zone; tzset makes the C library take up the
    // changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    root_ = rootFolder_.emplace("corvinel-sm").Path();
    scoped_ = std::make_unique<ui::TScopedUi>(ui_);

    tools::TServiceOptions options;
    options.Fixtures = fs::path(CORVINEL_FIXTURES) / "searchmanager";
    options.HoldLimit = std::chrono::milliseconds(2000);
    service_ = std::make_unique<tools::TService>(options);
    service_->Start();

    control_ =
        testing::CreateControl<TSearchManager>(*MakeSearchManagerFactory(), IID_ISearchManager);
    // A fatal failure here skips the test body but still runs TearDown, which is why that checks
    // control_ before using it.
    ASSERT_TRUE(control_);
    // The service lays its overlays over the settings list the client sends.
    auto overlay = [](std::string* extra) {
      // Holds a pointer, not a copy, so the string is read at each request and a test may assign
      // it after SetUp.
      return [extra](const tools::TServiceRequest& r) {
        rtl::TStringList list;
        list.SetText(r.Body);
        rtl::TStringList more;
        more.SetText(*extra);
        // With masterSettings_ at its default there is one pass, setting EffectiveDate to
        // 01/10/2024 in the answer.
        for (int i = 0; i < more.Count(); ++i)
          list.SetValues(more.Names(i), more.ValueFromIndex(i));
        tools::TServiceAnswer a;
        a.Body = list.Text();
        return a;
      };
    };
    service_->SetHandler("LOADCOUNTYMASTEROPTIONS", overlay(&masterSettings_));
    service_->SetHandler("LOADCOUNTYOPTIONS", overlay(&countySettings_));
    Set("HomeURI", service_->BaseURL("/home"));
    Set("LinkURI", service_->BaseURL("/link"));
    Set("UserId", "u17");
    Set("UserName", "Jane Examiner");
    Set("CompanyName", "Acme Title");

    auto handler = [this](com::DispId id, com::TArguments&) {
      // The host reads the request's properties inside its handler.
      if (id != evOnDblClick) {
        events_.push_back({id, "", 0, "", ""});
        return;
      }
      // Read while the event is being fired, so later changes to the properties don't alter the
      // record.
      events_.push_back({id, Get("SMAction"), com::GetProperty(*control_, "ImageID").ToInt32(),
                         Get("Pages"), Get("LinkURI")});
    };
    testing::AdviseSink(*control_, DIID_ISearchManagerEvents, handler, cookie_);
  }

  void TearDown() override {
    // The handler uses this fixture and the control, so it is disconnected before either goes. The
    // service stops after the control, which can still reach it while being destroyed.
    if (control_) control_->Events().Unadvise(cookie_);
    control_.reset();
    service_->Stop();
    scoped_.reset();
    rootFolder_.reset();
  }

  void Set(const std::string& name, const std::string& value) {
    com::SetProperty(*control_, name, Variant::FromAnsi(value));
  }
  std::string Get(const std::string& name) { return com::GetProperty(*control_, name).ToAnsi(); }
  void Display(const std::string& order, const std::string& county = "Du Page") {
    com::CallMethod(*control_, "Display", {Variant::FromAnsi(order), Variant::FromAnsi(county)});
  }
  void Answer(const std::string& action, const std::string& body) {
    // The body is copied: unlike the settings overlays, the answer stays as it was at this call.
    service_->SetHandler(action, [body](const tools::TServiceRequest&) {
      tools::TServiceAnswer a;
      a.Body = body;
      return a;
    });
  }
  TfraSearchManager& Frame() { return control_->fraSearchManager(); }
  // "caption" for roots, "  caption" per level below, in absolute order.
  std::vector<std::string> Tree() {
    std::vector<std::string> lines;
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes()) {
      int depth = 0;
      for (ui::TTreeNode* p = node->Parent(); p; p = p->Parent()) ++depth;
      lines.push_back(std::string(2 * depth, ' ') + node->Text());
    }
    return lines;
  }
  std::vector<std::string> Actions() {
    std::vector<std::string> actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    return actions;
  }
  ui::TTreeNode* NodeNamed(const std::string& text) {
    // A prefix test at position 0, first match in tree order: "Bk 1" would also take "Bk 12".
    // Callers must expect null when nothing matches.
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes())
      if (node->Text().rfind(text, 0) == 0) return node;
    return nullptr;
  }

  std::optional<testing::TTempRoot> rootFolder_;
  fs::path root_;
  TScriptedGuiResponder ui_;
  std::unique_ptr<ui::TScopedUi> scoped_;
  std::unique_ptr<tools::TService> service_;
  std::shared_ptr<TSearchManager> control_;
  std::uint32_t cookie_ = 0;
  std::string masterSettings_ = "EffectiveDate=01/10/2024\r\n";
  std::string countySettings_;
  std::vector<FiredEvent> events_;
};

}  // namespace corvinel::testing
