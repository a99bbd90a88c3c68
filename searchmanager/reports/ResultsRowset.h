#pragma once
// The rowset file "SMGrid.xml" that the Legacy and Base reports load: the visible columns and
// rows of the results grid in the XML persistence format of recordsets.
#include <array>
#include <string>

#include "platform/rtl/StringList.h"

namespace corvinel {

class TResultsView;

class TResultsRowset {
 public:
  explicit TResultsRowset(const TResultsView& View) : view_(View) {}

  // Each appends its lines to Lines; the Legacy schema also sets LandFieldSlots.
  void WriteLegacySchema(rtl::TStringList& Lines);
  void WriteLegacyRows(rtl::TStringList& Lines, bool SelectedOnly) const;
  void WriteBaseSchema(rtl::TStringList& Lines) const;
  void WriteBaseRows(rtl::TStringList& Lines, bool SelectedOnly) const;
  // The whole file, the Legacy or the Base variant.
  rtl::TStringList Document(bool Legacy, bool SelectedOnly);

  // Slot n (1..9) of Field1..Field9: n when the Legacy rowset has that column, else 0.
  std::array<int, 9> LandFieldSlots{};

 private:
  const TResultsView& view_;
};

// Writes Document as Folder + "SMGrid.xml", making Folder when missing, and returns its path.
std::string SaveRowsetFile(const rtl::TStringList& Document, const std::string& Folder);

}  // namespace corvinel
