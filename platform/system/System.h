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
// The drive letter is lower-cased; "\" and "/" both separate; "\x" is on drive C;
// "\\server\share\x" -> <root>/unc/server/share/x. Each part matches an existing file or folder
// of another letter case (Windows names ignore case); new parts keep their spelling.
// Exception("Invalid path \"<path>\": <why>") for "." and ".." parts, relative paths, ":" or NUL
// inside, so a mapped path never leaves the root.
fs::path MapWindowsPath(std::string_view windowsPath);
// The folder functions create their folder when it is missing.
fs::path ProgramFilesFolder();  // "C:\Program Files"
fs::path MakerFolder();         // "C:\Program Files\Velmor"
fs::path WindowsFolder();       // "C:\Windows"
fs::path ProfileFolder();       // the user's profile ("C:\Users\<user>")
fs::path HostProgramFolder();   // the host program's folder ("C:\Program Files\Velmor\Host")
fs::path TempFolder();          // the temporary-path object's folder (<root>/tmp)

// Writes the file through a temporary name in the same folder and a rename, so that a failure
// never leaves a half file. Throws Exception with the reason on failure.
void WriteFileAtomic(const fs::path& path, std::string_view bytes);
// Removes what writes cut short by a kill leave behind: the temporary names of atomic writes
// (".NAME.tmpPID-N", "NAME.~PID") and the page downloads ("DT0PID-N.part") anywhere under the
// root whose process is gone, and the
// download files "DT0XXXXXX" in the temporary folder and the part files "NAME.part" anywhere
// under the root (a page image written under that name, then renamed) last written over a day
// ago (they carry no process id). Files of a live process stay. Never throws; returns how many
// files went.
size_t SweepLeftoverFiles();
// Reads a whole file; false when it cannot be read.
bool ReadFile(const fs::path& path, std::string& bytes);

std::string GetEnv(std::string_view name);  // "" when unset

// INI files with Windows semantics: sections and keys compared ignoring case, the value is the
// text after the first "=" with blanks around key and value trimmed (no escaping, no quotes
// removed), lines starting with ";" are comments, the first of repeated keys counts, a missing
// file gives the defaults and reading never creates it. Writes go to disk at once (atomically,
// CR LF lines, the rest of the file kept); Exception("Unable to write to <path>") on failure, and
// Exception for a key with "=", a section with "]" or a value with a line break.
// ReadInteger also takes "0x1F" and "$1F"; ReadBool is ReadInteger <> 0.
// SectionExists is true only for a section holding a key, as the runtime has it.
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

// The registry as files under <root>/registry: one INI file per root key
// ("HKEY_CURRENT_USER.ini", "HKEY_LOCAL_MACHINE.ini"), the key path its section
// ("[Software\Velmor\OCR]").
// Keys and value names ignore case. Values are stored as "text" (quoted, "\" and control
// characters escaped as \\ and \xHH), dword:0000007b or hex:00,01,...; an unquoted hand-written
// value reads as a string. A key name given without a leading "\" is relative to the open key.
// Writes without an open key, or to a key opened read-only, throw
// Exception("Failed to set data for '<name>'").
enum class TRootKey { CurrentUser, LocalMachine };

class TRegistry {
 public:
  explicit TRegistry(TRootKey root = TRootKey::CurrentUser);
  TRootKey Root() const { return root_; }
  void SetRoot(TRootKey root) { root_ = root; }

  // "\Software\Velmor\OCR" and "SOFTWARE\Velmor\OCR" name one key. Without canCreate a missing
  // key gives false.
  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  bool KeyExists(std::string_view key) const;
  bool DeleteKey(std::string_view key);
  bool ValueExists(std::string_view name) const;
  // Reading a missing value throws Exception("Invalid data type for '<name>'").
  std::string ReadString(std::string_view name) const;
  int ReadInteger(std::string_view name) const;
  bool ReadBool(std::string_view name) const;
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int value);
  void WriteBool(std::string_view name, bool value);
  bool DeleteValue(std::string_view name);
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;
  // A double kept as its 8 raw bytes (a binary value).
  double ReadFloat(std::string_view name) const;
  void WriteFloat(std::string_view name, double value);
  // The open key's path without a leading "" ("" for the root or when no key is open).
  const std::string& CurrentPath() const { return currentKey_; }

 private:
  TRootKey root_;
  std::string currentKey_;
  bool open_ = false;
  bool readOnly_ = false;
  std::string AbsoluteKey(std::string_view key) const;
  fs::path FilePath() const;
  bool ReadRaw(std::string_view name, std::string& stored) const;
  void WriteRaw(std::string_view name, const std::string& stored);
};

}  // namespace corvinel::sys
