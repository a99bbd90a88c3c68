#pragma once
// A client wired to the search-manager service running in this process, with the root folder
// in a temporary directory, a pinned clock and the scripted responder as its user.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TempFolder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

inline fs::path ClientFixtures(const std::string& name) {
  return fs::path(CORVINEL_FIXTURES) / "client" / name;
}

class ClientTest : public ::testing::Test {
 protected:
  // 4 March 2024, 1:05:09 PM: the time every report and event of these tests carries.
  static rtl::TDateTime PinnedTime() {
    return rtl::EncodeDate(2024, 3, 4) + rtl::EncodeTime(13, 5, 9, 0);
  }

  // A test may run TearDown and SetUp again for a fresh root, service and client.
  void SetUp() override {
    root_.emplace("corvinel-client");
    rtl::SetClock([] { return PinnedTime(); });
  }

  void TearDown() override {
    client_.reset();
    if (service_) service_->Stop();
    service_.reset();
    rtl::SetClock({});
    root_.reset();
  }

  // Starts the service (fixtures from tests/fixtures/client/<fixtures>, none when empty) and
  // makes a client of it: link "/link", home "/home".
  TSearchManagerClient& Start(const std::string& fixtures = "") {
    tools::TServiceOptions options;
    if (!fixtures.empty()) options.Fixtures = ClientFixtures(fixtures);
    options.HoldLimit = std::chrono::milliseconds(3000);
    service_ = std::make_unique<tools::TService>(options);
    service_->Start();
    client_ = std::make_unique<TSearchManagerClient>();
    auto& c = *client_;
    c.LinkURI = service_->BaseURL("/link");
    c.HomeURI = service_->BaseURL("/home");
    c.County = "Du Page&Co";
    c.UserID = "u17";
    c.UserName = "Jane Examiner";
    c.Order->OrderInfo().OrderID() = "1001";
    c.Order->OrderInfo().Company() = "Smith & Co.";
    c.Compression = 1;
    c.Ui = &ui_;
    // A loaded settings list, so that operations reading a setting send nothing for it.
    c.Settings.SetText("IISMaxLength=0\r\nEffectiveDate=none\r\n");
    return c;
  }

  tools::TService& Service() { return *service_; }
  TSearchManagerClient& Client() { return *client_; }
  TScriptedResponder& Ui() { return ui_; }
  const fs::path& Root() const { return root_->Path(); }

  std::vector<tools::TServiceRequest> Requests() const { return service_->Requests(); }
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    return actions;
  }
  std::vector<tools::TServiceRequest> RequestsOf(const std::string& action) const {
    std::vector<tools::TServiceRequest> found;
    for (const auto& r : service_->Requests())
      if (r.Action == action) found.push_back(r);
    return found;
  }

  // Answers one action with a fixed text.
  void Answer(const std::string& action, const std::string& body) {
    service_->SetHandler(action, [body](const tools::TServiceRequest&) {
      tools::TServiceAnswer a;
      a.Body = body;
      return a;
    });
  }
  void Fail(const std::string& action, const std::string& rule) {
    service_->SetFailure(action, tools::ParseFailRule(rule));
  }

 private:
  std::optional<TTempRoot> root_;
  std::unique_ptr<tools::TService> service_;
  std::unique_ptr<TSearchManagerClient> client_;
  TScriptedResponder ui_;
};

}  // namespace corvinel::testing
