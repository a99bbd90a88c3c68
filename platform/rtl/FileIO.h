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

// The last step of every atomic write: flushes the finished temporary file to disk, renames it
// over path and flushes the folder, so that a crash leaves the old file or the new one, whole.
// False (errno set) when a step fails; temp is removed then.
bool CommitTempFile(const std::string& temp, const std::string& path);

// The process id in the name of a temporary file an atomic write makes (".NAME.tmpPID-N",
// "NAME.~PID"); 0 for every other name.
long TempFileOwner(std::string_view name);

}  // namespace corvinel::rtl
