// The OCR page model: element texts, hit tests, selection and its text, reading order, and the
// page's text form both ways.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/ocr/OCRData.h"
#include "imaging/ocr/tests/OCRPageBuilder.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TOCRPageBuilder;
using Cell = std::tuple<size_t, size_t, size_t>;  // region, line, column

// Goes through the tree by ownership and ignores the Next links, so its count can check a walk
// along those links.
std::vector<TOCRChar*> AllChars(const TOCRPage& Page) {
  std::vector<TOCRChar*> chars;
  for (TOCRRegion* r : Page.Regions)
    for (TOCRLine* l : r->Lines)
      for (TOCRWord* w : l->Words)
        for (TOCRChar* c : w->Chars) chars.push_back(c);
  return chars;
}

// Same tree, rectangles, alternatives and text positions.
void ExpectSameTree(const TOCRPage& A, const TOCRPage& B) {
  // Counts are asserted because the loops below index both trees with one index; a shorter B would
  // be read past its end. A failed assertion leaves this helper alone, and the calling test goes
  // on.
  ASSERT_EQ(A.Regions.Count(), B.Regions.Count());
  for (int r = 0; r < A.Regions.Count(); ++r) {
    TOCRRegion* ra = A.Regions.Items(r);
    TOCRRegion* rb = B.Regions.Items(r);
    EXPECT_EQ(ra->Rect, rb->Rect);
    ASSERT_EQ(ra->Lines.Count(), rb->Lines.Count());
    for (int l = 0; l < ra->Lines.Count(); ++l) {
      TOCRLine* la = ra->Lines.Items(l);
      TOCRLine* lb = rb->Lines.Items(l);
      EXPECT_EQ(la->Rect, lb->Rect);
      ASSERT_EQ(la->Words.Count(), lb->Words.Count());
      for (int w = 0; w < la->Words.Count(); ++w) {
        TOCRWord* wa = la->Words.Items(w);
        TOCRWord* wb = lb->Words.Items(w);
        EXPECT_EQ(wa->Rect, wb->Rect);
        ASSERT_EQ(wa->Chars.Count(), wb->Chars.Count());
        for (int c = 0; c < wa->Chars.Count(); ++c) {
          TOCRChar* ca = wa->Chars.Items(c);
          TOCRChar* cb = wb->Chars.Items(c);
          EXPECT_EQ(ca->Rect, cb->Rect);
          EXPECT_EQ(ca->TextPos, cb->TextPos);
          EXPECT_EQ(ca->AltCount, cb->AltCount);
          // The whole array is compared, not just the first AltCount entries, so leftovers in
          // unused slots count as a difference too.
          for (size_t k = 0; k < ca->Alternatives.size(); ++k) {
            EXPECT_EQ(ca->Alternatives[k].Code, cb->Alternatives[k].Code) << k;
            EXPECT_EQ(ca->Alternatives[k].Score, cb->Alternatives[k].Score) << k;
          }
        }
      }
    }
  }
}

// The builder is bound to page_ when the fixture is constructed. Members are initialised in
// declaration order, so page_ has to stay above build_.
class OCRDataTest : public testing::TTempRootTest {
 protected:
  TOCRPage page_;
  TOCRPageBuilder build_{page_};
};

TEST_F(OCRDataTest, EmptyPageHasNoTextNoHitsAndNoSelection) {
  EXPECT_FALSE(page_.HasRegions());
  EXPECT_EQ(page_.GetText(), "");
  EXPECT_EQ(page_.SaveText(), "");
  EXPECT_EQ(page_.FirstChar(), nullptr);
  // Mode 0 wants the character under the point, mode 1 the nearest one before it and mode 2 the
  // nearest one after it. OCRHitTest below shows the three side by side.
  for (int mode : {0, 1, 2})
    for (TPoint p : {TPoint{0, 0}, TPoint{-5, 7}, TPoint{1000, 1000}})
      EXPECT_EQ(page_.HitTest(p, mode), nullptr) << mode;
  // Select reports true even when the drag touches nothing; an empty selection shows in its text
  // and rectangles, not in the result.
  EXPECT_TRUE(page_.Selection->Select({0, 0}, {500, 500}));
  EXPECT_EQ(page_.Selection->GetText(), "");
  EXPECT_TRUE(page_.Selection->Rects.empty());
}

