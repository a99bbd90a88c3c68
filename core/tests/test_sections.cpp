/*
 * Checks how section texts such as "12NE; " are parsed into TSectionMasks and how masks are
 * written back as text. The expected masks in the parse tables are built cell by cell through
 * SetPath and Masks, so a parser error cannot appear on both sides of a comparison. The round-trip
 * tests format masks, parse the text and compare with the start, which ties the two functions
 * together over many sets. Paths use the masks' own quadrant numbers, while QuadrantName and the
 * mask names follow a different numbering.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/Sections.h"

namespace corvinel {
namespace {

// A quarter given largest first, in the text form's numbers: {qSW} is the SW quarter,
// {qSW, qNE} the NE quarter of the SW quarter.
using Path = std::vector<int>;

// Visits the 256 smallest cells of a section and changes those whose leading levels match the
// path. A path of one entry covers 64 cells, {qSW, qNE} covers 16 and an empty path covers the
// whole section. A path may have at most four entries, the size of q. The section is one-based,
// the mask index zero-based.
void SetPath(TSectionMasks& m, int section, const Path& path, bool on = true) {
  for (int cell = 0; cell < 256; ++cell) {
    // Two bits for each level, largest quarter first: cell 0x5B is binary 01 01 10 11 and gives 1,
    // 1, 2, 3.
    const int q[4] = {cell >> 6, (cell >> 4) & 3, (cell >> 2) & 3, cell & 3};
    bool inside = true;
    for (size_t i = 0; i < path.size(); ++i) inside = inside && q[i] == path[i];
    if (inside) m.SetCell(section - 1, q[0], q[1], q[2], q[3], on);
  }
}

// Clearing runs after setting, so {kAll} with {{qSW}} cleared is the section less its SW quarter,
// 192 of 256 cells.
TSectionMasks Masks(int section, std::initializer_list<Path> set,
                    std::initializer_list<Path> cleared = {}) {
  TSectionMasks m;
  for (const auto& p : set) SetPath(m, section, p);
  for (const auto& p : cleared) SetPath(m, section, p, false);
  return m;
}

TSectionMasks Parse(std::string_view text) {
  TSectionMasks m;
  ParseSectionsText(text, m);
  return m;
}

const Path kAll = {};
const Path kN[] = {{qNE}, {qNW}};

TEST(SectionNames, QuadrantAndQuarterMaskNames) {
  EXPECT_EQ(QuadrantName(0), "NE");
  EXPECT_EQ(QuadrantName(1), "NW");
  EXPECT_EQ(QuadrantName(2), "SW");
  EXPECT_EQ(QuadrantName(3), "SE");
  EXPECT_EQ(QuadrantName(-1), "");
  EXPECT_EQ(QuadrantName(4), "");

  // The index is a bit set in the order of QuadrantName: 1 is NE, 2 NW, 4 SW and 8 SE. So 3 is N2,
  // 5 the diagonal pair NE and SW, and 13 is E2 plus SW.
  const char* inner[16] = {"",   "NE", "NW",      "N2",      "SW", "(NE&SW)", "W2",      "(N2&SW)",
                           "SE", "E2", "(NW&SE)", "(N2&SE)", "S2", "(E2&SW)", "(W2&SE)", "ALL"};
  // At the top level the parts are separate entries divided by "; ". Inside a larger quarter they
  // need brackets, so that the quarter written after them applies to both, as in (NE&SW)NW.
  const char* top[16] = {"",   "NE", "NW",     "N2",     "SW", "NE; SW", "W2",     "N2; SW",
                         "SE", "E2", "NW; SE", "N2; SE", "S2", "E2; SW", "W2; SE", "ALL"};
  for (int mask = 0; mask < 16; ++mask) {
    EXPECT_EQ(QuarterMaskName(mask, false), inner[mask]) << mask;
    EXPECT_EQ(QuarterMaskName(mask, true), top[mask]) << mask;
  }
  // Values just outside 0 to 15 give an empty name.
  EXPECT_EQ(QuarterMaskName(16, false), "");
  EXPECT_EQ(QuarterMaskName(-1, true), "");
}

TEST(SectionMasksLayout, CellsUseTheMasksQuadrantNumbers) {
  // NE is quadrant 1 inside the masks: the NE quarter is words 4 to 7.
  TSectionMasks ne = Parse("01NE");
  for (int w = 0; w < 16; ++w) EXPECT_EQ(ne[0][w], (w >= 4 && w < 8) ? 0xFFFF : 0) << w;
  // NW of NE: word 1*4+0; the NE-most cell of all: word 5, bit 5.
  TSectionMasks nwne = Parse("01NWNE");
  EXPECT_EQ(nwne[0][4], 0xFFFF);
  EXPECT_EQ(nwne[0][5], 0);
  TSectionMasks corner = Parse("36NENENENE");
  // NE is 1 at all four levels, so the word is 1*4+1 = 5 and the bit is again 1*4+1 = 5.
  EXPECT_EQ(corner[35][5], 1 << 5);
  EXPECT_TRUE(corner.IsEmpty(0));
  EXPECT_FALSE(corner.IsEmpty(35));
}

TEST(FormatSections, WholeQuartersAtTheLargestLevel) {
  struct Case {
    const char* name;
    TSectionMasks masks;
    const char* text;
  };
  TSectionMasks two = Masks(3, {kAll});
  SetPath(two, 12, {qNE});
  // The text names the smallest quarter first, the reverse of a path: {qSE, qSW, qNW, qNE} becomes
  // NENWSWSE. Entries of smaller quarters stand before larger ones, as "levels mixed" shows, and a
  // second section is joined on with "+".
  const Case cases[] = {
      {"nothing", TSectionMasks{}, ""},
      {"NE quarter", Masks(12, {{qNE}}), "12NE; "},
      {"whole section", Masks(3, {kAll}), "03ALL; "},
      {"NE and SW", Masks(3, {{qNE}, {qSW}}), "03NE; SW; "},
      {"N2 of NE of SW", Masks(5, {{qSW, qNE, qNE}, {qSW, qNE, qNW}}), "05N2NESW; "},
      {"all less SW", Masks(13, {kAll}, {{qSW}}), "13N2; SE; "},
      {"two sections", two, "03ALL; +12NE; "},
      {"one cell", Masks(7, {{qSE, qSW, qNW, qNE}}), "07NENWSWSE; "},
      {"inner pair", Masks(8, {{qNW, qNE}, {qNW, qSW}}), "08(NE&SW)NW; "},
      {"inner three", Masks(8, {{qNW, qNE}, {qNW, qNW}, {qNW, qSE}}), "08(N2&SE)NW; "},
      {"levels mixed", Masks(9, {{qNE}, {qSE, qSE}, {qSW, qNW, qNW, qNW}}),
       "09NWNWNWSW; SESE; NE; "},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSectionsText(c.masks), c.text) << c.name;
}

TEST(ParseSections, CompactAndFreeWording) {
  struct Case {
    const char* text;
    TSectionMasks expected;
  };
  TSectionMasks twelveThirteen = Masks(12, {{qNE}});
  SetPath(twelveThirteen, 13, kAll);
  // A bare number means the whole section in "12" and "12NE+13", yet in "12NE+13NONE+14" section
  // 14 stays empty; the table fixes both outcomes. LESS, EXCEPT, "-" and "~" all take quarters
  // away.
  const Case cases[] = {
      {"", TSectionMasks{}},
      {"12", Masks(12, {kAll})},
      {"12ALL; ", Masks(12, {kAll})},
      {"12NONE", TSectionMasks{}},
      {"12NE+13", twelveThirteen},
      {"13ALL LESS SW", Masks(13, {kAll}, {{qSW}})},
      {"13ALL EXCEPT THE SW QUARTER", Masks(13, {kAll}, {{qSW}})},
      {"13N2; SE; ", Masks(13, {kAll}, {{qSW}})},
      {"05NORTH HALF OF THE NE QUARTER", Masks(5, {{qNE, qNE}, {qNE, qNW}})},
      {"05N2NE", Masks(5, {{qNE, qNE}, {qNE, qNW}})},
      {"05N2NESW; ", Masks(5, {{qSW, qNE, qNE}, {qSW, qNE, qNW}})},
      {"07NE, SW", Masks(7, {{qNE}, {qSW}})},
      {"07NE AND SW", Masks(7, {{qNE}, {qSW}})},
      {"07(NE&SW)NW", Masks(7, {{qNW, qNE}, {qNW, qSW}})},
      {"07[NE,SW]NW", Masks(7, {{qNW, qNE}, {qNW, qSW}})},
      {"07~NE", Masks(7, {kAll}, {{qNE}})},
      {"07ALL-NE-SW", Masks(7, {{qNW}, {qSE}})},
      {"07S2 LESS (SWSW; SESW)", Masks(7, {{qSE}, {qSW, qNE}, {qSW, qNW}})},
      // A line starting with LESS or EXCEPT works on the previous line's result.
      {"13ALL+13LESS SW", Masks(13, {kAll}, {{qSW}})},
      {"13ALL+13 EXCEPT NE", Masks(13, {kAll}, {{qNE}})},
      {"12NE+NONE", Masks(12, {{qNE}})},
      {"12NE+13NONE+14", Masks(12, {{qNE}})},
      {"12NE+13LESS", Masks(12, {{qNE}})},
      {"12NE\r\n14SW",
       [] {
         // A line break separates two sections just as "+" does.
         TSectionMasks m = Masks(12, {{qNE}});
         SetPath(m, 14, {qSW});
         return m;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(ParseSections, SpelledOutDirections) {
  struct Case {
    const char* text;
    TSectionMasks expected;
  };
  // A single direction is a half, so NORTH sets NE and NW, while NORTHEAST and NORTH EAST are one
  // quarter. The part named last is the larger one: the northeast quarter of the southwest quarter
  // is the path {qSW, qNE}.
  const Case cases[] = {
      {"07NORTHEAST", Masks(7, {{qNE}})},
      {"07NORTHWEST", Masks(7, {{qNW}})},
      {"07SOUTHEAST", Masks(7, {{qSE}})},
      {"07SOUTHWEST", Masks(7, {{qSW}})},
      {"07NORTH", Masks(7, {{qNE}, {qNW}})},
      {"07SOUTH", Masks(7, {{qSE}, {qSW}})},
      {"07EAST", Masks(7, {{qNE}, {qSE}})},
      {"07WEST", Masks(7, {{qNW}, {qSW}})},
      {"07THE NORTHEAST QUARTER", Masks(7, {{qNE}})},
      {"07THE SOUTHEAST QUARTER", Masks(7, {{qSE}})},
      {"07northwest quarter", Masks(7, {{qNW}})},
      {"07SOUTHWEST QUARTER", Masks(7, {{qSW}})},
      {"07NORTH HALF", Masks(7, {{qNE}, {qNW}})},
      {"07SOUTH HALF", Masks(7, {{qSE}, {qSW}})},
      {"07EAST HALF", Masks(7, {{qNE}, {qSE}})},
      {"07WEST HALF", Masks(7, {{qNW}, {qSW}})},
      {"07NORTH EAST QUARTER", Masks(7, {{qNE}})},
      {"07NORTHEAST QUARTER OF THE SOUTHWEST QUARTER", Masks(7, {{qSW, qNE}})},
      {"07SOUTHEAST QUARTER OF THE NORTHEAST QUARTER", Masks(7, {{qNE, qSE}})},
      {"07NORTH HALF OF THE SOUTHEAST QUARTER", Masks(7, {{qSE, qNE}, {qSE, qNW}})},
      {"07SOUTH HALF OF THE NORTHWEST QUARTER", Masks(7, {{qNW, qSE}, {qNW, qSW}})},
      {"07EAST HALF OF THE SOUTHWEST QUARTER", Masks(7, {{qSW, qNE}, {qSW, qSE}})},
      {"07WEST HALF OF THE NORTHEAST QUARTER", Masks(7, {{qNE, qNW}, {qNE, qSW}})},
      {"07ALL LESS THE NORTHEAST QUARTER", Masks(7, {kAll}, {{qNE}})},
      {"07ALL EXCEPT THE SOUTHEAST QUARTER", Masks(7, {kAll}, {{qSE}})},
      {"07NORTHEAST QUARTER AND SOUTHWEST QUARTER", Masks(7, {{qNE}, {qSW}})},
      // Halves of halves are quarters, like W2S2.
      {"07WEST HALF OF THE SOUTH HALF", Masks(7, {{qSW}})},
      {"07EAST HALF OF THE NORTH HALF", Masks(7, {{qNE}})},
      {"07W2S2", Masks(7, {{qSW}})},
      {"07E2N2", Masks(7, {{qNE}})},
      {"07N2E2", Masks(7, {{qNE}})},
      {"07S2W2", Masks(7, {{qSW}})},
      // A half of a parallel half is a strip, which the quarter reading gives.
      {"07SOUTH HALF OF THE NORTH HALF",
       Masks(7, {{qNE, qSE}, {qNE, qSW}, {qNW, qSE}, {qNW, qSW}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(ParseSections, BadSectionsAndBracketsAreRejected) {
  struct Case {
    const char* text;
    TSectionMasks expected;
  };
  // Sections run from 1 to 36. A bad number drops its own entry and reading goes on, so
  // "99NE+05NE" still sets section 5. Unpaired brackets leave the quarters around them readable.
  const Case cases[] = {
      {"37ALL", TSectionMasks{}},      {"99NE+05NE", Masks(5, {{qNE}})},
      {"00NE", TSectionMasks{}},       {"-1NE", TSectionMasks{}},
      {"ABNE", TSectionMasks{}},       {"+++", TSectionMasks{}},
      {"05NE)", Masks(5, {{qNE}})},    {"05)NE", Masks(5, {{qNE}})},
      {"05))]NE]", Masks(5, {{qNE}})}, {"05(NE", Masks(5, {{qNE}})},
      {"05(((NE", Masks(5, {{qNE}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(ParseSections, BracketsBeyondTheNestingLimitAreIgnored) {
  // 25 levels are kept; deeper brackets and their closing ones are ignored, so the text
  // reads like a single bracket.
  const TSectionMasks expected = Masks(5, {{qSE, qNE}});
  EXPECT_EQ(Parse("05(NE)SE"), expected);
  // The depths lie just below, at and just above the limit, then far beyond it. A closing bracket
  // matched to the wrong level could change what SE applies to.
  for (int depth : {24, 25, 26, 30, 1000}) {
    const std::string text = "05" + std::string(depth, '(') + "NE" + std::string(depth, ')') + "SE";
    EXPECT_EQ(Parse(text), expected) << depth;
  }
  // Deep brackets around a later part do not disturb the earlier one.
  const std::string text = "05NW; " + std::string(40, '[') + "SW" + std::string(40, ']');
  EXPECT_EQ(Parse(text), Masks(5, {{qNW}, {qSW}}));
}

TEST(SectionsRoundTrip, EveryLevelTwoCombinationOfASection) {
  // All 2^16 sets of level-2 quarters of section 17.
  for (int bits = 0; bits < (1 << 16); ++bits) {
    TSectionMasks m;
    // Word k holds the 16 cells of quarter k % 4 inside quarter k / 4, so k = 6 is quarter 2 of
    // quarter 1.
    for (int k = 0; k < 16; ++k)  // a level-2 quarter is one whole word
      if (bits & (1 << k)) m[16][k] = 0xFFFF;
    const std::string text = FormatSectionsText(m);
    // ASSERT ends the test at the first mismatch, where EXPECT could report thousands of them.
    ASSERT_EQ(Parse(text), m) << text;
  }
}

TEST(SectionsRoundTrip, RandomMasks) {
  // The C++ standard defines the sequence of this generator, so the fixed seed makes a failure
  // repeatable.
  std::mt19937 rng(20240517);
  for (int round = 0; round < 3000; ++round) {
    TSectionMasks m;
    const int sections = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < sections; ++s) {
      const int section = 1 + static_cast<int>(rng() % 36);
      if (rng() % 3 == 0) {
        // Cells at random.
        for (auto& word : m[section - 1]) word = static_cast<uint16_t>(rng());
      } else {
        // Quarters at random levels, so that whole and partial quarters mix.
        const int parts = 1 + static_cast<int>(rng() % 8);
        for (int p = 0; p < parts; ++p) {
          Path path;
          // Level 0 leaves the path empty and sets the whole section; level 4 sets a single cell.
          const int level = static_cast<int>(rng() % 5);
          for (int l = 0; l < level; ++l) path.push_back(static_cast<int>(rng() % 4));
          SetPath(m, section, path);
        }
      }
    }
    const std::string text = FormatSectionsText(m);
    ASSERT_EQ(Parse(text), m) << text;
    // Reading a formatted text and writing it again must not alter it.
    ASSERT_EQ(FormatSectionsText(Parse(text)), text);
  }
}

TEST(ParseSections, HostileTextNeverBreaksTheMasks) {
  std::mt19937 rng(99);
  using namespace std::string_literals;
  // The s suffix keeps what follows \0. Converted from a plain character pointer, the string would
  // end there and the random texts would have neither the null character nor the letters after it.
  const std::string alphabet = "NSEW*&,;()[]-~+0123456789 \r\n\0ALLESSTHEQUARTER"s;
  std::vector<std::string> texts;
  std::string binary(1 << 20, '\0');
  for (char& c : binary) c = static_cast<char>(rng());
  texts.push_back(binary);
  std::string vocab(1 << 18, ' ');
  for (char& c : vocab) c = alphabet[rng() % alphabet.size()];
  texts.push_back(vocab);
  // A parser that called itself once for each bracket would need 200000 nested calls here.
  texts.push_back("05" + std::string(200000, '('));
  texts.push_back("05" + std::string(200000, ')'));
  texts.push_back("05" + std::string(200000, 'N'));
  texts.push_back(std::string(500000, '+'));
  // The explicit length of 7 carries the null character and SW into the string; without it the
  // text would end after 12NE.
  texts.push_back(std::string("12NE\0SW", 7));
  for (int i = 0; i < 200; ++i) {
    std::string t;
    for (int k = 0; k < 40; ++k) t += alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    TSectionMasks m;
    // What such a text means is not asserted. The parser has to return, and the masks it leaves
    // have to survive formatting and parsing.
    ParseSectionsText(t, m);
    // Whatever it read formats and reads back the same.
    const std::string text = FormatSectionsText(m);
    EXPECT_EQ(Parse(text), m);
  }
}

TEST(ParseSections, ClearsTheMasksFirst) {
  TSectionMasks m = Masks(1, {kAll});
  // Section 1 has to be gone afterwards: the result replaces the masks passed in instead of adding
  // to them, and an empty text clears them too.
  ParseSectionsText("02NE", m);
  EXPECT_EQ(m, Masks(2, {{qNE}}));
  ParseSectionsText("", m);
  EXPECT_EQ(m, TSectionMasks{});
}

}  // namespace
}  // namespace corvinel
