/*
 * Maps Windows paths and standard folders onto one folder tree on a Unix system, with helpers for
 * files, environment variables and clean-up. Root picks the base folder, from SetRoot or else from
 * the environment, and creates it. MapWindowsPath turns a drive or network path into one below
 * that base, and the folder functions map fixed paths and create the result. The override is the
 * only state kept between calls, guarded by RootMutex; the rest is worked out each time. Bad paths
 * and folders that cannot be made throw, whereas the sweep swallows its errors.
 */
#include "platform/system/System.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"

namespace corvinel::sys {

namespace {

std::mutex& RootMutex() {
  static std::mutex m;
  return m;
}

// Empty means no override. Use it only with RootMutex held.
fs::path& RootOverride() {
  static fs::path p;
  return p;
}

std::string HomeFolder() {
  std::string home = GetEnv("HOME");
  if (!home.empty()) return home;
  // getpwuid returns storage that a later call may overwrite, so the folder is copied into the
  // result at once.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// GetEnv gives an empty string for unset and empty variables alike, so both fall through to the
// next choice. With only HOME=/home/me set, the result is /home/me/.local/share/corvinel.
fs::path RootFromEnvironment() {
  const std::string root = GetEnv("CORVINEL_ROOT");
  if (!root.empty()) return fs::path(root);
  const std::string xdg = GetEnv("XDG_DATA_HOME");
  if (!xdg.empty()) return fs::path(xdg) / "corvinel";
  return fs::path(HomeFolder()) / ".local" / "share" / "corvinel";
}

void CreateFolder(const fs::path& folder) {
  std::error_code ec;
  // A folder that already exists is no error, so callers can repeat this freely.
  fs::create_directories(folder, ec);
  if (ec) throw Exception("Cannot create folder \"" + folder.string() + "\". " + ec.message());
}

// Windows names ignore case: an existing entry spelled differently is the one meant.
fs::path ExistingSpelling(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // The exact spelling wins and saves the scan, even if other spellings lie beside it.
  if (fs::exists(folder / name, ec)) return folder / name;
  fs::path match;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // The smallest matching name, so the choice does not depend on directory order.
    if (text::SameText(entry, name) && (match.empty() || entry < match.filename().string())) {
      match = it->path();
    }
  }
  // Without a match, or when the folder itself is missing, the name is used as given, which is
  // where a new entry would go.
  return match.empty() ? folder / name : match;
}

[[noreturn]] void BadPath(std::string_view path, const char* why) {
  throw Exception("Invalid path \"" + std::string(path) + "\": " + why);
}

fs::path Folder(std::string_view windowsPath) {
  fs::path p = MapWindowsPath(windowsPath);
  CreateFolder(p);
  return p;
}

std::string UserName() {
  std::string user = GetEnv("USER");
  if (user.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) user = pw->pw_name;
  }
  // The name becomes a single folder below Users, so one that would change the path's depth is
  // replaced.
  if (user.empty() || user == "." || user == ".." ||
      user.find_first_of("/\\") != std::string::npos) {
    user = "User";
  }
  return user;
}

}  // namespace

fs::path Root() {
  fs::path root;
  {
    // The lock covers only the copy; the environment lookup and the folder creation run outside
    // it.
    std::lock_guard<std::mutex> lock(RootMutex());
    root = RootOverride();
  }
  if (root.empty()) root = RootFromEnvironment();
  CreateFolder(root);
  return root;
}

// An empty path goes back to the environment's choice. The folder is created at the next call of
// Root, not here.
void SetRoot(const fs::path& root) {
  std::lock_guard<std::mutex> lock(RootMutex());
  RootOverride() = root;
}

