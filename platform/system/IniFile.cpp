/*
 * Reads and writes settings in one INI file, keeping only its path between calls. Each read loads
 * the file afresh without a lock; each write loads, changes and replaces it under one mutex shared
 * by all objects in the process. Numbers and flags travel as text through ReadString and
 * WriteString.
 */
#include <mutex>

#include "platform/rtl/Number.h"
#include "platform/system/IniDocument.h"
#include "platform/system/System.h"

namespace corvinel::sys {

using detail::TIniDocument;

namespace {
// One writer at a time within the process: each write reads, changes and replaces the file.
std::mutex& IniMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

TIniFile::TIniFile(fs::path path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::string value;
  // The default stands in for a missing key only: "Key=" gives an empty string.
  if (TIniDocument::Load(path_).Find(section, key, value)) return value;
  return std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  std::string s = ReadString(section, key, "");
  // "0x1F" is read as hexadecimal too.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  return rtl::StrToIntDef(s, def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The checks come before the load, so a refused argument leaves the file untouched.
  detail::CheckSectionName(section);
  detail::CheckKeyName(key);
  detail::CheckValue(value);
  // Held until Save returns, or two writers could load the same text and the later save would drop
  // the other's change. The mutex is not recursive: do not call another writing method while
  // holding it.
  std::lock_guard<std::mutex> lock(IniMutex());
  TIniDocument doc = TIniDocument::Load(path_);
  doc.Set(section, key, value);
  doc.Save(path_);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const {
  // As the runtime has it: a section counts once it holds a key.
  return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  std::string value;
  return TIniDocument::Load(path_).Find(section, key, value);
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  return TIniDocument::Load(path_).Keys(section);
}

// Lists sections without keys as well, for which SectionExists returns false.
std::vector<std::string> TIniFile::ReadSections() const {
  return TIniDocument::Load(path_).Sections();
}

void TIniFile::EraseSection(std::string_view section) {
  std::lock_guard<std::mutex> lock(IniMutex());
  TIniDocument doc = TIniDocument::Load(path_);
  // Saving only after a change means that erasing an absent section neither rewrites nor creates
  // the file.
  if (doc.EraseSection(section)) doc.Save(path_);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::lock_guard<std::mutex> lock(IniMutex());
  TIniDocument doc = TIniDocument::Load(path_);
  if (doc.DeleteKey(section, key)) doc.Save(path_);
}

}  // namespace corvinel::sys
