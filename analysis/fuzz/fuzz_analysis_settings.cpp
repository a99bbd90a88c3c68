// The analysis settings text as the service sends it (SASETTINGSLOAD) on arbitrary text: read
// or refused with a corvinel::Exception, never a crash, a leak or another exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/Analysis.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvinel::TAnalysisManager manager;
  try {
    manager.LoadSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const corvinel::Exception&) {
  }
  return 0;
}
