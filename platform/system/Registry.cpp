/*
 * Keeps registry-style keys and typed values in one INI file per root key. A key path such as
 * Software\Velmor is a section name, so the tree exists only through shared prefixes, and the text
 * of a value carries its type: quotes, "dword:" or "hex:". OpenKey sets the current key the value
 * methods work on. Typed writes encode and pass through WriteRaw; typed reads pass through ReadRaw
 * and then check the type. Each operation loads the file anew under one process-wide mutex, while
 * the object holds just its root, the open key and its flags.
 */
#include <cstring>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/system/IniDocument.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"

namespace corvinel::sys {

using detail::TIniDocument;

namespace {

// Serves both root files and is not recursive. FilePath takes the lock in Root while this one is
// held, so code holding that lock must not call into the registry.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

// Also raised when the value is missing or no key is open; ValueExists tells a missing value
// apart.
[[noreturn]] void ReadError(std::string_view name) {
  throw Exception("Invalid data type for '" + std::string(name) + "'");
}

[[noreturn]] void WriteError(std::string_view name) {
  throw Exception("Failed to set data for '" + std::string(name) + "'");
}

// "\Software\\Velmor\" -> "Software\Velmor"; parts that an INI section cannot hold are refused.
std::string NormalizeKey(std::string_view key) {
  std::string out;
  size_t i = 0;
  while (i < key.size()) {
    while (i < key.size() && key[i] == '\\') ++i;
    const size_t start = i;
    while (i < key.size() && key[i] != '\\') ++i;
    // Only trailing backslashes were left, so there is no further part.
    if (i == start) break;
    if (!out.empty()) out += '\\';
    out.append(key.substr(start, i - start));
  }
  detail::CheckSectionName(out);
  return out;
}

// The name of a value as its INI key: the default value "" is "@".
std::string ValueKey(std::string_view name) {
  if (name.empty()) return "@";
  // "@" is taken by the default value. Outer blanks are refused because the INI document trims
  // keys, which would make " a" and "a" the same value.
  if (name == "@" || text::Trim(name) != name) {
    throw Exception("Invalid value name '" + std::string(name) + "'");
  }
  detail::CheckKeyName(name);
  return std::string(name);
}

bool IsSameOrBelow(std::string_view section, std::string_view key) {
  if (key.empty()) return true;
  if (section.size() < key.size() || !text::SameText(section.substr(0, key.size()), key)) {
    return false;
  }
  // The prefix must end at a separator, or "Software\Velmor2" would count as below
  // "Software\Velmor". Equal sizes are tested first, which keeps the index in range.
  return section.size() == key.size() || section[key.size()] == '\\';
}

// A key also exists when only a deeper section does: [Software\Velmor] alone makes "Software"
// exist.
bool KeyIn(const TIniDocument& doc, const std::string& key) {
  if (key.empty()) return true;  // the root key always exists
  for (const std::string& section : doc.Sections()) {
    if (IsSameOrBelow(section, key)) return true;
  }
  return false;
}

// The quotes protect outer blanks from trimming, and escaping control characters keeps the value
// on one line: a line feed becomes \x0A. Inner quotes need no escape, as readers look only at the
// first and last character.
std::string EncodeString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x" + rtl::IntToHex(b, 2);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeString(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Tested before \x, so an escaped backslash followed by "x41" stays text instead of turning
    // into "A".
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && HexValue(s[i + 2]) >= 0 &&
               HexValue(s[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 2]) * 16 + HexValue(s[i + 3]));
      // With the loop's own step this passes all four characters of "\x0A". A sequence that fits
      // neither form is kept as it stands, so a hand-written "C:\Temp" survives.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

enum class Type { String, DWord, Binary };

Type TypeOf(std::string_view stored) {
  // Quotes are tested first, so a string whose text is "dword:1" remains a string.
  if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') return Type::String;
  if (stored.substr(0, 6) == "dword:") return Type::DWord;
  if (stored.substr(0, 4) == "hex:") return Type::Binary;
  return Type::String;  // hand-written text without quotes
}

// Expects text that starts with "hex:", which callers establish through TypeOf. "hex:01,ff" gives
// two bytes and "hex:" none. On false, bytes may hold the part decoded so far.
bool DecodeBinary(std::string_view s, std::string& bytes) {
  bytes.clear();
  s.remove_prefix(4);
  size_t i = 0;
  while (i < s.size()) {
    if (i + 1 >= s.size() || HexValue(s[i]) < 0 || HexValue(s[i + 1]) < 0) return false;
    bytes += static_cast<char>(HexValue(s[i]) * 16 + HexValue(s[i + 1]));
    i += 2;
    // Steps over the comma while testing it; one trailing comma is accepted.
    if (i < s.size() && s[i++] != ',') return false;
  }
  return true;
}

}  // namespace

