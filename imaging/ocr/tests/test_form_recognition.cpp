// Form recognition over an OCR page and the rewriting of party names.
#include <cstdint>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/ocr/FormRecognition.h"
#include "imaging/ocr/tests/OCRPageBuilder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TOCRPageBuilder;

// Every test starts with forms off, no templates, and leaves it so.
class FormTest : public testing::TTempRootTest {
 protected:
  void SetUp() override {
    OCRSettings = TOCRSettings{};
    OCRForms.Clear();
  }
  void TearDown() override {
    OCRSettings = TOCRSettings{};
    OCRForms.Clear();
  }
};

// ---- name rewriting ----

struct TRewriteCase {
  const char* Name;
  bool LastFirst;
  bool SplitNames;
  std::vector<std::string> Separators;  // empty: the default "AND" and "&"
  std::string Input;
  std::string Expected;
};
void PrintTo(const TRewriteCase& c, std::ostream* os) { *os << c.Name; }

class RewriteTest : public FormTest, public ::testing::WithParamInterface<TRewriteCase> {};

TEST_P(RewriteTest, GivesOneCleanNamePerLine) {
  const TRewriteCase& c = GetParam();
  TNameOptions options;
  options.LastFirst = c.LastFirst;
  options.SplitNames = c.SplitNames;
  if (!c.Separators.empty()) {
    options.Separators.Clear();
    for (const std::string& s : c.Separators) options.Separators.Add(s);
  }
  EXPECT_EQ(options.Rewrite(c.Input), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RewriteTest,
    ::testing::Values(
        TRewriteCase{"LastWordFirst", true, false, {}, "John Q Smith", "SMITH, JOHN Q"},
        TRewriteCase{"JointNames",
                     true,
                     true,
                     {},
                     "John Smith and Mary Smith",
                     "SMITH, JOHN\r\nSMITH, MARY"},
        TRewriteCase{"CutAtHusband", true, true, {}, "Jane Doe husband John", "DOE, JANE"},
        TRewriteCase{"CommaBeforeHusbandGoes",
                     true,
                     true,
                     {},
                     "Lee Ann Smith, Husband and wife",
                     "SMITH, LEE ANN"},
        TRewriteCase{"AmpersandWithoutBlanks", true, true, {}, "Smith & Jones", "SMITH\r\nJONES"},
        TRewriteCase{"AndOnlyAsAWord", false, true, {}, "Brown and Andrews", "BROWN\r\nANDREWS"},
        TRewriteCase{"JointNamesNotSplitWhenOff",
                     true,
                     false,
                     {},
                     "John and Mary Smith",
                     "SMITH, JOHN AND MARY"},
        TRewriteCase{"OwnSeparators",
                     true,
                     true,
                     {" ET ", "/"},
                     "Pierre Dupont ET Marie Curie/Ann Lee",
                     "DUPONT, PIERRE\r\nCURIE, MARIE\r\nLEE, ANN"},
        TRewriteCase{"LowerCaseSeparatorNeverSplits",
                     false,
                     true,
                     {"et"},
                     "Dupont et Curie",
                     "DUPONT ET CURIE"},
        TRewriteCase{
            "FirstKeepsItsOne", false, false, {}, "1ST NATIONAL BANK", "1ST NATIONAL BANK"},
        TRewriteCase{
            "FirstInLowerCaseToo", true, false, {}, "1st National Bank", "BANK, 1ST NATIONAL"},
        TRewriteCase{"OneReadAsI", false, false, {}, "SM1TH", "SMITH"},
        TRewriteCase{"LoneOnesAndB1S", false, false, {}, "j0hn 1 b1s", "J0HN I BIS"},
        TRewriteCase{"FullStopColonSemicolonGo", false, false, {}, "ACME INC.: CO;", "ACME INC CO"},
        TRewriteCase{"OneWordStays", true, true, {}, "  Madonna  ", "MADONNA"}),
    [](const auto& test) { return std::string(test.param.Name); });

// ---- text matching ----

struct TSimilarityCase {
  const char* A;
  const char* B;
  int Expected;
};

TEST_F(FormTest, TextSimilarityPairsWordsByIndexAllowingOneShift) {
  const TSimilarityCase cases[] = {
      {"ABC", "ABD", 66},
      {"ABC", "ABCDE", 0},  // word lengths 3 and 5 add nothing
      {"", "ABC", 0},
      {"ABC", "", 0},
      {"ABC", "ABC", 100},
      {"ABCD", "XABC", 75},               // each character one place later
      {"GRANT DEED", "GRANT DEAD", 100},  // E and D found one place off
      {"WARRANTY DEED", "WARRANTY", 66},
      {"A  B", " A B C", 100},  // empty pieces between blanks are dropped
      {"ab", "AB", 0},
  };
  for (const TSimilarityCase& c : cases)
    EXPECT_EQ(TextSimilarity(c.A, c.B), c.Expected) << c.A << " / " << c.B;
}

TEST_F(FormTest, NormalizeTextFoldsAsciiAndLineBreaks) {
  EXPECT_EQ(NormalizeText("  grant\r\n\r\n deed  "), "GRANT DEED ");
  EXPECT_EQ(NormalizeText("a\tb \xE9l"), "A\tB \xE9L");  // only ASCII letters change
  EXPECT_EQ(NormalizeText(""), "");
  EXPECT_EQ(SplitWords(",a,,bc,", ','), std::vector<std::string>({"a", "bc"}));
}

TEST_F(FormTest, FindBestMatchTakesTheFirstBestPosition) {
  struct {
    const char* Needle;
    const char* Haystack;
    int Score;
    int Position;
  } const cases[] = {
      {"DEED", "WARRANTY DEED OF TRUST", 100, 10},
      {"DEAD", "DEED DEAD", 100, 6},
      {"DEAD", "DEED DEEDS", 75, 1},
      {"XYZ", "ABC", 0, -1},
      {"", "ABC", 0, -1},
  };
  for (const auto& c : cases) {
    int position = 0;
    EXPECT_EQ(FindBestMatch(c.Needle, c.Haystack, position), c.Score) << c.Needle;
    EXPECT_EQ(position, c.Position) << c.Needle;
  }
}

// ---- the sample deed ----

// A quitclaim deed page: a title region and a body region. The O of GRANTOR was read as a zero
// with an O as second reading.
class DeedTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    build_.AddRegion(0, 0, {"QUITCLAIM DEED"});
    build_.AddRegion(
        0, 100,
        {"GRANTOR: JOHN SMITH GRANTEE: MARY JONES", "LEGAL: LOT 5 BLOCK 2", "OF OAK HILLS END"});
    TOCRChar* o = build_.Cell(1, 0, 5);
    o->AltCount = 2;
    o->Alternatives[0] = {'0', 60};
    o->Alternatives[1] = {'O', 60};
  }

  static void Anchors(TOCRFormTemplate& T, std::vector<std::string> Texts) {
    for (std::string& t : Texts) T.Anchors.push_back({{}, std::move(t)});
  }
  static void Field(TOCRFormTemplate& T, int Number, const std::vector<std::string>& Start,
                    const std::vector<std::string>& End) {
    TOCRFormField& f = T.Fields[size_t(Number - 1)];
    for (const std::string& s : Start) f.StartMarkers.Add(s);
    for (const std::string& s : End) f.EndMarkers.Add(s);
  }
  // The deed's template: the instrument type between QUITCLAIM and DEED, the parties, the legal.
  static TOCRFormTemplate* AddQuitclaim(const std::string& Name = "Quitclaim Deed") {
    TOCRFormTemplate* t = OCRForms.Add();
    t->Name = Name;
    t->TextMatching = true;
    Anchors(*t, {"QUITCLAIM DEED", "GRANTEE"});
    t->FieldOrder = {1, 8, 9, 34, 0, 12};
    Field(*t, 1, {"QUITCLAIM"}, {" DEED"});
    Field(*t, 8, {"GRANTEE:", "GRANTOR:"}, {"GRANTEE:"});  // the nearer start marker wins
    Field(*t, 9, {"GRANTEE:"}, {" LEGAL"});
    Field(*t, 34, {"LEGAL:"}, {"END"});
    Field(*t, 12, {"BLOCK"}, {"2"});  // after the 0 that ends the order: never computed
    return t;
  }
  static void ExpectDeedAreas(const TOCRFormTemplate& T) {
    EXPECT_EQ(T.Fields[0].Areas, std::vector<TRect>({{90, 0, 99, 19}}));
    EXPECT_EQ(T.Fields[7].Areas, std::vector<TRect>({{90, 100, 189, 119}}));   // JOHN SMITH
    EXPECT_EQ(T.Fields[8].Areas, std::vector<TRect>({{290, 100, 389, 119}}));  // MARY JONES
    EXPECT_EQ(T.Fields[33].Areas,                                              // LOT .. HILLS
              std::vector<TRect>({{70, 130, 199, 149}, {0, 160, 119, 179}}));
    EXPECT_TRUE(T.Fields[11].Areas.empty());
  }

  TOCRFormPage page_;
  TOCRPageBuilder build_{page_};
};

