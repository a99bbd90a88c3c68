#pragma once
// The built-in settings defaults and the built-in results-grid layout. The client's
// GetSettings / SetDefaultSettings / ApplySettingsToCriteria / GetLayout use them
// (TSearchManagerClient, SearchManagerClient.h).
#include <span>
#include <string>

namespace corvinel {

namespace rtl {
class TStringList;
}

struct TSettingDefault {
  const char* Name;
  const char* Value;  // "" = the key is not added
};

// All 142 defaults in the order SetDefaultSettings writes them.
std::span<const TSettingDefault> DefaultSettings();

// Writes the defaults into list by name (an empty default adds nothing): 131 lines on an
// empty list.
void WriteDefaultSettings(rtl::TStringList& list);

// The layout used when the service sends none: one line, no declaration, 67 column formats,
// a sort on "Index.FiledDate" descending and the image icon link.
const std::string& DefaultLayoutXml();

}  // namespace corvinel
