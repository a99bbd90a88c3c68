#pragma once
// Parts of survey sections: the compact text form kept in a land's Sections field
// (such as "12N2NE; +13ALL; ") and the bit map of quarter cells the land screens work on.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvinel {

// Quadrant numbers of the text form; quadrant masks use bit 0 NE, 1 NW, 2 SW, 3 SE
// (N = 3, S = 12, E = 9, W = 6, all = 15).
enum TQuadrant { qNE = 0, qNW = 1, qSW = 2, qSE = 3 };

// 36 sections (section n at index n-1), 16 words each. Inside the masks the quadrants are
// numbered NW = 0, NE = 1, SW = 2, SE = 3: cell (q1, q2, q3, q4), q1 the largest quarter, is bit
// (q3 * 4 + q4) of word (q1 * 4 + q2). A section whose words are all zero has no parts.
struct TSectionMasks {
  static constexpr int SectionCount = 36;
  static constexpr int WordCount = 16;
  using TSectionWords = std::array<uint16_t, WordCount>;

  std::array<TSectionWords, SectionCount> Sections{};

  TSectionWords& operator[](int index) { return Sections.at(static_cast<size_t>(index)); }
  const TSectionWords& operator[](int index) const {
    return Sections.at(static_cast<size_t>(index));
  }
  void Clear() { Sections = {}; }
  bool IsEmpty(int index) const;  // no parts in the section at index (0 to 35)

  // Cell access with the text form's quadrant numbers (TQuadrant); index 0 to 35.
  bool Cell(int index, int q1, int q2, int q3, int q4) const;
  void SetCell(int index, int q1, int q2, int q3, int q4, bool on = true);
  // The masks' quadrant number of a text-form quadrant number and back (NE and NW swap).
  static int MaskQuadrant(int quadrant) { return quadrant == 0 ? 1 : quadrant == 1 ? 0 : quadrant; }

  bool operator==(const TSectionMasks&) const = default;
};

// "NE", "NW", "SW", "SE" for 0 to 3; empty otherwise.
std::string QuadrantName(int quadrant);
// The quarter-group name of a quadrant mask ("N2", "(NE&SW)", "ALL", ...); at the top level the
// combinations are separate parts ("NE; SW"). Empty for 0 and masks above 15.
std::string QuarterMaskName(int mask, bool topLevel);

// The compact text of every section with parts: "05N2NESW; +13N2; SE; ".
std::string FormatSectionsText(const TSectionMasks& masks);
// Clears masks, then reads the text (compact form or free wording such as
// "05NORTH HALF OF THE NE QUARTER LESS THE SW QUARTER"). Never throws on bad text: lines whose
// section does not read as 1 to 36 are skipped, unknown characters ignored, and brackets nested
// deeper than 25 or closing without an opening one are ignored.
void ParseSectionsText(std::string_view sections, TSectionMasks& masks);

}  // namespace corvinel