TEST_F(DeedTest, FindMarkerMatchesReadingsAndWordStarts) {
  using Cell = std::array<size_t, 3>;
  struct {
    const char* Marker;
    bool Found;
    Cell First, Last;
    int Skipped;
  } const cases[] = {
      {"GRANTOR:", true, {1, 0, 0}, {1, 0, 7}, 13},  // the zero's second reading is an O
      {"ANT", true, {1, 0, 2}, {1, 0, 4}, 15},
      // a blank stands for the start of a word that follows another word
      {" DEED", true, {0, 0, 10}, {0, 0, 13}, 9},
      {" ANT", false, {}, {}, 0},
      {" QUITCLAIM", false, {}, {}, 0},  // the page's first word follows none
      {"quitclaim", false, {}, {}, 0},   // readings are compared upper-cased
      {"", true, {0, 0, 0}, {0, 0, 0}, 0},
  };
  TOCRFormTemplate byText;
  byText.TextMatching = true;
  for (const auto& c : cases) {
    TOCRChar* first = nullptr;
    TOCRChar* last = nullptr;
    int skipped = -1;
    ASSERT_EQ(byText.FindMarker(c.Marker, page_.FirstChar(), first, last, skipped), c.Found)
        << c.Marker;
    if (!c.Found) continue;
    EXPECT_EQ(first, build_.Cell(c.First[0], c.First[1], c.First[2])) << c.Marker;
    EXPECT_EQ(last, build_.Cell(c.Last[0], c.Last[1], c.Last[2])) << c.Marker;
    EXPECT_EQ(skipped, c.Skipped) << c.Marker;
  }

  TOCRChar* first = nullptr;
  TOCRChar* last = nullptr;
  int skipped = 0;
  TOCRFormTemplate byArea;  // positions only: markers are not searched
  EXPECT_FALSE(byArea.FindMarker("QUITCLAIM", page_.FirstChar(), first, last, skipped));
  EXPECT_FALSE(byText.FindMarker("QUITCLAIM", nullptr, first, last, skipped));
}

