#include "client/DebugLog.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCitrixKey = "SOFTWARE\\Velmor\\Corvinel\\Citrix";
constexpr const char* kWindowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kDefaultProgramFiles = "C:\\Program Files\\";
constexpr const char* kLogFile = "SearchManagerThick.log";

std::string WithBackslash(std::string text) {
  if (text.empty() || (text.back() != '\\' && text.back() != '/')) text += '\\';
  return text;
}

std::string ReadRegistryString(const char* key, const char* name) {
  try {
    sys::TRegistry reg(sys::TRootKey::LocalMachine);
    if (!reg.OpenKeyReadOnly(key)) return {};
    std::string value = reg.ValueExists(name) ? reg.ReadString(name) : std::string();
    reg.CloseKey();
    return value;
  } catch (const std::exception&) {
    return {};  // an unreadable registry counts as a missing value
  }
}

// A folder given as Windows text under the root. The profile folder may also come as the
// already mapped path when the environment names none.
fs::path FolderOf(const std::string& windowsText, const fs::path& mapped) {
  if (!mapped.empty()) return mapped;
  return sys::MapWindowsPath(windowsText);
}

struct TProfile {
  std::string text;  // Windows text with a trailing "\" (or the mapped path's text)
  fs::path mapped;   // set when the environment names no profile folder
};

TProfile FindProfile() {
  std::string use = ReadRegistryString(kCitrixKey, "UseProfile");
  if (text::UpperCase(text::Trim(use)) != "TRUE") return {};
  std::string env = text::Trim(sys::GetEnv("UserProfile"));
  if (!env.empty()) return {WithBackslash(env), {}};
  // No "UserProfile" on this system: the platform's profile folder stands in for it.
  fs::path folder = sys::ProfileFolder();
  return {folder.string() + "/", folder};
}

}  // namespace

std::string TDebuggingModule::GetProfileDir() { return FindProfile().text; }

std::string TDebuggingModule::GetProgramFilesDir() {
  std::string dir = ReadRegistryString(kWindowsKey, "ProgramFilesDir");
  if (!dir.empty()) dir = WithBackslash(dir);
  if (dir.size() < 10) dir = kDefaultProgramFiles;
  return dir;
}

TDebuggingModule::TDebuggingModule() {
  // A switch that cannot be read (no file, a broken path, "yes") leaves tracing off rather than
  // failing the action that wanted to trace.
  try {
    TProfile profile = FindProfile();
    fs::path folder =
        profile.text.empty() ? sys::WindowsFolder() : FolderOf(profile.text, profile.mapped);
    sys::TIniFile ini(folder / "corvnl.ini");
    std::string value = ini.ReadString("CORVINEL", "IsInDebug", "False");
    bool on = false;
    Enabled = rtl::TryStrToBool(value, on) && on;
  } catch (const std::exception&) {
    Enabled = false;
  }
}

void TDebuggingModule::UpdateLogFileName() {
  TProfile profile = FindProfile();
  ProfileDir = profile.text;
  fs::path base;
  if (!profile.text.empty()) {
    base = FolderOf(profile.text, profile.mapped);
  } else {
    try {
      base = sys::MapWindowsPath(GetProgramFilesDir());
    } catch (const Exception&) {
      base = sys::MapWindowsPath(kDefaultProgramFiles);  // a registry value that leaves the root
    }
  }
  fs::path folder = base / "Velmor" / "logs";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Exception("Cannot create folder " + folder.string() + ": " + ec.message());
  fs::path file = folder / kLogFile;
  if (!fs::exists(file, ec)) {
    std::ofstream create(file, std::ios::binary | std::ios::app);
    if (!create) throw Exception("Cannot create file " + file.string());
  }
  LogFileName = file.string();
}

void TDebuggingModule::Log(std::string_view message) {
  if (!Enabled) return;
  try {
    UpdateLogFileName();
    std::string line = rtl::DateTimeToStr(rtl::Now());
    line += ": ";
    line += message;
    line += "\r\n";
    std::ofstream out(LogFileName, std::ios::binary | std::ios::app);
    if (!out) return;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
  } catch (const std::exception&) {
    // A log that cannot be written loses the line; the traced action goes on.
  }
}

}  // namespace corvinel
