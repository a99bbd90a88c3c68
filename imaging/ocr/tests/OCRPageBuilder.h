#pragma once
// Lays text out on an OCR page the way the engine reports it: every character a cell of
// CellW x CellH pixels at its column in the line (so a blank leaves a gap of one cell), lines
// LinePitch pixels apart, words split at blanks; word, line and region rectangles are the unions
// of what they hold. Cell(region, line, column) finds a character again.
#include <algorithm>
#include <string>
#include <vector>

#include "imaging/ocr/OCRData.h"

namespace corvinel::testing {

constexpr int CellW = 10;
constexpr int CellH = 20;
constexpr int LinePitch = 30;

// The text form of a page holding one character "X" (x and y 0..9) in one word, line and region.
inline std::string OneCharPageText() {
  return std::string("R\r\nL\r\nW\r\n") + "C" + "00000000" + "00000000" + "00000009" + "00000009" +
         "00000000" + "01" + "X50\r\n";
}

class TOCRPageBuilder {
 public:
  explicit TOCRPageBuilder(TOCRPage& Page) : page_(Page) {}

  // One region whose first line starts at (Left, Top). Every character scores Score.
  TOCRRegion* AddRegion(int Left, int Top, const std::vector<std::string>& Lines,
                        uint8_t Score = 90) {
    TOCRRegion* region = page_.Regions.NewRegion();
    std::vector<std::vector<TOCRChar*>> cells;
    bool grown = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
      TOCRLine* line = region->Lines.NewLine();
      std::vector<TOCRChar*> row(Lines[i].size(), nullptr);
      TOCRWord* word = nullptr;
      for (size_t col = 0; col < Lines[i].size(); ++col) {
        if (Lines[i][col] == ' ') {
          word = nullptr;
          continue;
        }
        if (word == nullptr) word = line->Words.NewWord();
        TOCRChar* c = word->Chars.NewChar();
        const int x = Left + int(col) * CellW;
        const int y = Top + int(i) * LinePitch;
        c->Rect = {x, y, x + CellW - 1, y + CellH - 1};
        c->AltCount = 1;
        c->Alternatives[0] = {Lines[i][col], Score};
        row[col] = c;
        Grow(word->Rect, c->Rect, word->Chars.Count() == 1);
        Grow(line->Rect, c->Rect, line->Words.Count() == 1 && word->Chars.Count() == 1);
      }
      if (line->Words.Count() > 0) {
        Grow(region->Rect, line->Rect, !grown);
        grown = true;
      }
      cells.push_back(row);
    }
    cells_.push_back(cells);
    page_.LinkReadingOrder();
    return region;
  }

  TOCRChar* Cell(size_t Region, size_t Line, size_t Column) const {
    return cells_.at(Region).at(Line).at(Column);
  }
  // The middle of a character cell.
  TPoint Center(size_t Region, size_t Line, size_t Column) const {
    const TRect& r = Cell(Region, Line, Column)->Rect;
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

 private:
  static void Grow(TRect& Into, const TRect& R, bool First) {
    if (First) {
      Into = R;
      return;
    }
    Into = {std::min(Into.Left, R.Left), std::min(Into.Top, R.Top), std::max(Into.Right, R.Right),
            std::max(Into.Bottom, R.Bottom)};
  }

  TOCRPage& page_;
  std::vector<std::vector<std::vector<TOCRChar*>>> cells_;
};

}  // namespace corvinel::testing
