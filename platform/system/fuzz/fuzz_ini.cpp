// The INI reader on an arbitrary file: every section and key reads, and what was read writes
// out and settles (the second and third files written are equal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/system/IniDocument.h"
#include "platform/system/System.h"
#include "tests/support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  using corvinel::sys::TIniFile;
  using corvinel::sys::detail::TIniDocument;
  const fs::path file = corvinel::testing::FuzzScratch() / "fuzz.ini";
  if (!corvinel::testing::WriteFuzzFile(file, data, size)) return 0;
  const TIniFile ini(file);
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section)) {
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
    }
  const fs::path second = corvinel::testing::FuzzScratch() / "second.ini";
  const fs::path third = corvinel::testing::FuzzScratch() / "third.ini";
  TIniDocument::Load(file).Save(second);
  TIniDocument::Load(second).Save(third);
  std::string a, b;
  if (!corvinel::sys::ReadFile(second, a) || !corvinel::sys::ReadFile(third, b) || a != b)
    std::abort();
  return 0;
}