TRegistry::TRegistry(TRootKey root) : root_(root) {}

fs::path TRegistry::FilePath() const {
  return sys::Root() / "registry" /
         (root_ == TRootKey::LocalMachine ? "HKEY_LOCAL_MACHINE.ini" : "HKEY_CURRENT_USER.ini");
}

std::string TRegistry::AbsoluteKey(std::string_view key) const {
  // Must look at the key as given, since NormalizeKey strips the leading backslash. With Software
  // open, "Velmor" means Software\Velmor, but "\Velmor" starts at the root.
  const bool relative = key.empty() || key[0] != '\\';
  const std::string normal = NormalizeKey(key);
  if (relative && open_ && !currentKey_.empty()) {
    return normal.empty() ? currentKey_ : currentKey_ + "\\" + normal;
  }
  return normal;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  const std::string path = AbsoluteKey(key);
  std::lock_guard<std::mutex> lock(RegistryMutex());
  TIniDocument doc = TIniDocument::Load(FilePath());
  if (!KeyIn(doc, path)) {
    if (!canCreate) return false;
    // Each level becomes a key of its own, as the registry creates the parents too.
    size_t at = 0;
    while (at != std::string::npos) {
      // For "A\B" the first pass finds index 1 and adds "A"; the second finds nothing, and substr
      // with npos adds the whole path. The path is never empty here, because KeyIn accepts the
      // root key.
      at = path.find('\\', at + 1);
      doc.AddSection(path.substr(0, at));
    }
    std::error_code ec;
    fs::create_directories(FilePath().parent_path(), ec);  // Save reports a failure
    doc.Save(FilePath());
  }
  // Set only after the save, so a failed open leaves the former key open.
  currentKey_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  if (!OpenKey(key, false)) return false;
  // Has to follow OpenKey, which clears the flag.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentKey_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(std::string_view key) const {
  const std::string path = AbsoluteKey(key);
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return KeyIn(TIniDocument::Load(FilePath()), path);
}

bool TRegistry::DeleteKey(std::string_view key) {
  const std::string path = AbsoluteKey(key);
  if (path.empty()) return false;  // the root key stays
  std::lock_guard<std::mutex> lock(RegistryMutex());
  TIniDocument doc = TIniDocument::Load(FilePath());
  bool deleted = false;
  for (const std::string& section : doc.Sections()) {
    // EraseSection stands left of the "||" so that it runs even when deleted is already true. The
    // loop walks a copied list of names, so erasing does not disturb it.
    if (IsSameOrBelow(section, path)) deleted = doc.EraseSection(section) || deleted;
  }
  if (deleted) doc.Save(FilePath());
  return deleted;
}

bool TRegistry::ReadRaw(std::string_view name, std::string& stored) const {
  if (!open_) return false;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // An unusable name throws here, even for ValueExists.
  return TIniDocument::Load(FilePath()).Find(currentKey_, ValueKey(name), stored);
}

