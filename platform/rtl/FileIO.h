#pragma once
// Whole-file reading and the atomic write (temporary name in the same folder, then a rename),
// shared by the string list and the system layer (sys::WriteFileAtomic, sys::ReadFile).
#include <string>
#include <string_view>

namespace corvinel::rtl {

// False when the file cannot be opened or read (bytes is left empty then).
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Throws Exception("Cannot create file \"<path>\". <reason>") on failure; no temporary file is
// left behind either way.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace corvinel::rtl
