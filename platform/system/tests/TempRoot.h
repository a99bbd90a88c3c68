#pragma once
// A fresh root folder for each test; the environment's choice is restored afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/System.h"

namespace corvinel::testing {

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvinel-sys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sys::SetRoot(dir_);
  }
  void TearDown() override {
    sys::SetRoot({});
    std::filesystem::remove_all(dir_);
  }
  // The names in a folder, to see that nothing else (a temporary file) was left.
  static std::vector<std::string> Entries(const sys::fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : sys::fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Contents(const sys::fs::path& file) {
    std::string bytes;
    EXPECT_TRUE(sys::ReadFile(file, bytes)) << file;
    return bytes;
  }
  sys::fs::path dir_;
};

}  // namespace corvinel::testing
