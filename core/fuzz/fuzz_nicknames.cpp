// The nickname file on arbitrary bytes: it loads (or the built-in groups stand in), and every
// name of it gives its variants, never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/NickNames.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "tests/support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvinel::testing::FuzzScratch();
  if (!corvinel::testing::WriteFuzzFile(corvinel::sys::MakerFolder() / "nickname.dat", data, size))
    return 0;
  corvinel::ResetGlobalNickNames();
  corvinel::TNickNames& names = corvinel::GlobalNickNames();
  names.Load();
  corvinel::rtl::TStringList lines;
  lines.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    const std::string& line = lines[i];
    const std::string first = line.substr(0, line.find('!', 1));
    names.Variants(first);
    names.IsNickOf(first, line);
  }
  return 0;
}
