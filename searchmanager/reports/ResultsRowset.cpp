/*
 * Writes the visible results as an XML rowset, a schema followed by one z:row element per record,
 * which the Legacy and Base reports load as their data. GridColumns settles which grid columns go
 * in and under what names, ReadRow merges and escapes the grid rows of a record, and
 * ForEachWrittenRow drives both row writers. The Legacy form adds sort keys that keep related
 * documents behind the one they belong to. Writing the Legacy schema also fills LandFieldSlots, so
 * read that member only after Document has run for a Legacy report.
 */
#include "searchmanager/reports/ResultsRowset.h"

#include <filesystem>
#include <map>

#include "core/Conversions.h"
#include "core/Order.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "searchmanager/reports/ResultsView.h"

namespace corvinel {
namespace {

constexpr const char* kRootTag =
    "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
    "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
    "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\">";

const std::array<const char*, 4> kExcludedNames = {"FullLegal", "Changed", "Index.FullLegal",
                                                   "Index.Changed"};
const std::array<const char*, 9> kLandFields = {
    "Land.Lots", "Land.Blocks",   "Land.Sections",   "Land.Township",  "Land.Range",
    "Land.Arbs", "Land.Quarters", "Land.PlatBookNo", "Land.PlatPageNo"};

bool Excluded(const std::string& name) {
  for (const char* n : kExcludedNames)
    if (name == n) return true;
  return false;
}

// XML attribute names cannot hold a space or a number sign, so "Doc #" becomes "Doc_No".
std::string ColumnName(std::string name) {
  name = text::StringReplace(name, " ", "_");
  return text::StringReplace(name, "#", "No");
}

struct TRowsetColumn {
  std::string Name;
  int Col = 0;
};

// The grid's visible columns the rowset writes, named by the layout (Field1..Field9 for the land
// columns of the Legacy variant).
std::vector<TRowsetColumn> GridColumns(const TResultsView& view, bool fieldNames) {
  const ui::TUiGridModel& grid = view.Grid();
  const TLayout* layout = view.Layout();
  std::vector<TRowsetColumn> columns;
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (!grid.Column(c).Visible) continue;
    const std::string heading = text::Trim(grid.Cell(c, 0));
    if (heading.empty() || Excluded(heading)) continue;
    std::string name = heading;
    // The first layout column with this caption gives the name; without a match the heading itself
    // serves.
    if (layout)
      for (int i = 0; i < layout->Columns().Count(); ++i)
        if (text::Trim(layout->Columns().Items(i)->Caption()) == heading) {
          name = layout->Columns().Items(i)->Name();
          break;
        }
    // Land columns are named by their place in kLandFields: Land.Sections is third and becomes
    // Field3.
    if (fieldNames)
      for (size_t f = 0; f < kLandFields.size(); ++f)
        if (name == kLandFields[f]) name = "Field" + std::to_string(f + 1);
    columns.push_back({ColumnName(name), c});
  }
  return columns;
}

void SchemaStart(rtl::TStringList& lines) {
  lines.Add("<s:Schema id=\"RowsetSchema\">");
  lines.Add("    <s:ElementType name=\"row\" content=\"eltOnly\" rs:updatable=\"true\">");
}

void SchemaColumn(rtl::TStringList& lines, const std::string& name, int number, bool keyColumn) {
  lines.Add("        <s:AttributeType name=\"" + name + "\" rs:number=\"" + std::to_string(number) +
            "\" rs:basecatalog=\"Generic\" rs:basetable=\"Generic\" rs:basecolumn=\"" + name +
            "\">");
  lines.Add(std::string("            <s:datatype dt:type=\"string\" rs:dbtype=\"str\"") +
            (keyColumn ? " dt:maxLength=\"255\"" : "") + "/>");
  lines.Add("        </s:AttributeType>");
}

void SchemaEnd(rtl::TStringList& lines) {
  lines.Add("        <s:extends type=\"rs:rowbase\" />");
  lines.Add("    </s:ElementType>");
  lines.Add("</s:Schema>");
}

// Values go in as they are, so they must already be escaped, as ReadRow does.
std::string ZRow(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string line = "    <z:row";
  for (const auto& [name, value] : values) line += " " + name + "=\"" + value + "\"";
  return line + "/>";
}

// "$#,##0.00" with the fixed locale's separators; halves round away from zero.
std::string FormatMoney(rtl::Currency amount) {
  const bool negative = amount.raw < 0;
  const int64_t raw = negative ? -amount.raw : amount.raw;
  // Currency counts ten-thousandths, so 1234.565 is raw 12345650; adding 50 and dividing by 100
  // gives 123457 cents, shown as $1,234.57. The sign is taken off first so that negative amounts
  // round the same way.
  const int64_t cents = (raw + 50) / 100;
  std::string whole = std::to_string(cents / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
    whole.insert(static_cast<size_t>(i), ",");
  const int64_t c = cents % 100;
  return std::string(negative ? "-" : "") + "$" + whole + "." + (c < 10 ? "0" : "") +
         std::to_string(c);
}

std::string Consideration(const std::string& value, bool base) {
  const std::string trimmed = text::Trim(value);
  if (trimmed.empty()) return value;
  // The Base report leaves a zero amount blank; only these exact spellings count.
  if (base) {
    for (const char* zero : {"0", "$0.00", "$0", "0.00", "$.00", ".00"})
      if (trimmed == zero) return "";
  }
  // Thousands commas must go before semicolons turn into commas, or 1,500 would split into two
  // items. "$1,500;$20" gives the items 1500 and 20, then "$1,500.00; $20.00; " with the separator
  // after the last amount too.
  std::string s = text::StringReplace(text::StringReplace(value, "$", ""), ",", "");
  s = text::StringReplace(s, ";", ",");
  rtl::TStringList items;
  items.SetCommaText(s);
  std::string out;
  for (int i = 0; i < items.Count(); ++i) out += FormatMoney(rtl::StrToCurr(items[i])) + "; ";
  return out;
}

// A row's processed values of the grid columns; the next row to examine.
struct TGridRow {
  std::vector<std::string> Values;
  bool Chain = false;
  int Next = 0;
};

TGridRow ReadRow(const ui::TUiGridModel& grid, const std::vector<TRowsetColumn>& columns, int row) {
  TGridRow r;
  int last = row;
  // A record marked CONTINUED owns the unbroken run of CONTINUANCE rows after it: if it fills rows
  // 4 to 6, Next becomes 7.
  if (grid.CellHint(0, row) == "CONTINUED")
    while (last + 1 < grid.RowCount() && grid.CellHint(0, last + 1) == "CONTINUANCE") ++last;
  r.Next = last + 1;
  // Picture 0 in the first column marks a related row, written later as ISRELATED "R".
  r.Chain = grid.CellPicture(0, row) == 0;
  for (const TRowsetColumn& column : columns) {
    std::string value = text::Trim(grid.Cell(column.Col, row));
    for (int k = row + 1; k <= last; ++k) {
      const std::string more = text::Trim(grid.Cell(column.Col, k));
      if (more.empty()) continue;
      // Empty parts add no separator: "Smith", an empty cell and "Jones" give "Smith; Jones".
      value += text::Trim(value).empty() ? more : "; " + more;
    }
    // Ampersands must come first, or those added by the next two replacements would be escaped
    // again. A double quote would end the attribute in ZRow, so it becomes two apostrophes.
    value = text::StringReplace(value, "&", "&amp;");
    value = text::StringReplace(value, "<", "&lt;");
    value = text::StringReplace(value, ">", "&gt;");
    value = text::StringReplace(value, "\r\n", "; ");
    value = text::StringReplace(value, "\"", "''");
    r.Values.push_back(std::move(value));
  }
  return r;
}

// Cuts or pads to exactly width bytes, which keeps the parts of a joined key aligned for
// comparison.
std::string Fixed(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Walks the rows the rowset writes; Write gets the processed values of each.
template <class F>
void ForEachWrittenRow(const TResultsView& view, const std::vector<TRowsetColumn>& columns,
                       bool selectedOnly, bool base, F&& write) {
  const ui::TUiGridModel& grid = view.Grid();
  int considerationAt = -1;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Name == "Index.Consideration") considerationAt = static_cast<int>(i);
  int row = 1;
  while (row < grid.RowCount()) {
    // Skipping moves on by one grid row, so the CONTINUANCE rows of an unticked record are tested
    // for ticks of their own.
    if (selectedOnly && !(grid.HasCheckBox(0, row) && grid.Checked(0, row))) {
      ++row;
      continue;
    }
    TGridRow r = ReadRow(grid, columns, row);
    // The position must move on before the blank-row test below, whose continue would otherwise
    // loop forever.
    row = r.Next;
    if (considerationAt >= 0) {
      std::string& v = r.Values[static_cast<size_t>(considerationAt)];
      // Done before the blank-row test, so a Base row holding nothing but $0.00 is dropped.
      v = Consideration(v, base);
    }
    std::string all;
    for (const std::string& v : r.Values) all += v;
    if (text::Trim(all).empty()) continue;
    write(r);
  }
}

}  // namespace

void TResultsRowset::WriteLegacySchema(rtl::TStringList& Lines) {
  LandFieldSlots.fill(0);
  SchemaStart(Lines);
  int number = 0;
  for (const TRowsetColumn& column : GridColumns(view_, true)) {
    SchemaColumn(Lines, column.Name, ++number, false);
    // Field3 sets slot 2 to 3; a slot left at 0 tells SetUpResultsReport that the column is
    // absent.
    for (int f = 1; f <= 9; ++f)
      if (column.Name == "Field" + std::to_string(f))
        LandFieldSlots[static_cast<size_t>(f - 1)] = f;
  }
  for (const char* key : {"RELATED", "SORTING", "DATESORT", "ISRELATED"})
    SchemaColumn(Lines, key, ++number, true);
  SchemaEnd(Lines);
}

void TResultsRowset::WriteLegacyRows(rtl::TStringList& Lines, bool SelectedOnly) const {
  const std::vector<TRowsetColumn> columns = GridColumns(view_, true);
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < columns.size(); ++i) at.emplace(columns[i].Name, i);
  const std::string zs(50, 'Z');
  std::string lastSorting, lastDate;
  bool chainInfo = false;
  Lines.Add("<rs:data>");
  ForEachWrittenRow(view_, columns, SelectedOnly, false, [&](const TGridRow& r) {
    auto value = [&](const std::string& name) {
      auto it = at.find(name);
      return it == at.end() ? std::string() : r.Values[it->second];
    };
    const bool isChainInfo = text::UpperCase(text::Trim(value("Index.DocType"))) == "CHAIN INFO";
    chainInfo = chainInfo || isChainInfo;

    // The key has eight parts of 50 characters, 400 in all. Chain-info rows open with spaces and
    // others with Zs, so chain info comes first in ascending order. An empty land field also
    // becomes Zs and sorts after filled ones.
    std::string key = Fixed(isChainInfo ? "" : zs, 50);
    for (const char* field :
         {"Field2", "Field1", "Field4", "Field5", "Field3", "Field7", "Field6"}) {
      const std::string v = value(field);
      key += Fixed(v.empty() ? zs : v, 50);
    }
    std::string sorting;
    if (r.Chain) {
      // A related row takes the key of the last unrelated row written plus "R", which sorts it
      // behind that row. With no such row yet, it uses its own key.
      sorting = text::Trim(lastSorting).empty() ? key : lastSorting + "R";
    } else {
      sorting = key;
      lastSorting = key;
    }

    std::string date;
    const std::string filed = value("Index.FiledDate");
    try {
      // Year first makes text order match date order. An invalid date leaves this part empty.
      if (rtl::IsValidDate(filed)) date = rtl::FormatDateTime("yyyy/mm/dd", TextToDate(filed));
    } catch (const Exception&) {
      date.clear();
    }
    const std::string dateKey = date + Fixed(value("Index.BookNo"), 20) +
                                Fixed(value("Index.PageNo"), 20) + Fixed(value("Index.DocNo"), 20);
    std::string datesort;
    // DATESORT is sorted descending, and the letter O ranks above digits. The original, ending in
    // "O", therefore comes before its related rows, which end in their own date, such as
    // 2004/02/03, and follow newest first.
    if (r.Chain) {
      datesort = text::Trim(lastDate).empty() ? dateKey : lastDate + date;
    } else {
      datesort = dateKey + "O";
      lastDate = dateKey;
    }

    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 0; i < columns.size(); ++i) values.emplace_back(columns[i].Name, r.Values[i]);
    values.emplace_back("RELATED", "");
    values.emplace_back("SORTING", sorting);
    values.emplace_back("DATESORT", datesort);
    values.emplace_back("ISRELATED", r.Chain ? "R" : "");
    Lines.Add(ZRow(values));
  });
  if (chainInfo) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const TRowsetColumn& column : columns) values.emplace_back(column.Name, "");
    values.emplace_back("RELATED", "");
    // Fifty 1s rank between the spaces that open a chain-info key and the Zs of other rows, so
    // this empty row separates the two groups when SORTING is in use.
    values.emplace_back("SORTING", std::string(50, '1') + std::string(350, ' '));
    values.emplace_back("DATESORT", "");
    values.emplace_back("ISRELATED", "");
    Lines.Add(ZRow(values));
  }
  Lines.Add("</rs:data>");
}