TEST_F(DeedTest, ComputeFieldAreasFindsEachFieldBetweenItsMarkers) {
  TOCRFormTemplate* t = AddQuitclaim();
  t->Fields[33].Areas = {{1, 1, 1, 1}};  // what an earlier page left
  ComputeFieldAreas(*t, page_);
  ExpectDeedAreas(*t);
}

TEST_F(DeedTest, MarkersAtTheEdgeOfTheCoordinatesKeepTheirAreaThere) {
  // Page text read from a file can place a character anywhere: the area beside it stays at the
  // edge instead of wrapping around.
  TOCRFormTemplate* t = AddQuitclaim();
  TOCRChar* first = nullptr;
  TOCRChar* start = nullptr;
  TOCRChar* end = nullptr;
  TOCRChar* last = nullptr;
  int skipped = 0;
  ASSERT_TRUE(t->FindMarker("QUITCLAIM", page_.FirstChar(), first, start, skipped));
  ASSERT_TRUE(t->FindMarker(" DEED", start->Next, end, last, skipped));
  ASSERT_EQ(start->Next, end);
  start->Rect.Right = INT32_MAX;
  end->Rect.Left = INT32_MIN;
  ComputeFieldAreas(*t, page_);
  EXPECT_EQ(t->Fields[0].Areas, std::vector<TRect>({{INT32_MAX, 0, INT32_MIN, 19}}));
}

