#include "platform/report/TableExport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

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
  // libxlsxwriter opens the file by name: it gets the name of the temporary file's descriptor,
  // which opens that very file whatever comes to stand at the temporary's name.
  rtl::TAtomicFile file(Path);
  const std::string temp = "/proc/self/fd/" + std::to_string(file.Descriptor());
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
  if (error != LXW_NO_ERROR)
    throw Exception("Cannot create file \"" + Path + "\". " + lxw_strerror(error));
  file.Commit();
}

namespace {

// Advance widths of Arial (and of Liberation Sans, whose letters are as wide) in thousandths of
// the em, for the Windows-1252 characters 32 to 255, regular and bold; the five codes the code
// page leaves out, and control characters, count as the widest letter.
constexpr short kArial[224] = {
    278,  278,  355, 556, 556, 889,  667,  191,  333, 333,  389, 584, 278,  333,  278, 278,
    556,  556,  556, 556, 556, 556,  556,  556,  556, 556,  278, 278, 584,  584,  584, 556,
    1015, 667,  667, 722, 722, 667,  611,  778,  722, 278,  500, 667, 556,  833,  722, 778,
    667,  778,  722, 667, 611, 722,  667,  944,  667, 667,  611, 278, 278,  278,  469, 556,
    333,  556,  556, 500, 556, 556,  278,  556,  556, 222,  222, 500, 222,  833,  556, 556,
    556,  556,  333, 500, 278, 556,  500,  722,  500, 500,  500, 334, 260,  334,  584, 1000,
    556,  1000, 222, 556, 333, 1000, 556,  556,  333, 1000, 667, 333, 1000, 1000, 611, 1000,
    1000, 222,  222, 333, 333, 350,  556,  1000, 333, 1000, 500, 333, 944,  1000, 500, 667,
    278,  333,  556, 556, 556, 556,  260,  556,  333, 737,  370, 556, 584,  333,  737, 552,
    400,  549,  333, 333, 333, 576,  537,  333,  333, 333,  365, 556, 834,  834,  834, 611,
    667,  667,  667, 667, 667, 667,  1000, 722,  667, 667,  667, 667, 278,  278,  278, 278,
    722,  722,  778, 778, 778, 778,  778,  584,  778, 722,  722, 722, 722,  667,  667, 611,
    556,  556,  556, 556, 556, 556,  889,  500,  556, 556,  556, 556, 278,  278,  278, 278,
    556,  556,  556, 556, 556, 556,  556,  549,  611, 556,  556, 556, 556,  500,  556, 500};
constexpr short kArialBold[224] = {
    278,  333,  474, 556, 556, 889,  722,  238,  333, 333,  389, 584, 278,  333,  278, 278,
    556,  556,  556, 556, 556, 556,  556,  556,  556, 556,  333, 333, 584,  584,  584, 611,
    975,  722,  722, 722, 722, 667,  611,  778,  722, 278,  556, 722, 611,  833,  722, 778,
    667,  778,  722, 667, 611, 722,  667,  944,  667, 667,  611, 333, 278,  333,  584, 556,
    333,  556,  611, 556, 611, 556,  333,  611,  611, 278,  278, 556, 278,  889,  611, 611,
    611,  611,  389, 556, 333, 611,  556,  778,  556, 556,  500, 389, 280,  389,  584, 1000,
    556,  1000, 278, 556, 500, 1000, 556,  556,  333, 1000, 667, 333, 1000, 1000, 611, 1000,
    1000, 278,  278, 500, 500, 350,  556,  1000, 333, 1000, 556, 333, 944,  1000, 500, 667,
    278,  333,  556, 556, 556, 556,  280,  556,  333, 737,  370, 556, 584,  333,  737, 552,
    400,  549,  333, 333, 333, 576,  556,  333,  333, 333,  365, 556, 834,  834,  834, 611,
    722,  722,  722, 722, 722, 722,  1000, 722,  667, 667,  667, 667, 278,  278,  278, 278,
    722,  722,  778, 778, 778, 778,  778,  584,  778, 722,  722, 722, 722,  667,  667, 611,
    556,  556,  556, 556, 556, 556,  889,  556,  556, 556,  556, 556, 278,  278,  278, 278,
    611,  611,  611, 611, 611, 611,  611,  549,  611, 611,  611, 611, 611,  556,  611, 556};

// A reader places each letter at whole units of its own (at most a twip, a hundredth of the em
// at the smallest font): that much more a letter.
constexpr long kLetterRounding = 10;

// A text's width in thousandths of the em, with the reader's rounding.
long TextUnits(std::string_view Text, bool Bold) {
  long units = 0;
  for (const char ch : Text) {
    const auto c = static_cast<unsigned char>(ch);
    units += (c >= 32 ? (Bold ? kArialBold : kArial)[c - 32] : 1000) + kLetterRounding;
  }
  return units;
}

// Per column: its longest word and its longest line, in thousandths of the em.
struct TColumnText {
  long Word = 0;
  long Line = 0;
};

std::vector<TColumnText> MeasureColumns(const TTable& Table, bool HeadingRow) {
  std::vector<TColumnText> columns;
  for (size_t r = 0; r < Table.size(); ++r) {
    if (Table[r].size() > columns.size()) columns.resize(Table[r].size());
    const bool bold = HeadingRow && r == 0;
    for (size_t c = 0; c < Table[r].size(); ++c) {
      const std::string cell = text::StringReplace(Table[r][c], "\r\n", "\n");
      size_t lineStart = 0;
      while (lineStart <= cell.size()) {
        size_t lineEnd = cell.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = cell.size();
        const std::string_view line(cell.data() + lineStart, lineEnd - lineStart);
        columns[c].Line = std::max(columns[c].Line, TextUnits(line, bold));
        size_t wordStart = 0;
        while (wordStart <= line.size()) {
          size_t wordEnd = line.find(' ', wordStart);
          if (wordEnd == std::string_view::npos) wordEnd = line.size();
          columns[c].Word = std::max(columns[c].Word,
                                     TextUnits(line.substr(wordStart, wordEnd - wordStart), bold));
          wordStart = wordEnd + 1;
        }
        lineStart = lineEnd + 1;
      }
    }
  }
  return columns;
}

constexpr int kMargin = 720;  // half an inch on every side, in twips
constexpr int kCellGap = 60;  // \trgaph: the padding each side of a cell's text
constexpr int kBorder = 10;   // \brdrw: each cell's borders, half a point
constexpr int kLetterShort = 12240, kLetterLong = 15840, kLegalLong = 20160;
constexpr int kWidestPage = 31680;                    // 22 inches, the widest page Word sets up
constexpr int kLargestFont = 18, kSmallestFont = 12;  // half-points: 9 pt down to 6 pt

// Twips of a column at a font size (half-points) for a width in thousandths of the em.
int Twips(long Units, int HalfPoints) {
  return int((Units * HalfPoints * 10 + 999) / 1000) + 2 * (kCellGap + kBorder);
}

struct TRtfPage {
  int Width = kLetterShort;
  int Height = kLetterLong;
  int HalfPoints = kLargestFont;
  std::vector<int> Columns;  // twips
  bool Landscape() const { return Width > Height; }
};

// Columns as wide as their longest line when the page has room; else at least as wide as their
// longest word, the room left shared by what their lines want beyond that; when even the words
// do not fit, only the widest columns give way, down to one width that fills the room.
std::vector<int> FitColumns(const std::vector<TColumnText>& Text, int HalfPoints, int Room) {
  std::vector<int> words, lines;
  long least = 0, most = 0;
  for (const TColumnText& column : Text) {
    words.push_back(Twips(column.Word, HalfPoints));
    lines.push_back(Twips(column.Line, HalfPoints));
    least += words.back();
    most += lines.back();
  }
  if (most <= Room) return lines;
  std::vector<int> widths = words;
  if (least > Room) {
    std::vector<int> ascending = words;
    std::sort(ascending.begin(), ascending.end());
    long room = Room;
    long left = long(ascending.size());
    int widest = 0;
    for (const int width : ascending) {
      if (width * left > room) {
        widest = int(room / left);
        break;
      }
      room -= width;
      --left;
    }
    for (int& width : widths) width = std::min(width, widest);
    return widths;
  }
  const long spare = Room - least, wanted = most - least;
  for (size_t c = 0; c < widths.size() && spare > 0 && wanted > 0; ++c)
    widths[c] += int(long(lines[c] - words[c]) * spare / wanted);
  return widths;
}

// Letter portrait when the lines fit it, else Letter landscape when the words do, else Legal
// landscape, at a smaller font when even that needs it; a table whose words are wider still
// gets a page as wide as they need, up to the widest page, where the widest words break.
TRtfPage ChoosePage(const std::vector<TColumnText>& Text) {
  auto need = [&](long TColumnText::*Part, int HalfPoints) {
    long sum = 0;
    for (const TColumnText& column : Text) sum += Twips(column.*Part, HalfPoints);
    return sum;
  };
  TRtfPage page;
  if (need(&TColumnText::Line, kLargestFont) <= kLetterShort - 2 * kMargin) {
    page = {kLetterShort, kLetterLong, kLargestFont, {}};
  } else if (need(&TColumnText::Word, kLargestFont) <= kLetterLong - 2 * kMargin) {
    page = {kLetterLong, kLetterShort, kLargestFont, {}};
  } else {
    page = {kLegalLong, kLetterShort, kLargestFont, {}};
    while (page.HalfPoints > kSmallestFont &&
           need(&TColumnText::Word, page.HalfPoints) > kLegalLong - 2 * kMargin)
      --page.HalfPoints;
    page.Width = int(std::clamp<long>(need(&TColumnText::Word, page.HalfPoints) + 2 * kMargin,
                                      kLegalLong, kWidestPage));
  }
  page.Columns = FitColumns(Text, page.HalfPoints, page.Width - 2 * kMargin);
  return page;
}

}  // namespace

