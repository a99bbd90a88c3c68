#pragma once
// The Windows places the system expects, mapped under one root folder (CORVINEL_ROOT, default
// $XDG_DATA_HOME/corvinel, else ~/.local/share/corvinel), plus INI files, the file-backed
// registry and the environment.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::sys {

namespace fs = std::filesystem;

// The root folder (created on first use). SetRoot overrides it (tests); an empty path restores
// the environment's choice.
fs::path Root();
void SetRoot(const fs::path& root);

// "C:\Program Files\Velmor\nickname.dat" -> <root>/c/Program Files/Velmor/nickname.dat.
// The drive letter is lower-cased; "\" and "/" both separate; "." and ".." components are refused
// with an Exception so a mapped path never leaves the root.
fs::path MapWindowsPath(std::string_view windowsPath);
fs::path ProgramFilesFolder();  // "C:\Program Files"
fs::path MakerFolder();         // "C:\Program Files\Velmor"
fs::path WindowsFolder();       // "C:\Windows"
fs::path ProfileFolder();       // the user's profile ("C:\Users\<user>")
fs::path HostProgramFolder();   // the host program's folder ("C:\Program Files\Velmor\Host")
fs::path TempFolder();          // the temporary-path object's folder (<root>/tmp)

// Writes the file through a temporary name in the same folder and a rename, so that a failure
// never leaves a half file. Throws Exception with the reason on failure.
void WriteFileAtomic(const fs::path& path, std::string_view bytes);
// Reads a whole file; false when it cannot be read.
bool ReadFile(const fs::path& path, std::string& bytes);

std::string GetEnv(std::string_view name);  // "" when unset

// INI files with Windows semantics: sections and keys compared ignoring case, values taken as
// they stand after the first "=" (no escaping, no quotes removed), a missing file gives the
// defaults. Writes go to disk at once (atomically).
class TIniFile {
 public:
  explicit TIniFile(fs::path path);
  const fs::path& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;  // "0" = false
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1"/"0"
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names
  std::vector<std::string> ReadSections() const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  fs::path path_;
};

// The registry as files under <root>/registry: one INI file per root key, the key path its
// section. Keys and value names ignore case.
enum class RootKey { CurrentUser, LocalMachine };

class TRegistry {
 public:
  explicit TRegistry(RootKey root = RootKey::CurrentUser);
  RootKey Root() const { return root_; }
  void SetRoot(RootKey root) { root_ = root; }

  // "\Software\Velmor\OCR" and "SOFTWARE\Velmor\OCR" name one key. Without canCreate a missing
  // key gives false.
  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  bool KeyExists(std::string_view key) const;
  bool DeleteKey(std::string_view key);
  bool ValueExists(std::string_view name) const;
  // Reading a missing value throws Exception("Invalid data type for '<name>'") like the original.
  std::string ReadString(std::string_view name) const;
  int ReadInteger(std::string_view name) const;
  bool ReadBool(std::string_view name) const;
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int value);
  void WriteBool(std::string_view name, bool value);
  bool DeleteValue(std::string_view name);
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;

 private:
  RootKey root_;
  std::string currentKey_;
  bool open_ = false;
};

}  // namespace corvinel::sys
