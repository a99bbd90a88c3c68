#pragma once
// Lookups in the key=value texts of the analysis (settings, exception records, stored analyses).
// The text is indexed once, so reading numbered groups stays linear however long the text is.
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvinel {

namespace rtl {
class TStringList;
}

class TKeyValues {
 public:
  TKeyValues() = default;
  explicit TKeyValues(std::string_view text) { SetText(text); }

  // Lines split at CR LF, CR or LF. A key is the text before a line's first "=" (compared
  // ignoring letter case); the first line with a key gives its value; lines without "=" count
  // for nothing.
  void SetText(std::string_view text);
  void SetLines(const rtl::TStringList& lines);

  // The value, or "" for a missing key.
  const std::string& Value(std::string_view key) const;
  bool Has(std::string_view key) const;

 private:
  void AddLine(std::string_view line);
  std::unordered_map<std::string, std::string> values_;
};

// A value list inside a value: "|" separates the items (read like lines, so "a||b" holds an
// empty item and a final "|" adds none).
void SplitBarList(std::string_view value, rtl::TStringList& list);

// The exact form of a value that a plain key=value form cannot carry, kept under "<key>%":
// every separator of the plain forms ("%", "|", "!", "~", ",", CR, LF) as "%" and two hex
// digits. UnescapeExact leaves a "%" without two hex digits as it is.
std::string EscapeExact(std::string_view value);
std::string UnescapeExact(std::string_view value);
// The plain-form stand-in of such a value: each byte of `separators` becomes a blank.
std::string BlankSeparators(std::string_view value, std::string_view separators);

}  // namespace corvinel
