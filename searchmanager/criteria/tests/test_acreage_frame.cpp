// Acreage selector: the township's serpentine numbering and cells, the zoomed section's cells,
// what the drawings show for a selection, the pop-up menus' five levels, zooming and the
// section up-down, and the selection's round trip through the land's Sections text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "core/Index.h"
#include "core/Sections.h"
#include "searchmanager/criteria/AcreageFrame.h"

namespace corvinel {
namespace {

using TCell = std::tuple<int, int, int>;  // township: section, q1, q2

int R(double v) { return static_cast<int>(std::nearbyint(v)); }

// Each test gets a fresh frame and a count of the OnChange signals it has sent. Tests that reset
// changes_ themselves do so just before the step they count.
class AcreageTest : public ::testing::Test {
 protected:
  // The frame is given a size and shown first, because the tests take their click positions from
  // the actual width and height of the paint boxes.
  void SetUp() override {
    frame_.resize(330, 330);
    frame_.show();
    connect();
  }
  void connect() {
    QObject::connect(&frame_, &TfraAcreage::OnChange, [this] { ++changes_; });
  }

  // Every pixel of the township drawing by the cell it hits; the centre of each cell's area.
  std::map<TCell, QPoint> TownshipCentres() const {
    // Finds the cells by probing rather than by formula: each pixel is offered to HitSections, and
    // the rectangle of a cell grows to enclose the pixels that report it. Pixels in the gaps are
    // skipped.
    std::map<TCell, QRect> areas;
    const TSectionPaintBox& box = frame_.SectionsBox();
    for (int y = 0; y < box.height(); ++y)
      for (int x = 0; x < box.width(); ++x) {
        int s, q1, q2;
        if (!frame_.HitSections(x, y, s, q1, q2)) continue;
        QRect& area = areas[{s, q1, q2}];
        // A rectangle just created by the map is null, so the first pixel replaces it; later
        // pixels are united with it.
        area = area.isNull() ? QRect(x, y, 1, 1) : area.united(QRect(x, y, 1, 1));
      }
    std::map<TCell, QPoint> centres;
    for (const auto& [cell, area] : areas) centres[cell] = area.center();
    return centres;
  }

  // The centre of a 2.5-acre cell of the section drawing, by its drawn span.
  QPoint SectionCell(int column, int row) const {
    const TSectionPaintBox& box = frame_.SectionBox();
    // Of the box's width, 22 pixels are fixed spacing and the rest is shared by 16 cells. The
    // spacing before a cell is 2 pixels, plus 1 for each cell before it in its block of four and 5
    // for each whole block. With a width of 342, a is 20, and column 5 (block 1, inner 1) has its
    // centre at (100 + 120) / 2 + 5 + 1 + 2 = 118.
    const double a = (box.width() - 22) / 16.0, b = (box.height() - 22) / 16.0;
    auto centre = [](int c, double size) {
      const int block = c / 4, inner = c % 4;
      return (R(c * size) + R((c + 1) * size)) / 2 + 5 * block + inner + 2;
    };
    return {centre(column, a), centre(row, b)};
  }

  void RightClickSection(QPoint at) { frame_.pbSectionMouseDown(Qt::RightButton, at); }

  QAction* Item(QMenu& menu, const char* name) {
    auto* item = menu.findChild<QAction*>(name);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }

