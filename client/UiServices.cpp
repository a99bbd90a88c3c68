/*
 * Holds one process-wide pointer to the UI services and answers with a silent built-in object
 * while it is null, so callers need no null check.
 */
#include "client/UiServices.h"

#include <atomic>

namespace corvinel {
namespace {

class THeadlessUi final : public IUiServices {
 public:
  bool PromptDate(const std::string&, const std::string&, std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

THeadlessUi gHeadless;
std::atomic<IUiServices*> gInstalled{nullptr};

}  // namespace

IUiServices& DefaultUiServices() {
  IUiServices* installed = gInstalled.load();
  return installed ? *installed : gHeadless;
}

// Only the address is stored, so Services must outlive its installation.
void SetDefaultUiServices(IUiServices* Services) { gInstalled.store(Services); }

}  // namespace corvinel
