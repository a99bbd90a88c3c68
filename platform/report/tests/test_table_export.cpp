// The word-processor table: its page, font size and column widths read back from the RTF text.
// Widths are checked against what a word needs in Arial, where every digit is 0.556 em wide.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/report/TableExport.h"

namespace corvinel::report {
namespace {

// What a reader takes from the RTF: the page, the font size and the cell boundaries of each row.
struct TRtfRead {
  int PaperW = 0, PaperH = 0, Margins = 0, HalfPoints = 0;
  bool Landscape = false;
  std::vector<std::vector<int>> Widths;  // per row, the twips of each cell

  explicit TRtfRead(const std::string& Rtf) {
    // The number after the first control word Word (that is not the start of a longer word).
    auto number = [&](const std::string& word) {
      for (size_t at = Rtf.find("\\" + word); at != std::string::npos;
           at = Rtf.find("\\" + word, at + 1)) {
        const size_t digits = at + 1 + word.size();
        if (digits < Rtf.size() && std::isdigit(static_cast<unsigned char>(Rtf[digits])))
          return std::atoi(Rtf.c_str() + digits);
      }
      return -1;
    };
    PaperW = number("paperw");
    PaperH = number("paperh");
    Margins = number("margl") + number("margr");
    HalfPoints = number("fs");
    const size_t landscape = Rtf.find("\\landscape");
    Landscape =
        landscape != std::string::npos &&
        !std::isalpha(static_cast<unsigned char>(Rtf[landscape + std::strlen("\\landscape")]));
    std::istringstream lines(Rtf);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("\\trowd", 0) != 0) continue;
      std::vector<int> widths;
      int left = 0;
      for (size_t at = line.find("\\cellx"); at != std::string::npos;
           at = line.find("\\cellx", at + 1)) {
        const int right = std::atoi(line.c_str() + at + 6);
        widths.push_back(right - left);
        left = right;
      }
      Widths.push_back(widths);
    }
  }
  int TableWidth() const {
    int sum = 0;
    for (const int w : Widths.at(0)) sum += w;
    return sum;
  }
};

// Twips a word of n digits needs at a font size in half-points, with the cell's two gaps of 60.
int DigitsNeed(int n, int halfPoints) { return n * 556 * halfPoints * 10 / 1000 + 120; }

// A table of Columns columns: the heading "Column n", then rows whose cells hold a number of
// Digits digits and a few short words.
TTable Table(int columns, int digits, int rows = 3) {
  TTable table(1);
  for (int c = 0; c < columns; ++c) table[0].push_back("Column " + std::to_string(c + 1));
  for (int r = 0; r < rows; ++r) {
    TTableRow row;
    for (int c = 0; c < columns; ++c)
      row.push_back(std::string(size_t(digits), char('1' + (r + c) % 9)) + " of the lot");
    table.push_back(row);
  }
  return table;
}