// The builder is given single blanks between words. The second blank after "Q." or "DEED." comes
// from the text functions, which join words and lines with one blank, or with two when the left
// part ends in a full stop.
TEST_F(OCRDataTest, ElementTextsTrimJoinAndKeepTwoBlanksAfterAFullStop) {
  build_.AddRegion(0, 0, {"JOHN Q. SMITH", "AND MARY"});
  build_.AddRegion(0, 100, {"DEED.", "OF TRUST"});
  // A character the engine gave no code: no text of its own, a character 0 in its word.
  TOCRChar* y = build_.Cell(0, 1, 7);
  y->Alternatives[0].Code = 0;

  // The same missing code shows differently at each level: the character gives an empty text, the
  // word keeps a character 0 in its place, and the line trims it off the end. The length 4 is
  // needed because a std::string made from the bare literal would stop at the zero.
  EXPECT_EQ(y->GetText(), "");
  EXPECT_EQ(y->Word->GetText(), std::string("MAR\0", 4));
  EXPECT_EQ(y->Word->Line->GetText(), "AND MAR");
  EXPECT_EQ(build_.Cell(0, 0, 0)->Word->Line->GetText(), "JOHN Q.  SMITH");
  EXPECT_EQ(page_.Regions.Items(0)->GetText(), "JOHN Q.  SMITH AND MAR");
  EXPECT_EQ(page_.Regions.Items(1)->GetText(), "DEED.  OF TRUST");
  // On the page the regions are set apart by an empty line, while the lines inside a region are
  // joined by blanks.
  EXPECT_EQ(page_.GetText(), "JOHN Q.  SMITH AND MAR\r\n\r\nDEED.  OF TRUST");
}

// The separator belongs between regions that have text. If the empty region counted, "ONE" and
// "TWO" would stand two separators apart.
TEST_F(OCRDataTest, PageTextSkipsRegionsWithoutText) {
  build_.AddRegion(0, 0, {"ONE"});
  page_.Regions.NewRegion();  // the engine may report an empty block
  build_.AddRegion(0, 100, {"TWO"});
  EXPECT_EQ(page_.GetText(), "ONE\r\n\r\nTWO");
}

// Two regions: "AB CD" over "EF" at the left, "GH" at x 200. Cells are 10 x 20 pixels, lines
// 30 pixels apart, so "AB CD" spans x 0..49, y 0..19 and "EF" x 0..19, y 30..49.
struct THitCase {
  const char* Name;
  TPoint P;
  // 0 for the character under the point, 1 for the nearest before it, 2 for the nearest after it.
  int Mode;
  // No value means that HitTest must return null. The column counts blanks as well, so C in "AB
  // CD" is column 3, at x 30.
  std::optional<Cell> Expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const THitCase& c, std::ostream* os) { *os << c.Name; }

class OCRHitTest : public OCRDataTest, public ::testing::WithParamInterface<THitCase> {};

TEST_P(OCRHitTest, FindsTheCharacterOfTheMode) {
  build_.AddRegion(0, 0, {"AB CD", "EF"});
  build_.AddRegion(200, 0, {"GH"});
  const THitCase& c = GetParam();
  TOCRChar* hit = page_.HitTest(c.P, c.Mode);
  // The expected cell has to be checked before it is unpacked below, since dereferencing an empty
  // optional is undefined.
  if (!c.Expected) {
    EXPECT_EQ(hit, nullptr) << (hit ? hit->GetText() : "");
    return;
  }
  const auto& [region, line, column] = *c.Expected;
  TOCRChar* expected = build_.Cell(region, line, column);
  EXPECT_EQ(hit, expected) << "got " << (hit ? hit->GetText() : "none") << ", wanted "
                           << expected->GetText();
}