// "C:\Windows" becomes c/Windows below the root, "\\server\share\f" becomes unc/server/share/f and
// "\Temp" becomes c/Temp. Nothing but the root itself is created.
fs::path MapWindowsPath(std::string_view windowsPath) {
  if (windowsPath.empty()) BadPath(windowsPath, "empty path");
  if (windowsPath.find('\0') != std::string_view::npos) BadPath(windowsPath, "NUL character");
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  std::vector<std::string> parts;
  std::string_view rest = windowsPath;
  const char first = windowsPath[0];
  if (windowsPath.size() >= 2 && windowsPath[1] == ':' &&
      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
    parts.emplace_back(1, text::AnsiLower(first));
    rest.remove_prefix(2);
    // "C:" alone means the drive's folder, but "C:name" depends on a current folder and is
    // refused.
    if (!rest.empty() && !isSep(rest[0])) BadPath(windowsPath, "path relative to a drive");
  } else if (windowsPath.size() >= 2 && isSep(windowsPath[0]) && isSep(windowsPath[1])) {
    parts.emplace_back("unc");  // \\server\share\...
    rest.remove_prefix(2);
  } else if (isSep(first)) {
    parts.emplace_back("c");  // rooted on the current drive, which is C:
  } else {
    BadPath(windowsPath, "not an absolute path");
  }
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i])) ++i;
    const size_t start = i;
    while (i < rest.size() && !isSep(rest[i])) ++i;
    if (i == start) break;
    const std::string part(rest.substr(start, i - start));
    // A ".." would let the path climb out of the root.
    if (part == "." || part == "..") BadPath(windowsPath, "\".\" and \"..\" are not allowed");
    if (part.find(':') != std::string::npos) BadPath(windowsPath, "\":\" inside the path");
    parts.push_back(part);
  }
  // A network path needs both server and share besides the "unc" part. A drive part is a single
  // letter, so it cannot be mistaken for it.
  if (parts.front() == "unc" && parts.size() < 3) BadPath(windowsPath, "incomplete network path");
  fs::path result = Root();
  // Each part is looked up in the folder found so far, so case may differ at any level.
  for (const std::string& part : parts) result = ExistingSpelling(result, part);
  return result;
}

fs::path ProgramFilesFolder() { return Folder("C:\\Program Files"); }
fs::path MakerFolder() { return Folder("C:\\Program Files\\Velmor"); }
fs::path WindowsFolder() { return Folder("C:\\Windows"); }
fs::path ProfileFolder() { return Folder("C:\\Users\\" + UserName()); }
fs::path HostProgramFolder() { return Folder("C:\\Program Files\\Velmor\\Host"); }

fs::path TempFolder() {
  // Lies beside the drive folders, where MapWindowsPath cannot lead: its first part is a drive
  // letter or "unc".
  fs::path p = Root() / "tmp";
  CreateFolder(p);
  return p;
}

void WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  rtl::WriteFileAtomic(path.string(), bytes);
}

namespace {

// "DT0" and the six characters mkstemp puts in place of "XXXXXX".
bool IsDownloadTempName(const std::string& name) {
  if (name.size() != 9 || name.compare(0, 3, "DT0") != 0) return false;
  // The unsigned parameter matters, as isalnum is undefined for negative values other than EOF.
  return std::all_of(name.begin() + 3, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// "NAME.part": a page drawn or fetched under that name and renamed when whole.
bool IsPartName(const std::string& name) {
  // The size test keeps a bare ".part" from matching.
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0;
}

bool RemoveFile(const fs::path& file) {
  std::error_code ec;
  return fs::remove(file, ec) && !ec;
}

}  // namespace

size_t SweepLeftoverFiles() {
  size_t removed = 0;
  try {
    const fs::path root = Root();
    std::error_code ec;
    // Files are collected first and removed after both walks, so the folders do not change under
    // the iterators.
    std::vector<fs::path> gone;
    const auto dayAgo = rtl::ADayAgo();
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      // is_regular_file follows links, so links to files need the second test to be left out.
      if (!it->is_regular_file(statusError) || it->is_symlink(statusError)) continue;
      const std::string name = it->path().filename().string();
      const long pid = rtl::TempFileOwner(name);
      // A part file carries no process id: one a day old has no writer any more.
      if (rtl::ProcessGone(pid) ||
          (IsPartName(name) && rtl::PlainFileWrittenBefore(it->path(), dayAgo)))
        gone.push_back(it->path());
    }
    for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      if (!IsDownloadTempName(it->path().filename().string()) ||
          !it->is_regular_file(statusError) || it->is_symlink(statusError))
        continue;
      if (rtl::PlainFileWrittenBefore(it->path(), dayAgo)) gone.push_back(it->path());
    }
    // Counts only files really removed; a path collected by both walks counts once, as its second
    // removal finds nothing.
    for (const fs::path& file : gone) removed += RemoveFile(file) ? 1 : 0;
  } catch (const std::exception&) {
    // A sweep that cannot finish leaves the rest for the next load.
  }
  return removed;
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  return rtl::ReadWholeFile(path.string(), bytes);
}

std::string GetEnv(std::string_view name) {
  // A string_view need not end in NUL, which getenv requires.
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace corvinel::sys