std::string RtfTable(const TTable& Table, bool HeadingRow) {
  const TRtfPage page = ChoosePage(MeasureColumns(Table, HeadingRow));
  const std::string size =
      "\\paperw" + std::to_string(page.Width) + "\\paperh" + std::to_string(page.Height);
  const std::string margins = "\\margl" + std::to_string(kMargin) + "\\margr" +
                              std::to_string(kMargin) + "\\margt" + std::to_string(kMargin) +
                              "\\margb" + std::to_string(kMargin);
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}" + size +
                    margins + (page.Landscape() ? "\\landscape" : "") + "\\sectd" +
                    (page.Landscape() ? "\\lndscpsxn" : "") + "\\pgwsxn" +
                    std::to_string(page.Width) + "\\pghsxn" + std::to_string(page.Height) +
                    "\\f0\\fs" + std::to_string(page.HalfPoints) + "\r\n";
  const std::string border = "\\brdrs\\brdrw" + std::to_string(kBorder);
  for (size_t r = 0; r < Table.size(); ++r) {
    const bool heading = HeadingRow && r == 0;
    // The heading row repeats at the top of every page.
    out += std::string("\\trowd\\trgaph") + std::to_string(kCellGap) + "\\trleft0" +
           (heading ? "\\trhdr" : "");
    long right = 0;
    for (size_t c = 0; c < Table[r].size(); ++c) {
      right += c < page.Columns.size() ? page.Columns[c] : 0;
      out += "\\clbrdrt" + border + "\\clbrdrl" + border + "\\clbrdrb" + border + "\\clbrdrr" +
             border + "\\cellx" + std::to_string(right);
    }
    out += "\r\n";
    for (const std::string& cell : Table[r])
      out += std::string("\\pard\\intbl") + (heading ? "\\b " : " ") + RtfEscape(cell) +
             (heading ? "\\b0" : "") + "\\cell\r\n";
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