// Does not check the stored text: callers must pass an encoded form without line breaks. Set adds
// the section if the file lacks it.
void TRegistry::WriteRaw(std::string_view name, const std::string& stored) {
  if (!open_ || readOnly_) WriteError(name);
  const std::string key = ValueKey(name);
  std::lock_guard<std::mutex> lock(RegistryMutex());
  TIniDocument doc = TIniDocument::Load(FilePath());
  doc.Set(currentKey_, key, stored);
  std::error_code ec;
  fs::create_directories(FilePath().parent_path(), ec);  // Save reports a failure
  doc.Save(FilePath());
}

bool TRegistry::ValueExists(std::string_view name) const {
  std::string stored;
  return ReadRaw(name, stored);
}

std::string TRegistry::ReadString(std::string_view name) const {
  std::string stored;
  if (!ReadRaw(name, stored) || TypeOf(stored) != Type::String) ReadError(name);
  // Unquoted text is returned as it stands, with no escapes decoded.
  if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') {
    return DecodeString(std::string_view(stored).substr(1, stored.size() - 2));
  }
  return stored;
}

int TRegistry::ReadInteger(std::string_view name) const {
  std::string stored;
  if (!ReadRaw(name, stored) || TypeOf(stored) != Type::DWord) ReadError(name);
  int code = 0;
  const int value = rtl::ValInt("$" + stored.substr(6), code);
  if (code != 0) ReadError(name);
  return value;
}

bool TRegistry::ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(std::string_view name) const {
  std::string stored;
  std::string bytes;
  // The order matters: DecodeBinary drops four characters unseen, so the type has to be known
  // first.
  if (!ReadRaw(name, stored) || TypeOf(stored) != Type::Binary || !DecodeBinary(stored, bytes) ||
      bytes.size() != sizeof(double)) {
    ReadError(name);
  }
  double value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  WriteRaw(name, EncodeString(value));
}

void TRegistry::WriteInteger(std::string_view name, int value) {
  // The cast makes -1 "ffffffff"; 31 is padded to "0000001f".
  WriteRaw(name, "dword:" + text::LowerCase(rtl::IntToHex(static_cast<uint32_t>(value), 8)));
}

void TRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(std::string_view name, double value) {
  unsigned char bytes[sizeof(double)];
  // Bytes are stored in the machine's memory order, and ReadFloat copies them back the same way.
  // On a little-endian machine 1.0 is "hex:00,00,00,00,00,00,f0,3f".
  std::memcpy(bytes, &value, sizeof value);
  std::string stored = "hex:";
  for (size_t i = 0; i < sizeof bytes; ++i) {
    if (i > 0) stored += ',';
    stored += text::LowerCase(rtl::IntToHex(bytes[i], 2));
  }
  WriteRaw(name, stored);
}

bool TRegistry::DeleteValue(std::string_view name) {
  // Returns false for a closed or read-only key, where WriteRaw throws.
  if (!open_ || readOnly_) return false;
  const std::string key = ValueKey(name);
  std::lock_guard<std::mutex> lock(RegistryMutex());
  TIniDocument doc = TIniDocument::Load(FilePath());
  if (!doc.DeleteKey(currentKey_, key)) return false;
  doc.Save(FilePath());
  return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  if (!open_) return {};
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::vector<std::string> names = TIniDocument::Load(FilePath()).Keys(currentKey_);
  for (std::string& n : names) {
    // Back to the empty name, which the read methods accept; they refuse "@".
    if (n == "@") n.clear();
  }
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  if (!open_) return {};
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::vector<std::string> names;
  const size_t skip = currentKey_.empty() ? 0 : currentKey_.size() + 1;
  for (const std::string& section : TIniDocument::Load(FilePath()).Sections()) {
    if (section.size() <= skip || section.empty() || !IsSameOrBelow(section, currentKey_)) continue;
    // With Software open, skip is 9; in "Software\Velmor\Host" the next backslash is at 15, so six
    // characters give "Velmor". Without another backslash the length is huge and substr stops at
    // the end.
    const std::string child = section.substr(skip, section.find('\\', skip) - skip);
    // Several deeper sections can yield the same child.
    bool seen = false;
    for (const std::string& n : names) seen = seen || text::SameText(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

}  // namespace corvinel::sys
