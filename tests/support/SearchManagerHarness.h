#pragma once
// The search-manager control on the control harness: made through its factory over the service's
// search-manager fixtures, configured as a host would, with the test's texts laid over the
// settings lists the client sends (masterSettings_, countySettings_) and every event the host
// sees kept in events_.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Tree.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchManagerImpl.h"
#include "tests/support/ControlHarness.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;
using com::Variant;

struct FiredEvent {
  com::DispId Id;
  std::string SMAction;
  int32_t ImageID;
  std::string Pages;
  std::string LinkURI;
};

class SearchManagerTest : public TControlHarness<TSearchManager> {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    TControlHarness::SetUp();

    tools::TServiceOptions options = ServiceOptions();
    options.Fixtures = fs::path(CORVINEL_FIXTURES) / "searchmanager";
    tools::TService& service = MakeService(options);
    service.SetHandler("LOADCOUNTYMASTEROPTIONS", Overlay(&masterSettings_));
    service.SetHandler("LOADCOUNTYOPTIONS", Overlay(&countySettings_));
    StartService();

    MakeControl(*MakeSearchManagerFactory(), IID_ISearchManager);
    ASSERT_TRUE(control_);
    Set("HomeURI", service_->BaseURL("/home"));
    Set("LinkURI", service_->BaseURL("/link"));
    Set("UserId", "u17");
    Set("UserName", "Jane Examiner");
    Set("CompanyName", "Acme Title");

    Advise(DIID_ISearchManagerEvents, [this](com::DispId id, com::TArguments&) {
      // The host reads the request's properties inside its handler.
      if (id != evOnDblClick) {
        events_.push_back({id, "", 0, "", ""});
        return;
      }
      events_.push_back({id, Get("SMAction"), com::GetProperty(*control_, "ImageID").ToInt32(),
                         Get("Pages"), Get("LinkURI")});
    });
  }

  // The host unadvises before it lets the control go: no event of its going reaches the sink.
  void TearDown() override {
    if (control_) control_->Events().Unadvise(cookie_);
    TControlHarness::TearDown();
  }

  void Display(const std::string& order, const std::string& county = "Du Page") {
    com::CallMethod(*control_, "Display", {Variant::FromAnsi(order), Variant::FromAnsi(county)});
  }
  void Answer(const std::string& action, const std::string& body) {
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
  ui::TTreeNode* NodeNamed(const std::string& text) {
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes())
      if (node->Text().rfind(text, 0) == 0) return node;
    return nullptr;
  }

  std::string masterSettings_ = "EffectiveDate=01/10/2024\r\n";
  std::string countySettings_;
  std::vector<FiredEvent> events_;

 private:
  // A settings list comes back as the client sent it with the lines of *extra laid over it.
  static tools::TActionHandler Overlay(const std::string* extra) {
    return [extra](const tools::TServiceRequest& r) {
      rtl::TStringList list;
      list.SetText(r.Body);
      rtl::TStringList more;
      more.SetText(*extra);
      for (int i = 0; i < more.Count(); ++i) list.SetValues(more.Names(i), more.ValueFromIndex(i));
      tools::TServiceAnswer a;
      a.Body = list.Text();
      return a;
    };
  }
};

}  // namespace corvinel::testing