// Right and bottom edges belong to the cell: B covers x 10..19, so {19, 19} still hits it. At {25,
// 5}, in the blank at x 20..29, mode 1 goes back to B and mode 2 on to C. {100, 35} lies in the
// rows of "EF", y 30..49, so mode 1 gives F although it ends 81 pixels to the left, while "AB CD"
// ends 51 to the left and 16 above. Mode 2 finds nothing there, as no text follows on that row or
// below it.
INSTANTIATE_TEST_SUITE_P(
    Points, OCRHitTest,
    ::testing::Values(THitCase{"InsideA", {5, 5}, 0, Cell{0, 0, 0}},
                      THitCase{"OnTheRightAndBottomEdgeOfB", {19, 19}, 0, Cell{0, 0, 1}},
                      THitCase{"OnTheRightEdgeOfBAfter", {19, 5}, 2, Cell{0, 0, 1}},
                      THitCase{"OnTheLeftEdgeOfCBefore", {30, 5}, 1, Cell{0, 0, 3}},
                      THitCase{"BetweenWordsExact", {25, 5}, 0, std::nullopt},
                      THitCase{"BetweenWordsBefore", {25, 5}, 1, Cell{0, 0, 1}},
                      THitCase{"BetweenWordsAfter", {25, 5}, 2, Cell{0, 0, 3}},
                      THitCase{"BetweenLinesExact", {5, 25}, 0, std::nullopt},
                      THitCase{"BetweenLinesBeforeTakesTheLineAbove", {5, 25}, 1, Cell{0, 0, 4}},
                      THitCase{"BetweenLinesAfterTakesTheLineBelow", {5, 25}, 2, Cell{0, 1, 0}},
                      THitCase{"BetweenColumnsBefore", {100, 5}, 1, Cell{0, 0, 4}},
                      THitCase{"BetweenColumnsAfter", {100, 5}, 2, Cell{1, 0, 0}},
                      // on its row a far line beats a nearer one above
                      THitCase{"RightOfAShortLineBefore", {100, 35}, 1, Cell{0, 1, 1}},
                      THitCase{"RightOfAShortLineAfter", {100, 35}, 2, std::nullopt},
                      THitCase{"BelowEverythingBefore", {300, 100}, 1, Cell{0, 1, 1}},
                      THitCase{"BelowEverythingAfter", {300, 100}, 2, std::nullopt},
                      // two lines five pixels below: the first in reading order stays
                      THitCase{"AboveEverythingAfter", {-5, -5}, 2, Cell{0, 0, 0}},
                      THitCase{"AboveEverythingBefore", {-5, -5}, 1, std::nullopt}),
    [](const auto& test) { return std::string(test.param.Name); });

// Outside a line the hit test settles on the word at the near end, and a word without characters
// yields null instead of a search further along. Inside the line the empty word is passed over.
TEST_F(OCRDataTest, HitTestOnALineWhoseEndWordHasNoCharactersGivesNone) {
  TOCRRegion* region = build_.AddRegion(0, 0, {"AB"});
  TOCRLine* line = region->Lines.First();
  TOCRWord* empty = line->Words.NewWord();  // the engine can deliver a word without characters
  empty->Rect = {30, 0, 49, 19};
  // The line has to cover the added word, x 30..49; otherwise {40, 5} would lie to the right of
  // the line and the last check would test a different case.
  line->Rect.Right = 49;
  // The word was added behind the builder's back, so the links are made again before the page is
  // used.
  page_.LinkReadingOrder();

  // From the right the near end is the empty word, so there is no character to give.
  EXPECT_EQ(page_.HitTest({100, 5}, 1), nullptr);
  // From the left the near end is "AB", which has characters, so the same line does give a hit.
  EXPECT_EQ(page_.HitTest({-5, 5}, 2), build_.Cell(0, 0, 0));
  EXPECT_EQ(page_.HitTest({40, 5}, 1), build_.Cell(0, 0, 1));  // inside the line: nearest before
}

// "JOHN Q. SMITH" over "AND MARY" (scores 90), and below them a region "DEED OF TRUST"
// (scores 40) at y 100.
struct TSelectCase {
  const char* Name;
  // Both cells belong to the selection. From comes first in reading order, and the test swaps the
  // two points for the backward drag.
  Cell From, To;
  std::string Text;
  // One rectangle for each line touched, cut to the selected characters. With cells 10 pixels
  // wide, columns 0 to 6 give x 0..69.
  std::vector<TRect> Rects;
  // The highest score among the selected characters: a selection over both regions gives 90, one
  // inside the second region gives 40.
  int32_t MaxScore;
};
void PrintTo(const TSelectCase& c, std::ostream* os) { *os << c.Name; }

// Not based on OCRDataTest, because the test builds a new page for each drag direction and has no
// use for a shared one.
class OCRSelectTest : public testing::TTempRootTest,
                      public ::testing::WithParamInterface<TSelectCase> {};