  TfraAcreage frame_;
  int changes_ = 0;
};

TEST_F(AcreageTest, TownshipCellsHitInSerpentineOrderWithAGapBetweenSections) {
  const std::map<TCell, QPoint> centres = TownshipCentres();
  ASSERT_EQ(centres.size(), 36u * 16u);  // every quarter-quarter of every section, once
  // The top row reads 6 5 4 3 2 1, the next 7 to 12, section 36 at the bottom right.
  const TSectionPaintBox& box = frame_.SectionsBox();
  // Takes a point as fractions of the drawing and returns the section's number, one more than the
  // index HitSections gives. s starts at -1 so that a miss that leaves it alone reads as 0, which
  // is no section's number.
  auto sectionAt = [&](double fx, double fy) {
    int s = -1, q1, q2;
    frame_.HitSections(R(fx * box.width()), R(fy * box.height()), s, q1, q2);
    return s + 1;
  };
  // Sampling 0.3 of the way into each section keeps the point away from the gaps at its edges and
  // from the line through its middle.
  const int expected[6][6] = {{6, 5, 4, 3, 2, 1},       {7, 8, 9, 10, 11, 12},
                              {18, 17, 16, 15, 14, 13}, {19, 20, 21, 22, 23, 24},
                              {30, 29, 28, 27, 26, 25}, {31, 32, 33, 34, 35, 36}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(sectionAt((c + 0.3) / 6, (r + 0.3) / 6), expected[r][c]) << r << "," << c;
  // Quarter-quarters of one section: NW NE in the top row, SW SE below, each split alike.
  for (const auto& [cell, centre] : centres) {
    const auto [s, q1, q2] = cell;
    if (s != 0) continue;
    const QPoint nw = centres.at({0, 0, 0});
    // Bit 0 of a quarter number means east and bit 1 means south, at both levels. With q1 = 1 (NE)
    // and q2 = 2 (SW) the cell is in column 2, row 1 of its section, so it lies both right of and
    // below the NW corner cell.
    EXPECT_EQ(centre.x() > nw.x(), q1 % 2 == 1 || q2 % 2 == 1) << q1 << q2;
    EXPECT_EQ(centre.y() > nw.y(), q1 / 2 == 1 || q2 / 2 == 1) << q1 << q2;
  }
  // Between two sections one pixel column and row hit nothing.
  const double a = (box.width() - 32) / 24.0;
  const int y = centres.at({0, 0, 0}).y();
  for (int c = 0; c < 5; ++c) {
    int s, q1, q2;
    // There are 24 quarter-quarter columns, and a is the width of one. At a box width of 272, a is
    // 10, so the gap after the first section is at 40 + 5 = 45 and the next at 80 + 10 = 90. The
    // pixels on both sides of a gap must hit, which holds the gap to exactly one column.
    const int gap = R(4 * (c + 1) * a) + 5 * c + 5;
    EXPECT_FALSE(frame_.HitSections(gap, y, s, q1, q2)) << c;
    EXPECT_TRUE(frame_.HitSections(gap - 1, y, s, q1, q2)) << c;
    EXPECT_TRUE(frame_.HitSections(gap + 1, y, s, q1, q2)) << c;
  }
  int s, q1, q2;
  // The first and last pixel columns of the box belong to no section either.
  EXPECT_FALSE(frame_.HitSections(box.width() - 1, y, s, q1, q2));
  EXPECT_FALSE(frame_.HitSections(0, y, s, q1, q2));
}

TEST_F(AcreageTest, TownshipShowsFullWordsBlackPartWordsGreyAndNumbersOverEither) {
  const std::map<TCell, QPoint> centres = TownshipCentres();
  struct Case {
    TCell cell;
    uint16_t word;
    QColor colour;
  } cases[] = {
      {{0, 0, 0}, 0xFFFF, Qt::black},  // NW of NW of section 1: top right section
      {{0, 0, 0}, 0x0001, QColor(128, 128, 128)},
      {{35, 3, 3}, 0x8000, QColor(128, 128, 128)},
      {{17, 2, 1}, 0xFFFF, Qt::black},
  };
  for (const Case& c : cases) {
    const auto [s, q1, q2] = c.cell;
    SCOPED_TRACE(testing::Message() << s << " " << q1 << q2 << " " << c.word);
    TSectionMasks masks;
    // Each section has sixteen words, one per quarter-quarter, at index 4 * q1 + q2. The case {17,
    // 2, 1} therefore sets word 9 of section 18.
    masks[s][static_cast<size_t>(4 * q1 + q2)] = c.word;
    frame_.LoadSelection(masks);
    const QImage picture = frame_.SectionsBox().Picture();
    for (const auto& [cell, centre] : centres) {
      // The cells other than the one set must stay white, so a word drawn in the wrong place fails
      // twice.
      const QColor expected = cell == c.cell ? c.colour : QColor(Qt::white);
      // A cell's centre may carry a stroke of the section number; look beside it too.
      const QColor seen = picture.pixelColor(centre);
      const QColor beside = picture.pixelColor(centre + QPoint(0, -3));
      EXPECT_TRUE(seen == expected || beside == expected)
          << std::get<0>(cell) << " " << std::get<1>(cell) << std::get<2>(cell);
    }
  }
  EXPECT_EQ(centres.at({0, 0, 0}).x() > frame_.SectionsBox().width() * 5 / 6, true);

  // The section numbers are laid over by XOR: dark grey on white, grey on black.
  auto colours = [&](int section) {
    std::map<int, int> seen;  // grey level -> pixels
    const QImage picture = frame_.SectionsBox().Picture();
    for (int q = 0; q < 4; ++q) {
      // Pairing q with 3 - q picks the four quarter-quarters that meet at the middle of the
      // section: SE of NW, SW of NE, NE of SW and NW of SE. The number is looked for in a 13 by 13
      // pixel square around the centre of each.
      const QPoint p = centres.at({section, q, 3 - q});  // the quarter-quarters at its centre
      for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) ++seen[picture.pixelColor(p + QPoint(dx, dy)).red()];
    }
    return seen;
  };
  frame_.LoadSelection(TSectionMasks{});
  // White is 255 and 255 XOR 128 is 127; black is 0 and 0 XOR 128 is 128. The same stroke thus
  // stays visible on both backgrounds, and these are the two levels looked for.
  EXPECT_GT(colours(20)[127], 0);
  TSectionMasks full;
  full[20].fill(0xFFFF);
  frame_.LoadSelection(full);
  EXPECT_GT(colours(20)[128], 0);
}

TEST_F(AcreageTest, LeftClickOnTheTownshipZoomsToTheSectionHit) {
  const std::map<TCell, QPoint> centres = TownshipCentres();
  EXPECT_FALSE(frame_.Zoomed());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(centres.at({5, 0, 0})),
                    QPointF(frame_.SectionsBox().mapToGlobal(centres.at({5, 0, 0}))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The event goes to the paint box itself, so this also covers the way from the widget to the
  // frame, which direct calls of the mouse handlers pass by.
  QApplication::sendEvent(&frame_.SectionsBox(), &press);
  EXPECT_TRUE(frame_.Zoomed());
  EXPECT_TRUE(frame_.panZoomed().isVisible());
  EXPECT_FALSE(frame_.panUnzoomed().isVisible());
  EXPECT_EQ(frame_.Section, 5);
  EXPECT_EQ(frame_.lblSection().text(), "Section: 6");
  // Zooming changes the view and not the selection, so OnChange must not fire.
  EXPECT_EQ(changes_, 0);

  frame_.btnUnzoom().click();
  EXPECT_FALSE(frame_.Zoomed());
  EXPECT_EQ(frame_.Section, 5);  // the current section stays
  frame_.btnZoom().click();
  EXPECT_TRUE(frame_.Zoomed());
  // The label's panel sits halfway left of the UnZoom button.
  EXPECT_EQ(frame_.panSectLabel().x(),
            (frame_.btnUnzoom().x() - frame_.panSectLabel().width()) / 2);

  // A click between sections does nothing.
  frame_.btnUnzoomClick();
  const double a = (frame_.SectionsBox().width() - 32) / 24.0;
  // Index 5 is section 6 at the top left, so this point lies in the gap between sections 6 and 5.
  frame_.pbSectionsMouseDown(Qt::LeftButton, QPoint(R(4 * a) + 5, centres.at({5, 0, 0}).y()));
  EXPECT_FALSE(frame_.Zoomed());
}

TEST_F(AcreageTest, SectionUpDownWrapsAround) {
  frame_.btnZoomClick();
  auto* next = frame_.findChild<QToolButton*>("udSectionNext");
  auto* previous = frame_.findChild<QToolButton*>("udSectionPrev");
  ASSERT_TRUE(next && previous);
  // A new frame stands at index 0, so one step back has to wrap to 35 and one step forward has to
  // return.
  previous->click();
  EXPECT_EQ(frame_.Section, 35);
  EXPECT_EQ(frame_.lblSection().text(), "Section: 36");
  next->click();
  EXPECT_EQ(frame_.Section, 0);
  EXPECT_EQ(frame_.lblSection().text(), "Section: 1");
  next->click();
  EXPECT_EQ(frame_.lblSection().text(), "Section: 2");
}

TEST_F(AcreageTest, ZoomedCellsHitAndToggleTheirBit) {
  frame_.btnZoomClick();
  frame_.Section = 15;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column) {
      int q1, q2, q3, q4;
      const QPoint at = SectionCell(column, row);
      ASSERT_TRUE(frame_.HitSection(at.x(), at.y(), q1, q2, q3, q4)) << column << "," << row;
      // Each level contributes one binary digit to the column and one to the row, with weights 8,
      // 4, 2 and 1 from q1 down to q4. Column 5 is 0101, so q1 and q3 are west while q2 and q4 are
      // east.
      EXPECT_EQ(column, 8 * (q1 % 2) + 4 * (q2 % 2) + 2 * (q3 % 2) + q4 % 2);
      EXPECT_EQ(row, 8 * (q1 / 2) + 4 * (q2 / 2) + 2 * (q3 / 2) + q4 / 2);
    }
  // Left clicks toggle the cell: row 0, column 5 is NE of NW of NE of NW.
  const QPoint cell = SectionCell(5, 0);
  frame_.pbSectionMouseDown(Qt::LeftButton, cell);
  // The word is 4 * q1 + q2 = 1 and the bit within it is 4 * q3 + q4 = 1.
  EXPECT_EQ(frame_.Masks[15][1], 1u << 1);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(frame_.SectionBox().Picture().pixelColor(cell), QColor(Qt::black));
  frame_.pbSectionMouseDown(Qt::LeftButton, cell);
  EXPECT_EQ(frame_.Masks[15][1], 0u);
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(frame_.SectionBox().Picture().pixelColor(cell), QColor(Qt::white));
  EXPECT_TRUE(frame_.Masks == TSectionMasks{});

  // A word of 1 shows only the north-west 2.5-acre cell of its quarter-quarter.
  TSectionMasks masks;
  // LoadSelection goes back to section index 0, so the word is put there to be the one drawn,
  // although Section was 15 until now.
  masks[0][0] = 1;
  frame_.LoadSelection(masks);
  const QImage picture = frame_.SectionBox().Picture();
  EXPECT_EQ(picture.pixelColor(SectionCell(0, 0)), QColor(Qt::black));
  // These are the neighbours to the east, south and south-east, and the first cell of the SE
  // quarter.
  for (QPoint other : {SectionCell(1, 0), SectionCell(0, 1), SectionCell(1, 1), SectionCell(8, 8)})
    EXPECT_EQ(picture.pixelColor(other), QColor(Qt::white));
}

TEST_F(AcreageTest, ZoomedMenuCaptionsAndItsFiveLevels) {
  frame_.btnZoomClick();
  frame_.Section = 15;
  // Row 0, column 5: q1 NW, q2 NE, q3 NW, q4 NE.
  RightClickSection(SectionCell(5, 0));
  QMenu& menu = frame_.mnuZoomed();
  // Captions name the smallest part first: q4, q3, q2, q1. Each larger level drops one pair of
  // letters from the front.
  EXPECT_EQ(menu.actions().first()->text(), "Select NENWNENW");
  EXPECT_EQ(Item(menu, "mnuSelectQ3")->text(), "Select NWNENW");
  EXPECT_EQ(Item(menu, "mnuSelectQ2")->text(), "Select NENW");
  EXPECT_EQ(Item(menu, "mnuSelectQ1")->text(), "Select NW");
  EXPECT_EQ(Item(menu, "mnuDeselectQ4")->text(), "Deselect NENWNENW");
  EXPECT_EQ(Item(menu, "mnuSelectWhole")->text(), "Select Whole Section");
  menu.hide();

  // Row 13, column 9: q1 SE, q2 SW, q3 NW, q4 SE.
  RightClickSection(SectionCell(9, 13));
  menu.hide();
  // Column 9 is 1001 and row 13 is 1101 in binary. Reading the digits in pairs gives q1 = 3, q2 =
  // 2, q3 = 0 and q4 = 3.
  ASSERT_EQ(std::make_tuple(frame_.Quarter1, frame_.Quarter2, frame_.Quarter3, frame_.Quarter4),
            std::make_tuple(3, 2, 0, 3));
  EXPECT_EQ(Item(menu, "mnuSelectQ4")->text(), "Select SENWSWSE");
  // Word 14 holds this cell at bit 4 * 0 + 3 = 3. Its q3 block is bits 0 to 3, which gives the
  // masks 0x000F and 0xFFF0 in the table.
  const size_t word = 4 * 3 + 2;
  struct Case {
    const char* item;
    bool fromFull;                     // deselecting starts from a full section
    std::map<size_t, uint16_t> words;  // the words that differ from the start
  } cases[] = {
      {"mnuSelectQ4", false, {{word, 1u << 3}}},
      {"mnuSelectQ3", false, {{word, 0x000F}}},
      {"mnuSelectQ2", false, {{word, 0xFFFF}}},
      {"mnuSelectQ1", false, {{12, 0xFFFF}, {13, 0xFFFF}, {14, 0xFFFF}, {15, 0xFFFF}}},
      {"mnuSelectWhole", false, {}},
      {"mnuDeselectQ4", true, {{word, 0xFFF7}}},
      {"mnuDeselectQ3", true, {{word, 0xFFF0}}},
      {"mnuDeselectQ2", true, {{word, 0}}},
      {"mnuDeselectQ1", true, {{12, 0}, {13, 0}, {14, 0}, {15, 0}}},
      {"mnuDeselectWholeSection", true, {}},
  };
  // The right click above fixed the section and the four quarters, so each item acts on that same
  // cell from a fresh starting selection.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TSectionMasks start;
    if (c.fromFull) start[15].fill(0xFFFF);
    frame_.Masks = start;
    changes_ = 0;
    Item(menu, c.item)->trigger();
    for (size_t w = 0; w < 16; ++w) {
      uint16_t expected = c.fromFull ? 0xFFFF : 0;
      if (c.words.count(w)) expected = c.words.at(w);
      else if (c.words.empty()) expected = c.fromFull ? 0 : 0xFFFF;  // the whole section
      EXPECT_EQ(frame_.Masks[15][w], expected) << w;
    }
    // No item may touch a section other than the current one.
    for (int s = 0; s < 36; ++s) {
      if (s == 15) continue;
      EXPECT_TRUE(frame_.Masks.IsEmpty(s)) << s;
    }
    // One menu choice sends one signal, whether it changes a single bit or all sixteen words.
    EXPECT_EQ(changes_, 1);
  }
}

TEST_F(AcreageTest, TownshipMenuSelectsQuartersOfTheSectionHit) {
  const std::map<TCell, QPoint> centres = TownshipCentres();
  // Section 16 (index 15), the NE quarter-quarter of its SW quarter.
  frame_.pbSectionsMouseDown(Qt::RightButton, centres.at({15, 2, 1}));
  QMenu& menu = frame_.mnuUnZoomed();
  menu.hide();
  EXPECT_FALSE(frame_.Zoomed());
  // A right click makes the section under it current without zooming in.
  EXPECT_EQ(frame_.lblSection().text(), "Section: 16");
  EXPECT_EQ(Item(menu, "mnuSelQ2")->text(), "Select NESW");
  EXPECT_EQ(Item(menu, "mnuSelQ1")->text(), "Select SW");
  EXPECT_EQ(Item(menu, "mnuDeSelQ2")->text(), "Deselect NESW");
  EXPECT_EQ(Item(menu, "mnuDeSelQ1")->text(), "Deselect SW");
  EXPECT_EQ(Item(menu, "mnuSelWholeSect")->text(), "Select Whole Section");

  Item(menu, "mnuSelQ2")->trigger();
  // q1 = 2 and q2 = 1 give word 9, and at this level a choice sets the whole word.
  EXPECT_EQ(frame_.Masks[15][9], 0xFFFF);
  Item(menu, "mnuSelWholeSect")->trigger();
  for (uint16_t w : frame_.Masks[15]) EXPECT_EQ(w, 0xFFFF);
  Item(menu, "mnuDeSelQ1")->trigger();
  // Words 8 to 11 have w / 4 == 2 and make up the SW quarter.
  for (size_t w = 0; w < 16; ++w) EXPECT_EQ(frame_.Masks[15][w], w / 4 == 2 ? 0 : 0xFFFF) << w;
  Item(menu, "mnuDeselWholeSect")->trigger();
  EXPECT_TRUE(frame_.Masks.IsEmpty(15));
  // Four selecting or deselecting items have been triggered since the start; the right click and
  // its menu add nothing.
  EXPECT_EQ(changes_, 4);

  Item(menu, "mnuZoom")->trigger();
  EXPECT_TRUE(frame_.Zoomed());
  EXPECT_EQ(frame_.Section, 15);
}

TEST_F(AcreageTest, LoadSelectionShowsSectionOneAndFiresNothing) {
  frame_.btnZoomClick();
  // Eleven steps from index 0 reach index 11, so the reset to section 1 below can be seen.
  for (int i = 0; i < 11; ++i) frame_.udSectionClick(true);
  EXPECT_EQ(frame_.lblSection().text(), "Section: 12");
  TSectionMasks masks;
  masks[3][5] = 0x00F0;
  frame_.LoadSelection(masks);
  EXPECT_EQ(frame_.Section, 0);
  EXPECT_EQ(frame_.lblSection().text(), "Section: 1");
  EXPECT_TRUE(frame_.Masks == masks);
  // Loading is not an edit by the user, so it sends no signal; the zoom state is left as it was.
  EXPECT_EQ(changes_, 0);
  EXPECT_TRUE(frame_.Zoomed());
}

TEST_F(AcreageTest, SelectionsRoundTripThroughTheSectionsText) {
  const std::map<TCell, QPoint> centres = TownshipCentres();
  // The right click has to come first: it sets the section and quarters that the menu item then
  // works on.
  auto township = [&](TCell cell, const char* item) {
    frame_.pbSectionsMouseDown(Qt::RightButton, centres.at(cell));
    frame_.mnuUnZoomed().hide();
    Item(frame_.mnuUnZoomed(), item)->trigger();
  };
  struct Case {
    const char* name;
    std::function<void()> pick;
    const char* sections;
  } cases[] = {
      {"NE quarter of 12",
       [&] {
         township({11, 1, 0}, "mnuSelQ1");
       },
       "12NE; "},
      {"all of 3",
       [&] {
         township({2, 0, 0}, "mnuSelWholeSect");
       },
       "03ALL; "},
      {"13 without its SW quarter",
       [&] {
         township({12, 0, 0}, "mnuSelWholeSect");
         // With SW gone, NW and NE are full and are written together as N2, while SE stands alone.
         township({12, 2, 0}, "mnuDeSelQ1");
       },
       "13N2; SE; "},
      {"north half of NE of SW of 5",
       [&] {
         frame_.LoadSelection(TSectionMasks{});
         frame_.btnZoomClick();
         // Four steps from index 0, where LoadSelection has put the frame, lead to index 4, which
         // is section 5. The eight clicks below then fill bits 0 to 7 of word 9, making it 0x00FF.
         for (int i = 0; i < 4; ++i) frame_.udSectionClick(true);
         // NE of SW: block column 1, block row 2; its north half is rows 8 and 9.
         for (int row = 8; row <= 9; ++row)
           for (int column = 4; column <= 7; ++column)
             frame_.pbSectionMouseDown(Qt::LeftButton, SectionCell(column, row));
         // Returns to the township drawing, where the next case makes its picks.
         frame_.btnUnzoomClick();
       },
       "05N2NESW; "},
      {"two sections",
       [&] {
         // The selection is cleared once per case, so the two picks add up; a plus sign starts the
         // second section in the text.
         township({2, 0, 0}, "mnuSelWholeSect");
         township({11, 1, 0}, "mnuSelQ1");
       },
       "03ALL; +12NE; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_.LoadSelection(TSectionMasks{});
    c.pick();
    TLand land;
    land.FormatSections(frame_.Masks);
    EXPECT_EQ(land.Sections(), c.sections);
    TSectionMasks parsed;
    land.ParseSections(parsed);
    EXPECT_TRUE(parsed == frame_.Masks);
    // The second frame knows the selection only through the parsed text, so equal text at the end
    // shows that nothing was lost on the way.
    TfraAcreage other;
    other.LoadSelection(parsed);
    TLand again;
    again.FormatSections(other.Masks);
    EXPECT_EQ(again.Sections(), c.sections);
  }
}

}  // namespace
}  // namespace corvinel