TEST_F(DeedTest, FieldsWithoutBothMarkersGetNoArea) {
  TOCRFormTemplate* t = AddQuitclaim();
  t->Fields[8].EndMarkers.Clear();  // grantee: no end
  t->Fields[8].EndMarkers.Add("NOTARY");
  ComputeFieldAreas(*t, page_);
  EXPECT_TRUE(t->Fields[8].Areas.empty());
  // the search went on from the grantor's end
  EXPECT_EQ(t->Fields[33].Areas, std::vector<TRect>({{70, 130, 199, 149}, {0, 160, 119, 179}}));

  TOCRFormPage blank;
  ComputeFieldAreas(*t, blank);
  for (const TOCRFormField& f : t->Fields) EXPECT_TRUE(f.Areas.empty());
}

TEST_F(DeedTest, FormScoreByTextFollowsTheAnchorsInOrder) {
  struct {
    const char* Name;
    std::vector<std::string> Anchors;
    int Score;
  } const cases[] = {
      {"AllFound", {"QUITCLAIM DEED", "GRANTEE", "LOT"}, 100},
      // each anchor is searched from where the one before matched
      {"OutOfOrder", {"GRANTEE", "QUITCLAIM DEED"}, 50},
      {"EmptyAnchorNotCounted", {"", "QUITCLAIM DEED", ""}, 100},
      {"OnlyEmptyAnchors", {"", ""}, 0},
      {"NoAnchors", {}, 0},
      // six misses stop the search before the seventh, which would have matched
      {"EarlyStop", {"XQ", "XQ", "XQ", "XQ", "XQ", "XQ", "QUITCLAIM DEED"}, 0},
      // 288 after six anchors: by the index 5 that is 57, so the seventh still counts
      {"RunningSumByIndex",
       {"QUITCLAIM DEED", "JOHN SMYTH", "GRANTEE", "XQ", "XQ", "XQ", "LOT"},
       55},
  };
  for (const auto& c : cases) {
    TOCRFormTemplate t;
    t.TextMatching = true;
    Anchors(t, c.Anchors);
    int32_t x = 7;
    int32_t y = 7;
    EXPECT_EQ(FormScore(t, page_, x, y), c.Score) << c.Name;
    EXPECT_EQ(x, c.Anchors.empty() ? 7 : 0) << c.Name;
    EXPECT_EQ(y, c.Anchors.empty() ? 7 : 0) << c.Name;
  }
}

TEST_F(FormTest, FormScoreByAreaTakesTheOffsetOfTheFirstGoodAnchor) {
  TOCRFormPage page;
  TOCRPageBuilder build(page);
  build.AddRegion(120, 60, {"GRANT DEED"});               // x 120..219, y 60..79
  build.AddRegion(125, 400, {"RECORDING REQUESTED BY"});  // another offset
  TOCRFormTemplate t;
  t.Anchors = {{{100, 50, 300, 80}, "GRANT DEED"},
               {{100, 390, 400, 420}, "RECORDING"},
               {{1000, 1000, 1100, 1100}, "NOWHERE"},
               {{0, 0, 0, 0}, ""}};
  int32_t x = 0;
  int32_t y = 0;
  EXPECT_EQ(FormScore(t, page, x, y), 66);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 10);

  // touching the region's left edge is no overlap; a poor reading sets no offset
  TOCRFormTemplate touching;
  touching.Anchors = {{{0, 60, 120, 80}, "GRANT DEED"}, {{100, 50, 300, 80}, "GRAND DAZE"}};
  x = y = 5;
  EXPECT_EQ(FormScore(touching, page, x, y), 33);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

TEST_F(DeedTest, RecognizeFormPicksTheBestTemplateAboveTheThreshold) {
  TOCRFormTemplate* warranty = OCRForms.Add();
  warranty->Name = "Warranty Deed";
  warranty->TextMatching = true;
  Anchors(*warranty, {"WARRANTY DEED", "GRANTOR"});
  TOCRFormTemplate* mortgage = OCRForms.Add();
  mortgage->Name = "Mortgage";
  mortgage->Anchors = {{{0, 0, 200, 30}, "MORTGAGE"}};
  AddQuitclaim();
  AddQuitclaim("Quitclaim Deed, second copy");  // as good, later: the first stays

  OCRSettings.RecognizeForms = true;
  OCRSettings.FormScoreThreshold = 80;
  page_.OffsetX = 3;
  ASSERT_TRUE(page_.RecognizeForm());
  EXPECT_EQ(page_.FormName, "Quitclaim Deed");
  EXPECT_EQ(page_.Form(), OCRForms.Items(2));
  EXPECT_EQ(page_.OffsetX, 0);
  ExpectDeedAreas(*OCRForms.Items(2));
  EXPECT_TRUE(OCRForms.Items(3)->Fields[0].Areas.empty());

  OCRSettings.FormScoreThreshold = 101;
  EXPECT_FALSE(page_.RecognizeForm());
  EXPECT_EQ(page_.FormName, "");
  EXPECT_FALSE(page_.HasForm());

  OCRSettings.FormScoreThreshold = 0;
  OCRSettings.RecognizeForms = false;
  page_.FormName = "Quitclaim Deed";
  EXPECT_FALSE(page_.RecognizeForm());
  EXPECT_EQ(page_.FormName, "");
}