TEST_P(OCRSelectTest, EitherDragSelectsTheSameTextAndLines) {
  const TSelectCase& c = GetParam();
  // A new page per direction keeps the backward drag from passing on results left behind by the
  // forward one.
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "dragged up and left" : "dragged down and right");
    TOCRPage page;
    TOCRPageBuilder build(page);
    build.AddRegion(0, 0, {"JOHN Q. SMITH", "AND MARY"}, 90);
    build.AddRegion(0, 100, {"DEED OF TRUST"}, 40);
    // The characters are looked up by cell, independently of the selection, so that the ends below
    // are compared by identity and not just by letter.
    TOCRChar* const from =
        build.Cell(std::get<0>(c.From), std::get<1>(c.From), std::get<2>(c.From));
    TOCRChar* const to = build.Cell(std::get<0>(c.To), std::get<1>(c.To), std::get<2>(c.To));
    const TPoint a = build.Center(std::get<0>(c.From), std::get<1>(c.From), std::get<2>(c.From));
    const TPoint b = build.Center(std::get<0>(c.To), std::get<1>(c.To), std::get<2>(c.To));
    TOCRSelection& s = *page.Selection;
    EXPECT_TRUE(backwards ? s.Select(b, a) : s.Select(a, b));
    // Taken before the position checks below, because GetText is what writes TextPos into the
    // characters.
    const std::string text = s.GetText();
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(s.Rects, c.Rects);
    EXPECT_EQ(s.MaxScore, c.MaxScore);
    // The start is the earlier character in reading order whichever way the mouse moved, so these
    // two checks do not depend on the direction.
    EXPECT_EQ(s.StartChar, from);
    EXPECT_EQ(s.EndChar, to);
    // every selected character knows where it is in the text
    ASSERT_FALSE(s.Chars.empty());
    EXPECT_EQ(s.Chars.front(), from);
    EXPECT_EQ(s.Chars.back(), to);
    for (TOCRChar* ch : s.Chars) {
      // Both bounds are asserted, not just expected, because the position is used as an index into
      // the text right after.
      ASSERT_GE(ch->TextPos, 0);
      ASSERT_LT(size_t(ch->TextPos), text.size());
      EXPECT_EQ(text[size_t(ch->TextPos)], ch->Code());
    }
  }
}

// "OverTwoLines" starts at Q, column 5, so its first rectangle begins at x 50 and runs to the end
// of SMITH, column 12, at x 129. AND fills columns 0 to 2 of the next line, x 0..29 and y 30..49.
// Lines of one region are joined by a blank, but a change of region puts a line break and a blank
// into the text, as in "MARY\r\n DEED". The page's own text uses an empty line there instead.
INSTANTIATE_TEST_SUITE_P(
    Drags, OCRSelectTest,
    ::testing::Values(
        TSelectCase{"WithinOneLine", {0, 0, 0}, {0, 0, 6}, "JOHN Q.", {{0, 0, 69, 19}}, 90},
        TSelectCase{"OverTwoLines",
                    {0, 0, 5},
                    {0, 1, 2},
                    "Q.  SMITH AND",
                    {{50, 0, 129, 19}, {0, 30, 29, 49}},
                    90},
        TSelectCase{"AcrossRegions",
                    {0, 1, 4},
                    {1, 0, 3},
                    "MARY\r\n DEED",
                    {{40, 30, 79, 49}, {0, 100, 39, 119}},
                    90},
        TSelectCase{"ThreeLinesTheMiddleOneWhole",
                    {0, 0, 8},
                    {1, 0, 1},
                    "SMITH AND MARY\r\n DE",
                    {{80, 0, 129, 19}, {0, 30, 79, 49}, {0, 100, 19, 119}},
                    90},
        TSelectCase{
            "OnlyTheLowScoringRegion", {1, 0, 0}, {1, 0, 6}, "DEED OF", {{0, 100, 69, 119}}, 40}),
    [](const auto& test) { return std::string(test.param.Name); });

// Positions are offsets into the selection's text. MARY takes 0 to 3, the carriage return 4, the
// line feed 5 and the blank 6, so DEED runs from 7 to 10.
TEST_F(OCRDataTest, TextPositionsCountALineBreakAsTwoCharacters) {
  build_.AddRegion(0, 0, {"MARY"});
  build_.AddRegion(0, 100, {"DEED"});
  page_.Selection->Select(build_.Center(0, 0, 0), build_.Center(1, 0, 3));
  EXPECT_EQ(page_.Selection->GetText(), "MARY\r\n DEED");
  EXPECT_EQ(build_.Cell(0, 0, 3)->TextPos, 3);
  EXPECT_EQ(build_.Cell(1, 0, 0)->TextPos, 7);  // after "\r\n "
  EXPECT_EQ(build_.Cell(1, 0, 3)->TextPos, 10);
}

