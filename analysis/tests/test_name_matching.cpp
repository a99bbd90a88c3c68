/*
 * Checks how personal and company names are split into parts and compared under switchable rules.
 * LoadOptions reads "Key=Value" pairs separated by "|", and Compare then answers 1 for identical
 * text, 2 for names that agree under the rules switched on, and 0 otherwise; Matches is true for
 * either nonzero answer. The Soundex rule needs both an equal SoundexCode and a LetterAgreement
 * that reaches SoundexPercent, so those two functions are also tested alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/NameMatching.h"
#include "core/NickNames.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// A root without a nickname file, so the table holds the built-in groups (BOB with ROBERT).
class NameMatchingTest : public ::testing::Test {
 protected:
  // The nickname table is global, so it is reset on both sides of each test. As a member, root_
  // exists before SetUp and outlives TearDown, so both resets happen while the temporary root is
  // in place.
  void SetUp() override { ResetGlobalNickNames(); }
  void TearDown() override { ResetGlobalNickNames(); }
  testing::TTempRoot root_{"corvinel-names"};
};

TEST(NameParse, Parts) {
  struct Case {
    const char* text;
    const char* last;
    const char* first;
    const char* middle;
  };
  // The first comma ends the last name, and the first space after the trimmed first name starts
  // the middle one. Later commas are ordinary text, which is why "SMITH, JOHN, JR" gives "JOHN,"
  // as first name. Without a comma the whole text is the last name.
  const Case cases[] = {
      {"SMITH, JOHN A", "SMITH", "JOHN", "A"},
      {"SMITH,JOHN A", "SMITH", "JOHN", "A"},
      {" SMITH ,  JOHN   ALAN B ", "SMITH", "JOHN", "ALAN B"},
      {"ACME CORP", "ACME CORP", "", ""},
      {"SMITH, JOHN, JR", "SMITH", "JOHN,", "JR"},
      {",", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    TName name;
    name.Parse(c.text);
    EXPECT_EQ(name.Last, c.last) << c.text;
    EXPECT_EQ(name.First, c.first) << c.text;
    EXPECT_EQ(name.Middle, c.middle) << c.text;
  }
}

TEST_F(NameMatchingTest, CompareTable) {
  struct Case {
    const char* options;
    const char* a;
    const char* b;
    int result;
  };
  // SMYTH and SMITH share the code S530 and agree in 4 of 5 letters, so they pass at 80 and fail
  // at 90. SMOOT has the same code, but only S, M and T agree with SMYTH, 3 of 5 or 60%, so an
  // equal code is not enough. FirstInitial compares initials even when both first names are
  // written out, so JOHN matches JAMES.
  const Case cases[] = {
      {"", "SMITH, JOHN A", "SMITH, JOHN A", 1},
      {"", "SMITH,JOHN A", "SMITH, JOHN A", 2},  // same parts, other text
      {"", "Smith, John", "SMITH, JOHN", 0},     // parts compare exactly
      {"", "SMITH, JOHN", "SMITH, JOHN A", 0},
      {"MiddleBlank=1", "SMITH, JOHN", "SMITH, JOHN A", 2},
      {"MiddleInitial=1", "SMITH, JOHN A", "SMITH, JOHN ALAN", 2},
      {"", "SMITH, JOHN A", "SMITH, JOHN ALAN", 0},
      {"", "SMITH, J", "SMITH, JOHN", 0},
      {"FirstInitial=1", "SMITH, J", "SMITH, JOHN", 2},
      {"FirstInitial=1", "SMITH, JOHN", "SMITH, JAMES", 2},
      {"FirstBlank=1", "SMITH", "SMITH, JOHN", 2},
      {"FirstBlank=1", ", JOHN", "SMITH, JOHN", 0},         // a missing last name never matches
      {"FirstInitial=1", "SMYTH, JOHN", "SMITH, JOHN", 0},  // no initials for last names
      {"", "SMITH, BOB", "SMITH, ROBERT", 0},
      {"NickNames=1", "SMITH, BOB", "SMITH, ROBERT", 2},
      {"NickNames=1", "SMITH, BOB", "SMITH, JOHN", 0},
      {"Soundex=1|SoundexPercent=80", "SMYTH, JOHN", "SMITH, JOHN", 2},
      {"Soundex=1|SoundexPercent=90", "SMYTH, JOHN", "SMITH, JOHN", 0},
      {"", "ACME CORP", "ACME CORPORATION", 0},
      {"Soundex=1|SoundexPercent=50", "ACME CORP", "ACME CORPORATION", 2},
      {"Soundex=1|SoundexPercent=100", "ACME CORP", "ACME CORPORATION", 2},
      // Lower-case letters are not coded: both names give s000 and agree 80%.
      {"Soundex=1|SoundexPercent=80", "smyth, john", "smith, john", 2},
      {"Soundex=1|SoundexPercent=80", "SMYTH, JOHN", "SMOOT, JOHN", 0},  // S530, 60%
  };
  for (const Case& c : cases) {
    TNameMatching matching;
    matching.LoadOptions(c.options);
    EXPECT_EQ(matching.Compare(c.a, c.b), c.result) << c.options << ": " << c.a << " / " << c.b;
    EXPECT_EQ(matching.Matches(c.a, c.b), c.result != 0) << c.a << " / " << c.b;
  }
}

TEST(NameMatchingOptions, SwitchValues) {
  struct Case {
    const char* value;
    bool on;
  };
  // Surrounding blanks are ignored. Empty text, zeros, NO and FALSE in whatever case switch a rule
  // off; the other values here, -1 included, switch it on.
  const Case cases[] = {
      {"1", true},      {"-1", true},    {"Y", true},      {"TRUE", true},
      {"True", true},   {" yes ", true}, {"0", false},     {"00", false},
      {"", false},      {"  ", false},   {"FALSE", false}, {"False", false},
      {"false", false}, {"NO", false},   {"No", false},    {" FALSE ", false},
  };
  for (const Case& c : cases) {
    TNameMatching matching;
    // The odd casing of some keys shows that key lookup ignores case.
    matching.LoadOptions(std::string("Soundex=") + c.value + "|nicknames=" + c.value +
                         "|FIRSTINITIAL=" + c.value + "|FirstBlank=" + c.value +
                         "|MiddleInitial=" + c.value + "|MiddleBlank=" + c.value);
    // The quotes make an empty or blank value visible in the failure message.
    EXPECT_EQ(matching.Soundex, c.on) << "'" << c.value << "'";
    EXPECT_EQ(matching.NickNames, c.on) << "'" << c.value << "'";
    EXPECT_EQ(matching.FirstInitial, c.on) << "'" << c.value << "'";
    EXPECT_EQ(matching.FirstBlank, c.on) << "'" << c.value << "'";
    EXPECT_EQ(matching.MiddleInitial, c.on) << "'" << c.value << "'";
    EXPECT_EQ(matching.MiddleBlank, c.on) << "'" << c.value << "'";
  }
}

TEST(NameMatchingOptions, PercentAndMissingKeys) {
  TNameMatching matching;
  // Only the leading digits of a number are read, so "85abc" is 85.
  matching.LoadOptions("SoundexPercent=85abc|Soundex=1|Soundex=0");
  EXPECT_EQ(matching.SoundexPercent, 85);
  EXPECT_TRUE(matching.Soundex);  // the first pair of a key counts
  EXPECT_FALSE(matching.FirstBlank);
  // A second load starts afresh: keys missing from the new text fall back to 0 or off instead of
  // keeping their earlier values.
  matching.LoadOptions("");
  EXPECT_EQ(matching.SoundexPercent, 0);
  EXPECT_FALSE(matching.Soundex);
}

TEST(Soundex, Codes) {
  struct Case {
    const char* name;
    const char* code;
  };
  // Unlike standard Soundex, neighbouring letters with the same digit are each coded: C, K and S
  // in JACKSON give J222, not J250. Codes are filled with zeros or cut to four characters, and
  // coding stops at a space or comma, so "AB CD" is A100.
  const Case cases[] = {
      {"SMITH", "S530"},  {"SMYTH", "S530"}, {"JACKSON", "J222"}, {"LEE", "L000"},
      {"ROBERT", "R163"}, {"Smith", "S000"}, {"AB CD", "A100"},   {"AB,CD", "A100"},
      {"A", "A000"},      {"", ""},          {"BFPVX", "B111"},
  };
  for (const Case& c : cases) EXPECT_EQ(SoundexCode(c.name), c.code) << c.name;
}

TEST(Soundex, LetterAgreement) {
  struct Case {
    const char* a;
    const char* b;
    int percent;
  };
  // The percent is taken of the shorter name, so a name that begins a longer one scores 100. An
  // empty name gives -1, which keeps "nothing to compare" apart from 0, "no letter agrees".
  const Case cases[] = {
      {"SMYTH", "SMITH", 80}, {"SMITH", "SMITH", 100}, {"AB", "BA", 100},  // neighbours count
      {"ABC", "XYZ", 0},      {"ABC", "ABCDEF", 100},  {"ABCDEF", "ABC", 100},
      {"ABC", "", -1},        {"", "ABC", -1},         {"AXC", "ABC", 67},  // 2 of 3, half up
  };
  for (const Case& c : cases) EXPECT_EQ(LetterAgreement(c.a, c.b), c.percent) << c.a << "/" << c.b;
}

TEST(NameMatchingHostile, OddNamesNeverFail) {
  TNameMatching matching;
  // The threshold of -5 lies below even the -1 that LetterAgreement returns for an empty name.
  matching.LoadOptions(
      "NickNames=0|Soundex=1|SoundexPercent=-5|FirstInitial=1|FirstBlank=1|"
      "MiddleInitial=1|MiddleBlank=1");
  // The NUL entry is built with a count because a plain literal would end at the NUL and give an
  // empty string.
  const std::string odd[] = {"",
                             ",",
                             ",,,",
                             " , ",
                             std::string(1, '\0'),
                             "\xFF\xFE, \x01",
                             std::string(10000, 'S') + ", " + std::string(10000, ' ') + "X"};
  // Each pair is tried in both orders, and each name against itself.
  for (const std::string& a : odd) {
    for (const std::string& b : odd) {
      const uint8_t r = matching.Compare(a, b);
      EXPECT_LE(r, 2);
      if (a == b) {
        // Identical text counts as 1 even when it holds no last name, although a missing last name
        // otherwise prevents a match.
        EXPECT_EQ(r, 1);
      }
    }
  }
}

}  // namespace
}  // namespace corvinel
