// The registry file on arbitrary bytes: every key opens and every value reads as each type or
// is refused with a corvinel::Exception, never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/FuzzScratch.h"

namespace {

using corvinel::sys::TRegistry;

void ReadKey(const std::string& key, int depth) {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(key)) return;
  for (const std::string& name : registry.GetValueNames()) {
    try {
      registry.ReadString(name);
    } catch (const corvinel::Exception&) {
    }
    try {
      registry.ReadInteger(name);
    } catch (const corvinel::Exception&) {
    }
    try {
      registry.ReadFloat(name);
    } catch (const corvinel::Exception&) {
    }
  }
  if (depth == 0) return;
  for (const std::string& sub : registry.GetKeyNames()) ReadKey(key + "\\" + sub, depth - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = corvinel::testing::FuzzScratch() / "registry" / "HKEY_CURRENT_USER.ini";
  if (!corvinel::testing::WriteFuzzFile(file, data, size)) return 0;
  try {
    ReadKey("\\", 3);
  } catch (const corvinel::Exception&) {
    // a key name the file holds but no key path can carry
  }
  return 0;
}