// The point x 75 lies in column 7, the blank at x 70..79. The start moves forward to S at x 80, so
// neither the full stop before the gap nor the blank itself gets into the text or the rectangle.
TEST_F(OCRDataTest, SelectionStartingInAGapBeginsAtTheNextWord) {
  build_.AddRegion(0, 0, {"JOHN Q. SMITH"});
  page_.Selection->Select({75, 10}, build_.Center(0, 0, 12));  // the blank before SMITH
  EXPECT_EQ(page_.Selection->GetText(), "SMITH");
  EXPECT_EQ(page_.Selection->Rects, std::vector<TRect>({{80, 0, 129, 19}}));
}

// The points lie at y 25, between the rows 0..19 and 30..49. The next character after the gap is
// in the lower line and the last one before it in the upper line, so no character lies between the
// two ends.
TEST_F(OCRDataTest, BothEndsInTheGapBetweenTwoLinesSelectNothing) {
  build_.AddRegion(0, 0, {"JOHN Q. SMITH", "AND MARY"});
  // A real selection is made first. Without it the checks below would also pass on a Select that
  // did nothing, since a new page starts with an empty selection.
  page_.Selection->Select(build_.Center(0, 0, 0), build_.Center(0, 1, 2));
  ASSERT_FALSE(page_.Selection->Rects.empty());
  // True here as well: finding no characters is not reported as a failure.
  EXPECT_TRUE(page_.Selection->Select({5, 25}, {120, 25}));
  EXPECT_EQ(page_.Selection->StartChar, nullptr);
  EXPECT_EQ(page_.Selection->EndChar, nullptr);
  EXPECT_TRUE(page_.Selection->Rects.empty());
  EXPECT_EQ(page_.Selection->GetText(), "");
  EXPECT_TRUE(page_.Selection->Chars.empty());
}

// Two columns, each a region: the chains run down the first column, then the second.
TEST_F(OCRDataTest, ReadingOrderRunsDownOneColumnThenTheNext) {
  build_.AddRegion(0, 0, {"FIRST COLUMN", "ENDS HERE"});
  build_.AddRegion(300, 0, {"SECOND", "COLUMN"});

  std::string forward;
  TOCRChar* last = nullptr;
  // Follows Next and checks Prev at each step, so a link that is right in one direction alone is
  // caught.
  for (TOCRChar* c = page_.FirstChar(); c != nullptr; c = c->Next) {
    EXPECT_EQ(c->Prev, last);
    forward += c->Code();
    last = c;
  }
  // The blanks are missing because the tree holds no characters for them; they appear when texts
  // are joined.
  EXPECT_EQ(forward, "FIRSTCOLUMNENDSHERESECONDCOLUMN");
  EXPECT_EQ(last, build_.Cell(1, 1, 5));

  // the last word, line and region of the first column lead into the second
  TOCRWord* here = build_.Cell(0, 1, 5)->Word;
  EXPECT_EQ(here->Next, build_.Cell(1, 0, 0)->Word);
  EXPECT_EQ(here->Line->Next, build_.Cell(1, 0, 0)->Word->Line);
  EXPECT_EQ(here->Line->Region->Next, page_.Regions.Items(1));
  EXPECT_EQ(page_.Regions.Items(1)->Prev, page_.Regions.Items(0));
  EXPECT_EQ(page_.Regions.Items(0)->Prev, nullptr);
  EXPECT_EQ(page_.Regions.Items(1)->Next, nullptr);
  EXPECT_EQ(build_.Cell(0, 0, 0)->Word->Line->Prev, nullptr);
  EXPECT_EQ(build_.Cell(1, 1, 0)->Word->Line->Next, nullptr);

  EXPECT_EQ(page_.GetText(), "FIRST COLUMN ENDS HERE\r\n\r\nSECOND COLUMN");
  // a drag from the first column's last line to the second column's top
  page_.Selection->Select(build_.Center(0, 1, 0), build_.Center(1, 0, 5));
  EXPECT_EQ(page_.Selection->GetText(), "ENDS HERE\r\n SECOND");
  // x 200 lies between the columns, since "FIRST COLUMN" ends at 119 and "SECOND" starts at 300.
  // The neighbours are the S of the second column and the final N of the first column's top line.
  EXPECT_EQ(page_.HitTest({200, 5}, 2), build_.Cell(1, 0, 0));
  EXPECT_EQ(page_.HitTest({200, 5}, 1), build_.Cell(0, 0, 11));
}

