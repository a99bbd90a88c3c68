/*
 * Checks how legal descriptions are turned into lists of numbers and how two such lists are
 * compared. Parse fills Numbers in text order from digits and number words, repairing common OCR
 * slips on the way. MatchPercent then parses a second text and measures it against the stored
 * list, so Parse has to run first. The last test feeds in overflowing and random text to show that
 * parsing never throws and never yields a number of zero or less.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/ParseLegal.h"

namespace corvinel {
namespace {

std::vector<double> NumbersOf(std::string_view legal) {
  TLegalParser parser;
  parser.Parse(legal);
  return parser.Numbers;
}

TEST(LegalParser, Numbers) {
  struct Case {
    const char* legal;
    std::vector<double> numbers;
  };
  // Vectors compare element by element, so order and count matter too. Words in one run combine:
  // ONE THOUSAND TWO HUNDRED is 1 * 1000 + 2 * 100 = 1200, and a multiplier with nothing before it
  // counts once, so HUNDRED is 100.
  const Case cases[] = {
      {"LOT 5 BLOCK 12 OAK PARK", {5, 12}},
      {"LOT FIVE, BLOCK TWELVE", {5, 12}},
      {"LOT FIVE 12", {5}},  // the 12 ends the word run and is passed over
      {"SECTION 12 TOWNSHIP 1 NORTH RANGE 3 WEST", {12, 1, 3}},
      {"lot five block twelve", {5, 12}},
      {"OAK PARK ADDITION", {}},
      {"", {}},
      {"5 5 5", {5, 5}},
      {"5 5 5 5", {5, 5}},
      {"5 5 6 6", {5, 6}},
      {"TWO HUNDRED FIFTY", {250}},
      {"ONE THOUSAND TWO HUNDRED", {1200}},
      {"FIVE HUNDRED AND TWO", {502}},
      {"HUNDRED", {100}},
      {"TWO MILLION", {2000000}},
      {"FIRST ADDITION", {1}},
      {"LOT 12A", {12}},
      {"1.2.3", {1.2}},
      {"LOT 0", {}},
      {"LOT .5.", {5}},  // one leading and one trailing "." go
      {"LOT ..5", {0.5}},
      // OCR repairs
      {"LOT I2", {12}},
      {"LOT 12O", {120}},
      {"LOT O5", {5}},
      {"B1OCK 7", {7}},
      {"L0T 3", {10, 3}},  // L0T becomes 10T, read as 10
      {"1O8 SMITH", {}},   // 1O8 becomes the word LO8
      {"1ST ADDITION 2ND", {1, 2}},
      {"LOT I", {1}},
      {"LOT L", {1}},
      {"0AK PARK LOT 3", {3}},
      // number words: the old spellings and the right ones
      {"EIGHTTEEN", {18}},
      {"EIGHTEEN", {18}},
      {"NINTY", {90}},
      {"NINETY NINE", {99}},
      {"TWELTH STREET", {12}},
      {"TWELFTH STREET", {12}},
      {"EIGHTEENTH", {18}},
      {"NINETIETH", {90}},
      {"EIGHTTEENTH NINTIETH", {108}},  // one run
  };
  for (const Case& c : cases) EXPECT_EQ(NumbersOf(c.legal), c.numbers) << c.legal;
}

TEST(LegalParser, MatchPercent) {
  struct Case {
    const char* mine;
    const char* other;
    int percent;
  };
  // The percent is the share of the shorter list found in the other, wherever it stands: {5, 12}
  // against {5, 7, 6} finds one of two, hence 50.
  const Case cases[] = {
      {"LOT 5 BLOCK 12", "LOT 5 BLOCK 7 LOT 6", 50},
      {"LOT 5 BLOCK 7 LOT 6", "LOT 5 BLOCK 12", 50},  // the shorter list is always S
      {"LOT 5 BLOCK 12", "LOT 12 BLOCK 5", 100},
      {"LOT 5", "OAK PARK", 100},  // no numbers on one side
      {"OAK PARK", "LOT 5", 100},
      {"LOT 1 BLOCK 2 UNIT 3", "LOT 1 BLOCK 9 UNIT 8", 33},
      {"LOT 1 2 3", "LOT 4 5 6", 0},
  };
  for (const Case& c : cases) {
    TLegalParser parser;
    parser.Parse(c.mine);
    EXPECT_EQ(parser.MatchPercent(c.other), c.percent) << c.mine << " / " << c.other;
  }
}

TEST(LegalParser, NumberWordTable) {
  const std::vector<TNumber>& words = NumberWords();
  EXPECT_EQ(words.size(), 65u);
  // Strictly ascending order also rules out a word listed twice.
  for (size_t i = 1; i < words.size(); ++i) EXPECT_LT(words[i - 1].Word, words[i].Word);
  const TNumber* hundredth = FindNumberWord("hundredth");
  ASSERT_NE(hundredth, nullptr);
  EXPECT_EQ(hundredth->Value, 100);
  EXPECT_TRUE(hundredth->Multiplier);
  EXPECT_EQ(FindNumberWord("LOT"), nullptr);
  EXPECT_EQ(FindNumberWord(""), nullptr);
}

TEST(LegalParser, HostileTextNeverFails) {
  std::vector<std::string> texts = {
      std::string(100000, '9'),                   // no double holds it
      "LOT " + std::string(400, '1') + " BLOCK",  // fits a long double, not a double
      std::string(20000, '.'),
      std::string(3000, ' ') + "MILLION",
  };
  // Multiplied out, this would be 10 to the power 2400, far beyond the largest double, about
  // 1.8e308.
  std::string millions = "ONE";
  for (int i = 0; i < 400; ++i) millions += " MILLION";
  texts.push_back(millions);
  std::string equal;
  for (int i = 0; i < 100000; ++i) equal += "7 ";
  texts.push_back(equal);
  // A fixed seed and plain modulo give the same texts on each run.
  std::mt19937 random(42);
  const std::string alphabet = "0123456789.ILOilo ABCDEFGHIJKLMNOPQRSTUVWXYZ,\xE9\xFF\t\r\n";
  for (int n = 0; n < 200; ++n) {
    std::string text;
    const size_t length = random() % 80;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    TLegalParser parser;
    parser.Parse(text);
    for (double n : parser.Numbers) EXPECT_GT(n, 0) << text.substr(0, 40);
    // A text that yields no numbers also scores 100, by the rule for an empty side.
    const int percent = parser.MatchPercent(text);
    EXPECT_EQ(percent, 100) << text.substr(0, 40);  // every legal matches itself
  }
  // Equal neighbours go in pairs, so half of the 100000 sevens remain.
  EXPECT_EQ(NumbersOf(equal).size(), 50000u);
}

}  // namespace
}  // namespace corvinel
