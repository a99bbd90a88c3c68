#pragma once
// Shared set-up of the settings, cache, mail and log tests: a temporary root, a pinned clock,
// the service running in-process on a free port with one fixture folder, and a client whose
// two base addresses the service tells apart ("/link" and "/home").
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

inline fs::path SettingsFixtures() { return fs::path(CORVINEL_FIXTURES) / "client" / "settings"; }

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class ClientHarness : public ::testing::Test {
 protected:
  // The fixture sub-folder the service answers from ("" = every action answers empty).
  virtual std::string FixtureFolder() const { return ""; }

  void SetUp() override {
    ::unsetenv("UserProfile");
    // 5 March 2024, 9:30:00 AM
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(9, 30, 0, 0); });

    tools::TServiceOptions options;
    if (!FixtureFolder().empty()) options.Fixtures = SettingsFixtures() / FixtureFolder();
    service_ = std::make_unique<tools::TService>(options);
    service_->Start();

    client_ = MakeClient();
  }

  void TearDown() override {
    client_.reset();
    service_->Stop();
    service_.reset();
    rtl::SetClock({});
  }

  std::unique_ptr<TSearchManagerClient> MakeClient() const {
    auto client = std::make_unique<TSearchManagerClient>();
    client->LinkURI = service_->BaseURL("/link");
    client->HomeURI = service_->BaseURL("/home");
    client->County = "Dakota";
    client->UserID = "u17";
    client->UserName = "Pat Examiner";
    client->Compression = 1;
    client->Order->OrderInfo().OrderID() = "ORD-1";
    client->Order->OrderInfo().Company() = "Acme Title";
    return client;
  }

  std::vector<tools::TServiceRequest> Requests() const { return service_->Requests(); }
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    return actions;
  }

  // Answers one action with a fixed body.
  void Answer(const std::string& action, std::string body, int status = 200,
              std::string reason = "") {
    service_->SetHandler(action,
                         [body = std::move(body), status, reason](const tools::TServiceRequest&) {
                           return tools::TServiceAnswer{status, reason, body};
                         });
  }

  // Switches the diagnostic log on through "corvnl.ini" in the Windows folder.
  static void SwitchTraceOn() {
    WriteBytes(sys::WindowsFolder() / "corvnl.ini", "[CORVINEL]\r\nIsInDebug=True\r\n");
  }
  static fs::path LogFile() {
    return sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log");
  }

  TTempRoot root_{"cvl-settings"};
  std::unique_ptr<tools::TService> service_;
  std::unique_ptr<TSearchManagerClient> client_;
};

}  // namespace corvinel::testing