// Each record is a letter and the rectangle as left, top, right and bottom in eight hexadecimal
// digits, so 300 becomes 0000012C. A character adds its text position in eight digits and the
// number of alternatives in two, then each code as it is with its score in two digits: 'A' with 90
// becomes A5A. Negative values are written in two's complement, -1 as FFFFFFFF.
TEST_F(OCRDataTest, SaveTextWritesTheHexadecimalLineLayout) {
  // Built by hand and not with the builder, so that the rectangle, position and scores in the
  // expected text can be read off the lines below.
  TOCRRegion* r = page_.Regions.NewRegion();
  r->Rect = {1, 2, 300, 40};
  TOCRLine* l = r->Lines.NewLine();
  l->Rect = {1, 2, 300, 40};
  TOCRWord* w = l->Words.NewWord();
  w->Rect = {1, 2, 20, 40};
  TOCRChar* a = w->Chars.NewChar();
  a->Rect = {1, 2, 10, 40};
  a->TextPos = 5;
  // AltCount decides how many alternatives are written. With 2, the record ends after the second
  // one and the unused slots leave no trace.
  a->AltCount = 2;
  a->Alternatives[0] = {'A', 90};
  a->Alternatives[1] = {'4', 12};
  TOCRChar* b = w->Chars.NewChar();
  b->Rect = {-1, -2, 3, 4};
  b->TextPos = -1;
  b->AltCount = 1;
  b->Alternatives[0] = {'b', 100};

  // clang-format off
  EXPECT_EQ(page_.SaveText(),
            "R" "00000001" "00000002" "0000012C" "00000028" "\r\n"
            "L" "00000001" "00000002" "0000012C" "00000028" "\r\n"
            "W" "00000001" "00000002" "00000014" "00000028" "\r\n"
            "C" "00000001" "00000002" "0000000A" "00000028" "00000005" "02" "A5A" "40C" "\r\n"
            "C" "FFFFFFFF" "FFFFFFFE" "00000003" "00000004" "FFFFFFFF" "01" "b64" "\r\n");
  // clang-format on
}

// Takes values from the edges of the format through the text and back: negative coordinates, a
// full set of alternatives, the limits of a 32-bit number and a position of -1.
TEST_F(OCRDataTest, SaveThenLoadGivesTheSameTree) {
  build_.AddRegion(0, 0, {"JOHN Q. SMITH", "AND MARY"}, 77);
  build_.AddRegion(-40, 100, {"DEED OF TRUST"}, 3);
  TOCRChar* q = build_.Cell(0, 0, 5);
  q->AltCount = 6;
  const char readings[] = "QO0D@";
  // Slot 0 keeps the builder's reading. Slots 1 to 5 take the five characters of the array with
  // scores 10 to 50, and k - 1 ends at 4, short of the terminating zero.
  for (size_t k = 1; k < 6; ++k) q->Alternatives[k] = {readings[k - 1], uint8_t(10 * k)};
  // The smallest 32-bit value is written as a difference because the literal 2147483648 does not
  // fit an int.
  q->Rect = {-2147483647 - 1, -7, 2147483647, 0};
  page_.Selection->Select(build_.Center(0, 0, 0), build_.Center(1, 0, 12));
  page_.Selection->GetText();  // sets every TextPos
  // Set after GetText, which would overwrite it. It puts a negative position among the ordinary
  // ones.
  build_.Cell(0, 1, 0)->TextPos = -1;

  TOCRPage loaded;
  loaded.LoadText(page_.SaveText());
  ExpectSameTree(page_, loaded);
  EXPECT_EQ(loaded.GetText(), page_.GetText());
  // the links are rebuilt: the walk reaches every character
  size_t linked = 0;
  for (TOCRChar* c = loaded.FirstChar(); c != nullptr; c = c->Next) ++linked;
  // The tree and the links are counted separately; a character left out of the chain would make
  // the numbers differ.
  EXPECT_EQ(linked, AllChars(loaded).size());
}

