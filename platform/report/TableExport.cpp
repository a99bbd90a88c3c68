#include "platform/report/TableExport.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"

namespace corvinel::report {
namespace {

std::string RtfEscape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      continue;
    } else if (c == '\r' || c == '\n') {
      out += "\\line ";
    } else if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string OneLine(const std::string& s) {
  std::string out = text::StringReplace(s, "\r\n", " ");
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

}  // namespace

void WriteWorkbook(const std::string& Path, const TTable& Table, bool HeadingRow) {
  // libxlsxwriter writes the file itself: a temporary name beside it, renamed when complete.
  const std::filesystem::path target(Path);
  const std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".part")).string();
  lxw_workbook* book = workbook_new(temp.c_str());
  if (!book) throw Exception("Cannot create file \"" + Path + "\".");
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  for (size_t r = 0; r < Table.size(); ++r)
    for (size_t c = 0; c < Table[r].size(); ++c) {
      if (Table[r][c].empty()) continue;
      // A line break inside a cell is a line feed in the workbook.
      const std::string utf8 = text::AnsiToUtf8(text::StringReplace(Table[r][c], "\r\n", "\n"));
      worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                             utf8.c_str(), HeadingRow && r == 0 ? bold : nullptr);
    }
  const lxw_error error = workbook_close(book);
  if (error != LXW_NO_ERROR) {
    std::remove(temp.c_str());
    throw Exception("Cannot create file \"" + Path + "\". " + lxw_strerror(error));
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw Exception("Cannot create file \"" + Path + "\". " + ec.message());
  }
}

std::string RtfTable(const TTable& Table, bool HeadingRow) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs18\r\n";
  for (size_t r = 0; r < Table.size(); ++r) {
    out += "\\trowd\\trgaph60";
    const size_t n = Table[r].size();
    for (size_t c = 0; c < n; ++c)
      out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
             std::to_string((c + 1) * (n ? 14400 / n : 1440));
    out += "\r\n";
    for (const std::string& cell : Table[r])
      out += std::string("\\pard\\intbl") + (HeadingRow && r == 0 ? "\\b " : " ") +
             RtfEscape(cell) + (HeadingRow && r == 0 ? "\\b0" : "") + "\\cell\r\n";
    out += "\\row\r\n";
  }
  return out + "}\r\n";
}

std::string CsvText(const TTable& Table) {
  std::string out;
  for (const TTableRow& row : Table) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += ',';
      const std::string& cell = row[c];
      if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        out += cell;
      } else {
        out += '"' + text::StringReplace(cell, "\"", "\"\"") + '"';
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string TabText(const TTable& Table) {
  std::string out;
  for (const TTableRow& row : Table) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      out += OneLine(row[c]);
    }
    out += "\r\n";
  }
  return out;
}

std::string HtmlEscape(const std::string& Text) { return text::EscapeMarkup(Text); }

}  // namespace corvinel::report