TEST_F(DeedTest, NoTemplateScoringMeansNoForm) {
  OCRSettings.RecognizeForms = true;
  EXPECT_FALSE(page_.RecognizeForm());  // no templates at all
  TOCRFormTemplate* other = OCRForms.Add();
  other->Name = "Plat";
  other->TextMatching = true;
  Anchors(*other, {"SURVEYOR"});
  EXPECT_FALSE(page_.RecognizeForm());
  EXPECT_EQ(FindForm(OCRForms, ""), nullptr);
  EXPECT_EQ(FindForm(OCRForms, "plat"), nullptr);  // names compare exactly
  EXPECT_EQ(FindForm(OCRForms, "Plat"), other);
}

// ---- the page's text form with its form line ----

TEST_F(DeedTest, SaveTextWritesTheFormLineFirst) {
  AddQuitclaim();
  page_.FormName = "Quitclaim Deed";
  page_.OffsetX = 10;
  page_.OffsetY = -5;
  const std::string text = page_.SaveText();
  EXPECT_EQ(text.substr(0, 34), "F0000000AFFFFFFFBQuitclaim Deed\r\nR");

  page_.FormName = "Unknown";  // not a template: no form
  EXPECT_EQ(page_.SaveText().substr(0, 4), "F\r\nR");
  page_.Clear();
  EXPECT_EQ(page_.SaveText(), "");
  EXPECT_EQ(page_.FormName, "");
  EXPECT_EQ(page_.OffsetY, 0);
}

TEST_F(DeedTest, LoadTextAppliesTheFormLineToAPageOfSeveralRegions) {
  AddQuitclaim();
  page_.FormName = "Quitclaim Deed";
  page_.OffsetX = 10;
  page_.OffsetY = -5;
  const std::string saved = page_.SaveText();

  TOCRFormPage loaded;
  loaded.LoadText(saved);
  EXPECT_EQ(loaded.FormName, "Quitclaim Deed");
  EXPECT_EQ(loaded.OffsetX, 10);
  EXPECT_EQ(loaded.OffsetY, -5);
  EXPECT_EQ(loaded.GetText(), page_.GetText());
  EXPECT_EQ(loaded.SaveText(), saved);
  ExpectDeedAreas(*OCRForms.Items(0));

  // the form line is found wherever it stands; an unknown name leaves the page without a form
  TOCRFormPage unknown;
  unknown.LoadText("\r\n" + saved.substr(saved.find("\r\n") + 2) + "F0000000100000002Plat\r\n");
  EXPECT_EQ(unknown.FormName, "");
  EXPECT_EQ(unknown.OffsetX, 1);
  EXPECT_EQ(unknown.OffsetY, 2);
  EXPECT_EQ(unknown.Regions.Count(), 2);

  unknown.LoadText("");
  EXPECT_FALSE(unknown.HasRegions());
  EXPECT_EQ(unknown.OffsetX, 0);
}

TEST_F(FormTest, LoadTextOfOneRegionIgnoresTheFormLine) {
  TOCRFormTemplate* t = OCRForms.Add();
  t->Name = "Deed";
  TOCRFormPage page;
  page.LoadText("F0000000A0000000BDeed\r\n" + testing::OneCharPageText());
  EXPECT_EQ(page.Regions.Count(), 1);
  EXPECT_EQ(page.FormName, "");
  EXPECT_EQ(page.OffsetX, 0);
  EXPECT_EQ(page.OffsetY, 0);
  EXPECT_EQ(page.GetText(), "X");
}

}  // namespace
}  // namespace corvinel
