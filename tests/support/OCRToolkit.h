#pragma once
// An OCR toolkit library installed as the system finds it: the registry names its folder under
// the test's root, and the library sits there under its platform name.
#include <filesystem>
#include <string>

#include "imaging/ocr/gui/RTK.h"
#include "platform/system/System.h"

namespace corvinel::testing {

inline constexpr const char* kOCRFolder = "C:\\Program Files\\Velmor\\OCR";

inline void InstallOCRToolkit(const std::filesystem::path& Library) {
  sys::TRegistry registry(sys::TRootKey::LocalMachine);
  registry.OpenKey("\\Software\\Velmor\\OCR", true);
  registry.WriteString("Path", std::string(kOCRFolder) + "\\");
  registry.CloseKey();
  const std::filesystem::path folder = sys::MapWindowsPath(kOCRFolder);
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / kOCRToolkitFile);
  std::filesystem::create_symlink(Library, folder / kOCRToolkitFile);
}

}  // namespace corvinel::testing
