#include "analysis/KeyValues.h"

#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

void TKeyValues::AddLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  values_.try_emplace(text::AnsiUpperCase(line.substr(0, eq)), line.substr(eq + 1));
}

void TKeyValues::SetText(std::string_view text) {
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

void TKeyValues::SetLines(const TStringList& lines) {
  values_.clear();
  for (int i = 0; i < lines.Count(); ++i) AddLine(lines[i]);
}

const std::string& TKeyValues::Value(std::string_view key) const {
  static const std::string kEmpty;
  const auto it = values_.find(text::AnsiUpperCase(key));
  return it == values_.end() ? kEmpty : it->second;
}

bool TKeyValues::Has(std::string_view key) const {
  return values_.count(text::AnsiUpperCase(key)) != 0;
}

void SplitBarList(std::string_view value, TStringList& list) {
  list.SetText(text::StringReplace(value, "|", "\r\n"));
}

}  // namespace corvinel
