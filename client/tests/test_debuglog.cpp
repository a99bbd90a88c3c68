// The diagnostic log: where the switch and the log file are, the line format, and that tracing
// never fails the traced action.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/DebugLog.h"
#include "platform/rtl/DateTime.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCitrix = "SOFTWARE\\Velmor\\Corvinel\\Citrix";
constexpr const char* kWindows = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("UserProfile");
    // 5 March 2024, 2:07:09 PM
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0); });
  }
  void TearDown() override {
    rtl::SetClock({});
    ::unsetenv("UserProfile");
  }
  static void SetRegistry(const char* key, const char* name, const char* value) {
    sys::TRegistry reg(sys::TRootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
    reg.CloseKey();
  }
  static void SetSwitch(const fs::path& folder, const std::string& value) {
    WriteText(folder / "corvnl.ini", "[CORVINEL]\r\nIsInDebug=" + value + "\r\n");
  }
  static fs::path DefaultLog() {
    return sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log");
  }
  testing::TTempRoot root_{"cvl-debuglog"};
};

TEST_F(DebugLogTest, SwitchValuesFromTheWindowsFolder) {
  struct Case {
    const char* value;  // nullptr: no switch file at all
    bool enabled;
  };
  const Case cases[] = {
      {nullptr, false},
      {"False", false},
      {"True", true},
      {"tRUE", true},
      {"1", true},
      {"-1", true},
      {"0", false},
      {"2.5", true},
      // Not readable as a Boolean: tracing stays off instead of failing the action.
      {"yes", false},
      {"", false},
      {"on", false},
  };
  for (const Case& c : cases) {
    fs::remove(sys::WindowsFolder() / "corvnl.ini");
    if (c.value) SetSwitch(sys::WindowsFolder(), c.value);
    SCOPED_TRACE(c.value ? c.value : "(no file)");
    TDebuggingModule log;
    EXPECT_EQ(log.Enabled, c.enabled);
  }
}

TEST_F(DebugLogTest, FirstLineCreatesFolderAndFileThenAppends) {
  SetSwitch(sys::WindowsFolder(), "True");
  ASSERT_FALSE(fs::exists(DefaultLog().parent_path()));
  TDebuggingModule log;
  log.Log("enter NewSearch");
  log.Log("two\r\nlines");                                    // one entry, written unchanged
  rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 6); });  // midnight: no time part
  log.Log("exit");
  EXPECT_EQ(log.LogFileName, DefaultLog().string());
  EXPECT_EQ(log.ProfileDir, "");
  EXPECT_EQ(ReadAll(DefaultLog()),
            "3/5/2024 2:07:09 PM: enter NewSearch\r\n"
            "3/5/2024 2:07:09 PM: two\r\nlines\r\n"
            "3/6/2024: exit\r\n");

  // A second object appends to the same file.
  TDebuggingModule again;
  again.Log("more");
  EXPECT_EQ(ReadAll(DefaultLog()),
            "3/5/2024 2:07:09 PM: enter NewSearch\r\n"
            "3/5/2024 2:07:09 PM: two\r\nlines\r\n"
            "3/6/2024: exit\r\n"
            "3/6/2024: more\r\n");
}

TEST_F(DebugLogTest, DisabledWritesNothingAndCallerMayEnable) {
  SetSwitch(sys::WindowsFolder(), "False");
  TDebuggingModule off;
  off.Log("not written");
  EXPECT_FALSE(fs::exists(DefaultLog()));
  EXPECT_EQ(off.LogFileName, "");

  TDebuggingModule on;  // the switch file says False; the caller's setting wins
  on.Enabled = true;
  on.Log("written");
  EXPECT_EQ(ReadAll(DefaultLog()), "3/5/2024 2:07:09 PM: written\r\n");
}

TEST_F(DebugLogTest, ProfileSwitchMovesIniAndLog) {
  SetRegistry(kCitrix, "UseProfile", "true ");
  ::setenv("UserProfile", " C:\\Users\\examiner ", 1);
  const fs::path profile = sys::MapWindowsPath("C:\\Users\\examiner");
  SetSwitch(profile, "True");
  SetSwitch(sys::WindowsFolder(), "False");  // not consulted

  TDebuggingModule log;
  EXPECT_TRUE(log.Enabled);
  log.Log("in the profile");
  EXPECT_EQ(log.ProfileDir, "C:\\Users\\examiner\\");
  const fs::path expected = profile / "Velmor" / "logs" / "SearchManagerThick.log";
  EXPECT_EQ(ReadAll(expected), "3/5/2024 2:07:09 PM: in the profile\r\n");
  EXPECT_FALSE(fs::exists(DefaultLog()));

  // The switch is consulted again by every Log call.
  SetRegistry(kCitrix, "UseProfile", "FALSE");
  log.Log("back home");
  EXPECT_EQ(log.ProfileDir, "");
  EXPECT_EQ(ReadAll(DefaultLog()), "3/5/2024 2:07:09 PM: back home\r\n");
}

TEST_F(DebugLogTest, ProgramFilesFolderFromRegistryWithFallbacks) {
  struct Case {
    const char* value;  // nullptr: the value is missing
    const char* logFolder;
  };
  const Case cases[] = {
      {nullptr, "C:\\Program Files\\Velmor\\logs"},
      {"D:\\Applications", "D:\\Applications\\Velmor\\logs"},
      {"D:\\Programs\\", "D:\\Programs\\Velmor\\logs"},
      {"D:\\Apps", "C:\\Program Files\\Velmor\\logs"},            // shorter than 10 with its "\"
      {"C:\\..\\..\\escape", "C:\\Program Files\\Velmor\\logs"},  // would leave the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    if (c.value) SetRegistry(kWindows, "ProgramFilesDir", c.value);
    TDebuggingModule log;
    log.Enabled = true;
    log.Log("x");
    const fs::path expected = sys::MapWindowsPath(c.logFolder) / "SearchManagerThick.log";
    EXPECT_EQ(log.LogFileName, expected.string());
    EXPECT_TRUE(fs::exists(expected));
  }
}

TEST_F(DebugLogTest, LogFileErrorsNeverFailTheAction) {
  // A file where the log folder should be: the folder cannot be made.
  WriteText(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs"), "in the way");
  TDebuggingModule log;
  log.Enabled = true;
  EXPECT_NO_THROW(log.Log("lost"));

  // A folder where the log file should be: the file cannot be opened.
  fs::remove(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs"));
  fs::create_directories(DefaultLog());
  EXPECT_NO_THROW(log.Log("lost too"));
  EXPECT_TRUE(fs::is_directory(DefaultLog()));
}

}  // namespace
}  // namespace corvinel
