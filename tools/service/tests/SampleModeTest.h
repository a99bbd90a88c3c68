#pragma once
// The sample service on a fresh root, reached through the service client as the controls reach
// it, with the plant it serves generated once more for the tests to pick records from.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "tests/support/TempFolder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

class SampleModeTest : public ::testing::Test {
 protected:
  void SetUp() override { StartService(); }
  void TearDown() override { service_.reset(); }

  void StartService(const fs::path& fixtures = {}) {
    service_.reset();
    TServiceOptions options;
    options.Fixtures = fixtures;
    service_ = std::make_unique<TService>(options);
    InstallSampleMode(*service_, root_.Path(), fixtures);
    service_->Start();
  }

  std::unique_ptr<TSearchManagerClient> Client(const std::string& order = kDemoOrder) {
    auto c = std::make_unique<TSearchManagerClient>();
    c->LinkURI = c->HomeURI = service_->BaseURL("/link");
    c->County = kSampleCounty;
    c->UserID = kDemoUser;
    c->UserName = kDemoUserName;
    c->Compression = 1;
    c->Order->OrderInfo().OrderID() = order;
    c->Order->OrderInfo().Company() = kDemoCompany;
    return c;
  }

  int Count(const std::string& action) const {
    int n = 0;
    for (const auto& r : service_->Requests()) n += r.Action == action;
    return n;
  }

  // The plant is posted through its last filing (mm/dd/yyyy).
  std::string LatestFiling() const {
    std::string latest;
    auto key = [](const std::string& d) {
      return d.substr(6, 4) + d.substr(0, 2) + d.substr(3, 2);
    };
    for (int i = 0; i < plant_.Records().Count(); ++i) {
      const std::string& filed = plant_.Records().Items(i)->FiledDate();
      if (latest.empty() || key(filed) > key(latest)) latest = filed;
    }
    return latest;
  }

  corvinel::testing::TTempFolder root_{"corvinel-sample"};
  std::unique_ptr<TService> service_;
  TSamplePlant plant_;  // the same records the service generates
};

}  // namespace corvinel::tools
