/*
 * Turns key=value text into a map from upper-cased key to value, and encodes values that hold the
 * separators of the plain forms. SetText and SetLines both empty the map and feed it line by line
 * through AddLine; Value and Has upper-case the key the same way before looking it up. The free
 * functions keep no state.
 */
#include "analysis/KeyValues.h"

#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

void TKeyValues::AddLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  // try_emplace keeps an entry already there, so the first line with a key wins. Only the first
  // "=" separates: "A=b=c" stores "b=c" under "A".
  values_.try_emplace(text::AnsiUpperCase(line.substr(0, eq)), line.substr(eq + 1));
}

void TKeyValues::SetText(std::string_view text) {
  // The map is emptied before the text is read, so the text must not be a view of a value held
  // here.
  values_.clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    AddLine(text.substr(start, i - start));
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
}

void TKeyValues::SetLines(const rtl::TStringList& lines) {
  values_.clear();
  for (int i = 0; i < lines.Count(); ++i) AddLine(lines[i]);
}

// The reference stays good until the next SetText or SetLines. An empty result may also be a
// stored empty value; Has tells the two apart.
const std::string& TKeyValues::Value(std::string_view key) const {
  static const std::string kEmpty;
  const auto it = values_.find(text::AnsiUpperCase(key));
  return it == values_.end() ? kEmpty : it->second;
}

bool TKeyValues::Has(std::string_view key) const {
  return values_.count(text::AnsiUpperCase(key)) != 0;
}

void SplitBarList(std::string_view value, rtl::TStringList& list) {
  list.SetText(text::StringReplace(value, "|", "\r\n"));
}

namespace {

// The bytes the escaped form never holds as they are: every separator of the plain forms.
bool NeedsEscape(char c) {
  return c == '%' || c == '|' || c == '!' || c == '~' || c == ',' || c == '\r' || c == '\n';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// "%" is escaped too, which makes UnescapeExact the exact inverse: "5%|a" becomes "5%25%7Ca".
std::string EscapeExact(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (NeedsEscape(c)) {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeExact(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      const int hi = HexDigit(value[i + 1]);
      const int lo = HexDigit(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // With the loop's own step this passes the whole escape, so a decoded "%" never starts
        // another one: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::string BlankSeparators(std::string_view value, std::string_view separators) {
  std::string out(value);
  for (char& c : out) {
    if (separators.find(c) != std::string_view::npos) c = ' ';
  }
  return out;
}

}  // namespace corvinel