// A record counts only with its letter in the first column, so the indented R and L are skipped
// like the unknown X and the form line. Line feed, carriage return and the pair of both each end a
// line, and the last line needs no ending.
TEST_F(OCRDataTest, LoadIgnoresBlankFormAndUnknownLines) {
  page_.LoadText(
      "F0000000A00000014SOME FORM\r\n"
      "\r\n"
      "   \r\n"
      " R00000001000000020000000300000004\r\n"
      "X00000001000000020000000300000004\n"
      "R00000001000000020000000300000004\n"
      "\tL0000000000000000000000000000000\r"
      "L00000001000000020000000300000004\r\n"
      "W00000001000000020000000300000004\r\n"
      "C000000010000000200000003000000040000000001Z64");
  // One region and one line prove that the indented records were dropped, as each would have added
  // another. Both are asserted because First() is used next.
  ASSERT_EQ(page_.Regions.Count(), 1);
  ASSERT_EQ(page_.Regions.First()->Lines.Count(), 1);
  EXPECT_EQ(page_.GetText(), "Z");
  EXPECT_EQ(page_.FirstChar()->Rect, TRect({1, 2, 3, 4}));
}

struct TCharLineCase {
  const char* Name;
  std::string Tail;  // the C line after its rectangle
  int32_t TextPos;
  int AltCount;
  // Six characters long even when fewer alternatives are stored, because the test indexes all six.
  // Unused slots are expected to hold 0, which is why the cases build these strings with an
  // explicit length.
  std::string Codes;  // the six alternatives' codes
  std::vector<int> Scores;
  std::string Text;
};
void PrintTo(const TCharLineCase& c, std::ostream* os) { *os << c.Name; }

class OCRCharLineTest : public OCRDataTest, public ::testing::WithParamInterface<TCharLineCase> {};

TEST_P(OCRCharLineTest, ReadsTheFieldsLeniently) {
  const TCharLineCase& c = GetParam();
  // Region, line and word records come first, since a character record without a word is an error.
  // Their contents play no part in the checks.
  page_.LoadText(
      "R00000000000000000000000A0000000A\r\nL00000000000000000000000A0000000A\r\n"
      "W00000000000000000000000A0000000A\r\nC00000001000000020000000300000004" +
      c.Tail + "\r\n");
  TOCRChar* ch = page_.FirstChar();
  // Asserted because the checks below dereference the character.
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->Rect, TRect({1, 2, 3, 4}));
  EXPECT_EQ(ch->TextPos, c.TextPos);
  EXPECT_EQ(ch->AltCount, c.AltCount);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ch->Alternatives[k].Code, c.Codes[k]) << k;
    EXPECT_EQ(ch->Alternatives[k].Score, c.Scores[k]) << k;
  }
  // The text comes from the first alternative, and is empty when that has no code.
  EXPECT_EQ(ch->GetText(), c.Text);
}

// "0000001G01 ZZ" splits into the position 0000001G, the count 01, the code ' ' and the score ZZ.
// The position stops at G and keeps the 1 read so far; the score has no valid digit and becomes 0.
// In "ShortLine", A5A is complete with 90, but B is the last character of the line and is not
// read. AltCount still stays at the announced 3, so it can be larger than the number of slots
// filled.
INSTANTIATE_TEST_SUITE_P(
    Lines, OCRCharLineTest,
    ::testing::Values(
        TCharLineCase{
            "NoAlternatives", "0000000300", 3, 0, std::string(6, '\0'), {0, 0, 0, 0, 0, 0}, ""},
        TCharLineCase{"TwoAlternatives",
                      "0000001002A5A4FF",
                      16,
                      2,
                      std::string("A4\0\0\0\0", 6),
                      {90, 255, 0, 0, 0, 0},
                      "A"},
        // a count beyond six stores six
        TCharLineCase{"NineAnnouncedSixKept",
                      "0000000009A01B02C03D04E05F06G07H08I09",
                      0,
                      6,
                      "ABCDEF",
                      {1, 2, 3, 4, 5, 6},
                      "A"},
        // an alternative is read only when its code lies before the line's last character
        TCharLineCase{"ShortLine",
                      "0000000003A5AB",
                      0,
                      3,
                      std::string("A\0\0\0\0\0", 6),
                      {90, 0, 0, 0, 0, 0},
                      "A"},
        TCharLineCase{"BadDigitsStopTheNumber",
                      "0000001G01 ZZ",
                      1,
                      1,
                      std::string(" \0\0\0\0\0", 6),
                      {0, 0, 0, 0, 0, 0},
                      " "},
        TCharLineCase{"AllFsAreMinusOne",
                      "FFFFFFFF01x0a",
                      -1,
                      1,
                      std::string("x\0\0\0\0\0", 6),
                      {10, 0, 0, 0, 0, 0},
                      "x"},
        TCharLineCase{"LineEndsBeforeTheCount",
                      "000000",
                      0,
                      0,
                      std::string(6, '\0'),
                      {0, 0, 0, 0, 0, 0},
                      ""}),
    [](const auto& test) { return std::string(test.param.Name); });

