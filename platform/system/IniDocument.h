#pragma once
// The lines of one INI file, read and changed with Windows rules. Used by TIniFile and TRegistry;
// not meant for other folders.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::sys::detail {

class TIniDocument {
 public:
  // A missing or unreadable file gives an empty document.
  static TIniDocument Load(const std::filesystem::path& path);
  // Writes atomically with CR LF line ends; throws Exception("Unable to write to <path>").
  void Save(const std::filesystem::path& path) const;

  bool HasSection(std::string_view section) const;
  std::vector<std::string> Sections() const;                      // first spelling of each
  std::vector<std::string> Keys(std::string_view section) const;  // of every same-named section
  bool Find(std::string_view section, std::string_view key, std::string& value) const;

  void Set(std::string_view section, std::string_view key, std::string_view value);
  void AddSection(std::string_view section);  // an empty section when none exists
  bool DeleteKey(std::string_view section, std::string_view key);
  bool EraseSection(std::string_view section);

 private:
  enum class Kind { Other, Section, Key };
  struct TLine {
    std::string raw;
    Kind kind = Kind::Other;
    std::string name;   // section name or trimmed key
    std::string value;  // trimmed value of a key line
  };
  static TLine Parse(std::string raw);
  int FindSection(std::string_view section) const;  // header line, or -1
  int SectionEnd(int header) const;                 // first line after the section
  std::vector<TLine> lines_;
};

// Refuses names that cannot be written into an INI file and read back the same.
void CheckSectionName(std::string_view section);
void CheckKeyName(std::string_view key);
void CheckValue(std::string_view value);

}  // namespace corvinel::sys::detail
