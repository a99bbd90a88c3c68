#pragma once
// The sample service in this process, with a client signed in to the sample county.
#include <filesystem>
#include <memory>
#include <string>

#include "client/SearchManagerClient.h"
#include "tests/support/ControlHarness.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

struct TSampleCounty {
  explicit TSampleCounty(const std::string& RootName)
      : RootFolder("corvinel-" + RootName), Root(RootFolder.Path()) {
    tools::InstallSampleMode(*Service, Root, {});
    Service->Start();
    Client.LinkURI = Client.HomeURI = Service->BaseURL("/link");
    Client.County = tools::kSampleCounty;
    Client.UserID = tools::kDemoUser;
  }
  ~TSampleCounty() { Service->Stop(); }
  TSampleCounty(const TSampleCounty&) = delete;
  TSampleCounty& operator=(const TSampleCounty&) = delete;

  // How many requests of the action the service has had.
  int Asked(const std::string& Action) const {
    int n = 0;
    for (const auto& r : Service->Requests()) n += r.Action == Action;
    return n;
  }

  TTempRoot RootFolder;  // the system's root while the county lives
  std::filesystem::path Root;
  std::unique_ptr<tools::TService> Service = std::make_unique<tools::TService>();
  TSearchManagerClient Client;
};

}  // namespace corvinel::testing