TEST(WordTable, PageOrientationAndFontFollowWhatTheColumnsNeed) {
  struct Case {
    const char* name;
    TTable table;
    int paperW, paperH;
    bool landscape;
    bool smallerFont;
  };
  const Case cases[] = {
      {"a few columns: Letter portrait", Table(4, 6), 12240, 15840, false, false},
      {"more than portrait holds: Letter landscape", Table(12, 8), 15840, 12240, true, false},
      {"more than Letter holds: Legal landscape", Table(16, 8), 20160, 12240, true, false},
      {"more than Legal holds at 9 pt: a smaller font", Table(27, 6), 20160, 12240, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRtfRead rtf(RtfTable(c.table, true));
    EXPECT_EQ(rtf.PaperW, c.paperW);
    EXPECT_EQ(rtf.PaperH, c.paperH);
    EXPECT_EQ(rtf.Landscape, c.landscape);
    EXPECT_EQ(rtf.Margins, 1440);
    if (c.smallerFont) {
      EXPECT_LT(rtf.HalfPoints, 18);
      EXPECT_GE(rtf.HalfPoints, 12);
    } else {
      EXPECT_EQ(rtf.HalfPoints, 18);
    }
    // Every row has the same columns, together within the margins, each wide enough for its
    // longest word (its number) at the font size.
    ASSERT_EQ(rtf.Widths.size(), c.table.size());
    for (const auto& row : rtf.Widths) EXPECT_EQ(row, rtf.Widths[0]);
    EXPECT_LE(rtf.TableWidth(), rtf.PaperW - rtf.Margins);
    const int digits = int(c.table[1][0].find(' '));
    for (const int w : rtf.Widths[0]) EXPECT_GE(w, DigitsNeed(digits, rtf.HalfPoints));
  }
}

TEST(WordTable, AColumnIsAsWideAsItsTextWhenThePageHasRoom) {
  const TTable table = {{"No", "Legal"}, {"1", "12345678 12345678 12345678"}, {"2", "1"}};
  const TRtfRead rtf(RtfTable(table, true));
  ASSERT_EQ(rtf.Widths[0].size(), 2u);
  // The legal on one line, the number column only as wide as its heading.
  EXPECT_GE(rtf.Widths[0][1], DigitsNeed(24, 18));
  EXPECT_LT(rtf.Widths[0][0], rtf.Widths[0][1] / 4);
}

TEST(WordTable, LinesThatDoNotFitWrapAtTheirBlanksOnly) {
  // Twelve columns of long texts made of short words: landscape, every column wider than its
  // longest word but narrower than its text.
  TTable table = {{}, {}};
  for (int c = 0; c < 12; ++c) {
    table[0].push_back("H" + std::to_string(c));
    std::string text;
    for (int w = 0; w < 12; ++w) text += (w ? " " : "") + std::string(5, '7');
    table[1].push_back(text);
  }
  const TRtfRead rtf(RtfTable(table, true));
  EXPECT_TRUE(rtf.Landscape);
  EXPECT_LE(rtf.TableWidth(), rtf.PaperW - rtf.Margins);
  for (const int w : rtf.Widths[0]) {
    EXPECT_GE(w, DigitsNeed(5, rtf.HalfPoints));
    EXPECT_LT(w, DigitsNeed(71, rtf.HalfPoints));
  }
}

TEST(WordTable, AWordWiderThanLegalAtTheSmallestFontWidensThePage) {
  TTable table = {{"Key", "Other"}, {std::string(400, '5'), "x"}};
  const TRtfRead rtf(RtfTable(table, false));
  EXPECT_EQ(rtf.HalfPoints, 12);
  EXPECT_GT(rtf.PaperW, 20160);
  EXPECT_GE(rtf.Widths[0][0], DigitsNeed(400, 12));
  EXPECT_LE(rtf.TableWidth(), rtf.PaperW - rtf.Margins);
}

TEST(WordTable, AWordWiderThanTheWidestPageBreaksAlone) {
  // 700 digits want 32 inches at 6 pt: the page stops at Word's widest, 22 inches, where the
  // long word gives way and the other column keeps its own.
  TTable table = {{"Key", "Other"}, {std::string(700, '5'), "12345"}};
  const TRtfRead rtf(RtfTable(table, false));
  EXPECT_EQ(rtf.HalfPoints, 12);
  EXPECT_EQ(rtf.PaperW, 31680);
  EXPECT_LE(rtf.TableWidth(), rtf.PaperW - rtf.Margins);
  EXPECT_GE(rtf.TableWidth(), rtf.PaperW - rtf.Margins - 2);
  ASSERT_EQ(rtf.Widths[0].size(), 2u);
  EXPECT_GE(rtf.Widths[0][1], DigitsNeed(5, 12));
  EXPECT_LT(rtf.Widths[0][1], DigitsNeed(9, 12));
}

TEST(WordTable, LettersBeyondAsciiGetTheirOwnWidths) {
  // Windows-1252 letters as wide as Arial sets them, in thousandths of the em: a column holds
  // its word at the font size with the cell's padding (60 twips a side) and borders (10).
  struct Case {
    const char* name;
    std::string word;
    int units;
  };
  const Case cases[] = {
      {"em dashes", std::string(8, '\x97'), 8 * 1000},
      {"ellipses", std::string(8, '\x85'), 8 * 1000},
      {"ligatures", "\xc6\x8c\xc6\x8c\xc6\x8c", 6 * 1000},
      {"quarters", "N\xbdNE\xbcSE\xbc", 722 + 834 + 722 + 667 + 834 + 667 + 667 + 834},
      {"per mille and trade mark", "\x89\x99\x89\x99\x89\x99", 6 * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRtfRead rtf(RtfTable({{"A", "B"}, {"1", c.word}}, true));
    ASSERT_EQ(rtf.Widths[0].size(), 2u);
    EXPECT_EQ(rtf.HalfPoints, 18);
    EXPECT_GE(rtf.Widths[0][1], c.units * 18 / 100 + 140);
  }
}

TEST(WordTable, TheHeadingRowIsBoldAndRepeatsOnEveryPage) {
  const std::string rtf = RtfTable({{"Doc No", "Grantor"}, {"1", "SMITH, JOHN\r\nDOE"}}, true);
  EXPECT_NE(rtf.find("\\trhdr"), std::string::npos);
  EXPECT_NE(rtf.find("\\b Doc No\\b0\\cell"), std::string::npos);
  EXPECT_NE(rtf.find(" SMITH, JOHN\\line DOE\\cell"), std::string::npos);
  EXPECT_EQ(RtfTable({{"Doc No"}}, false).find("\\trhdr"), std::string::npos);
}

}  // namespace
}  // namespace corvinel::report