void TResultsRowset::WriteBaseSchema(rtl::TStringList& Lines) const {
  SchemaStart(Lines);
  int number = 0;
  // Without a layout, ISRELATED is the only column declared.
  if (const TLayout* layout = view_.Layout())
    for (int i = 0; i < layout->Columns().Count(); ++i) {
      const std::string& name = layout->Columns().Items(i)->Name();
      if (name.empty() || Excluded(name)) continue;
      SchemaColumn(Lines, ColumnName(name), ++number, false);
    }
  SchemaColumn(Lines, "ISRELATED", ++number, true);
  SchemaEnd(Lines);
}

void TResultsRowset::WriteBaseRows(rtl::TStringList& Lines, bool SelectedOnly) const {
  const std::vector<TRowsetColumn> columns = GridColumns(view_, false);
  Lines.Add("<rs:data>");
  ForEachWrittenRow(view_, columns, SelectedOnly, true, [&](const TGridRow& r) {
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 0; i < columns.size(); ++i) values.emplace_back(columns[i].Name, r.Values[i]);
    values.emplace_back("ISRELATED", r.Chain ? "R" : "");
    Lines.Add(ZRow(values));
  });
  Lines.Add("</rs:data>");
}

rtl::TStringList TResultsRowset::Document(bool Legacy, bool SelectedOnly) {
  rtl::TStringList lines;
  lines.Add(kRootTag);
  if (Legacy) {
    WriteLegacySchema(lines);
    WriteLegacyRows(lines, SelectedOnly);
  } else {
    WriteBaseSchema(lines);
    WriteBaseRows(lines, SelectedOnly);
  }
  lines.Add("</xml>");
  return lines;
}

// Folder must end with a path separator, since the file name is simply appended. The name is
// fixed, so a rowset has to be loaded before the next one is saved to the same folder.
std::string SaveRowsetFile(const rtl::TStringList& Document, const std::string& Folder) {
  std::error_code error;
  std::filesystem::create_directories(Folder, error);
  if (error) throw Exception("Unable to create directory " + Folder);
  const std::string path = Folder + "SMGrid.xml";
  Document.SaveToFile(path);
  return path;
}

}  // namespace corvinel