struct TParseErrorCase {
  const char* Name;
  std::string Text;
  std::string Message;
  // Regions read before the error stay on the page; a failed load is not rolled back.
  int RegionsKept;
};
void PrintTo(const TParseErrorCase& c, std::ostream* os) { *os << c.Name; }

class OCRParseErrorTest : public OCRDataTest,
                          public ::testing::WithParamInterface<TParseErrorCase> {};

TEST_P(OCRParseErrorTest, StopsAtTheFirstRecordOutOfOrder) {
  const TParseErrorCase& c = GetParam();
  try {
    page_.LoadText(c.Text);
    // Reached when LoadText accepts the text, which would otherwise let the case pass without
    // checking a message.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), c.Message);
  }
  EXPECT_EQ(page_.Regions.Count(), c.RegionsKept);
}

// A bare letter is enough for a record, so the cases leave out the rectangles. A new region closes
// the current line and word: in "CharAfterANewRegion" the first C is accepted, but the one after
// the second R fails although a word exists in the first region. In "WordAfterRegion" the final L
// is not reached, and both regions are kept.
INSTANTIATE_TEST_SUITE_P(
    Records, OCRParseErrorTest,
    ::testing::Values(TParseErrorCase{"LineFirst", "L00000001000000020000000300000004\r\n",
                                      "Error Parsing OCR: Line before region.", 0},
                      TParseErrorCase{"WordAfterRegion", "R\r\nR\r\nW00000001\r\nL\r\n",
                                      "Error Parsing OCR: Word before line.", 2},
                      TParseErrorCase{"CharAfterLine", "R\r\nL\r\nC0000000100000002\r\n",
                                      "Error Parsing OCR: Char before word.", 1},
                      TParseErrorCase{"CharAfterANewRegion", "R\r\nL\r\nW\r\nC\r\nR\r\nC\r\n",
                                      "Error Parsing OCR: Char before word.", 2}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(OCRDataTest, LoadingForgetsTheSelectionOfThePreviousText) {
  build_.AddRegion(0, 0, {"JOHN SMITH"});
  page_.Selection->Select(build_.Center(0, 0, 0), build_.Center(0, 0, 9));
  ASSERT_EQ(page_.Selection->GetText(), "JOHN SMITH");
  // Remembered to show that LoadText empties the selection in place, so that a pointer to it stays
  // good across a load.
  TOCRSelection* selection = page_.Selection.get();

  page_.LoadText(testing::OneCharPageText());
  // the same selection object, holding nothing of the freed characters
  EXPECT_EQ(page_.Selection.get(), selection);
  EXPECT_EQ(selection->StartChar, nullptr);
  EXPECT_EQ(selection->EndChar, nullptr);
  EXPECT_TRUE(selection->Chars.empty());
  EXPECT_TRUE(selection->Rects.empty());
  // The kept object must also work on the new text: the drag over the first cell finds the new
  // character.
  selection->Select({0, 0}, {9, 9});
  EXPECT_EQ(selection->GetText(), "X");
}

TEST_F(OCRDataTest, ClearEmptiesThePageAndGivesItAFreshSelection) {
  build_.AddRegion(0, 0, {"JOHN SMITH"});
  // Gives the page a selection to lose; otherwise the checks after Clear would hold from the
  // start.
  page_.Selection->Select(build_.Center(0, 0, 0), build_.Center(0, 0, 9));
  page_.Clear();
  EXPECT_FALSE(page_.HasRegions());
  // The selection finds its characters through this back pointer, so it has to name the page again
  // after a clear.
  EXPECT_EQ(page_.Selection->Page, &page_);
  EXPECT_EQ(page_.Selection->StartChar, nullptr);
  EXPECT_TRUE(page_.Selection->Rects.empty());
  EXPECT_EQ(page_.SaveText(), "");
}

}  // namespace
}  // namespace corvinel
