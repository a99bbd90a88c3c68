#pragma once
// The tests' one temporary folder: a fresh folder under the system's temporary folder, removed
// with everything in it when done. Names carry the process id and a counter, so parallel tests
// never meet. TTempRoot is the same folder made the system's root folder while it lives (a
// fixture whose tests run TearDown and SetUp again for a fresh root holds it in a std::optional,
// emplaced in SetUp and reset in TearDown); TTempRootTest is a fixture that runs each test in one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/system/System.h"

namespace corvinel::testing {

// A process id that surely names no process: a child that has exited and been reaped.
inline long DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& Prefix = "corvinel-test") {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (Prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& Name) const { return path_ / Name; }

 private:
  std::filesystem::path path_;
};

// A temporary folder that is the system's root folder (sys::Root) until it goes; the default
// root is back before the folder is removed.
class TTempRoot : public TTempFolder {
 public:
  explicit TTempRoot(const std::string& Prefix = "corvinel-root") : TTempFolder(Prefix) {
    sys::SetRoot(Path());
  }
  ~TTempRoot() { sys::SetRoot({}); }
};

// A test in a fresh root folder of its own (root_), with two ways to look at what it wrote.
class TTempRootTest : public ::testing::Test {
 protected:
  // The names in a folder, sorted, to see that nothing else (a temporary file) was left.
  static std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The bytes of a file, read as the system layer reads them; a failure is recorded.
  static std::string Contents(const std::filesystem::path& file) {
    std::string bytes;
    EXPECT_TRUE(sys::ReadFile(file, bytes)) << file;
    return bytes;
  }

  TTempRoot root_;
};

}  // namespace corvinel::testing
