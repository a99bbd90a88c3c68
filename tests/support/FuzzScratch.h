#pragma once
// What the fuzz targets that read files share: a scratch folder of their own (memory-backed
// where there is /dev/shm) made the system's root, and writing an input into a file there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/system/System.h"

namespace corvinel::testing {

inline const std::filesystem::path& FuzzScratch() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    dir /= "corvinel-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir, ec);
    sys::SetRoot(dir);
    return dir;
  }();
  return folder;
}

// False when the file cannot be written (the input is then skipped).
inline bool WriteFuzzFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool whole = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && whole;
}

}  // namespace corvinel::testing
