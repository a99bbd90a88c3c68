#pragma once
// What the image frame's source files share (the frame is one class over several files).
#include <filesystem>
#include <string>

namespace corvinel::detail {

inline constexpr const char* kNoImage = "No Image";

inline std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A page list entry that names an existing file (a blank entry is a missing page).
inline bool IsFile(const std::string& name) {
  if (Trimmed(name).empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

}  // namespace corvinel::detail
