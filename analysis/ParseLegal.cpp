/*
 * Turns a legal description into a list of positive numbers and scores how far two such lists
 * overlap. Parse cuts the text into upper-case words and repairs each one before anything is
 * looked up, because both the digit reader and the number-word search depend on the repaired first
 * character. A word starting with a digit or dot then gives at most one number, while consecutive
 * number words are combined into one. MatchPercent parses the other text with a parser of its own
 * and looks up the numbers of the shorter list in a sorted copy of the longer.
 */
#include "analysis/ParseLegal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

// The order here is free, since NumberWords sorts a copy. A multiplier of a new size also needs
// its own branch in Multiply, which treats whatever is not 100 or 1000 as a million.
constexpr TNumber kNumberTable[] = {
    {"ONE", 1, false},
    {"TWO", 2, false},
    {"THREE", 3, false},
    {"FOUR", 4, false},
    {"FIVE", 5, false},
    {"SIX", 6, false},
    {"SEVEN", 7, false},
    {"EIGHT", 8, false},
    {"NINE", 9, false},
    {"TEN", 10, false},
    {"ELEVEN", 11, false},
    {"TWELVE", 12, false},
    {"THIRTEEN", 13, false},
    {"FOURTEEN", 14, false},
    {"FIFTEEN", 15, false},
    {"SIXTEEN", 16, false},
    {"SEVENTEEN", 17, false},
    {"EIGHTTEEN", 18, false},
    {"NINETEEN", 19, false},
    {"TWENTY", 20, false},
    {"THIRTY", 30, false},
    {"FORTY", 40, false},
    {"FIFTY", 50, false},
    {"SIXTY", 60, false},
    {"SEVENTY", 70, false},
    {"EIGHTY", 80, false},
    {"NINTY", 90, false},
    {"HUNDRED", 100, true},
    {"THOUSAND", 1000, true},
    {"MILLION", 1000000, true},
    {"FIRST", 1, false},
    {"SECOND", 2, false},
    {"THIRD", 3, false},
    {"FOURTH", 4, false},
    {"FIFTH", 5, false},
    {"SIXTH", 6, false},
    {"SEVENTH", 7, false},
    {"EIGHTH", 8, false},
    {"NINTH", 9, false},
    {"TENTH", 10, false},
    {"ELEVENTH", 11, false},
    {"TWELTH", 12, false},
    {"THIRTEENTH", 13, false},
    {"FOURTEENTH", 14, false},
    {"FIFTEENTH", 15, false},
    {"SIXTEENTH", 16, false},
    {"SEVENTEENTH", 17, false},
    {"EIGHTTEENTH", 18, false},
    {"NINETEENTH", 19, false},
    {"TWENTIETH", 20, false},
    {"THIRTIETH", 30, false},
    {"FORTIETH", 40, false},
    {"FIFTIETH", 50, false},
    {"SIXTIETH", 60, false},
    {"SEVENTIETH", 70, false},
    {"EIGHTIETH", 80, false},
    {"NINTIETH", 90, false},
    {"HUNDREDTH", 100, true},
    {"THOUSANDTH", 1000, true},
    {"MILLIONTH", 1000000, true},
    // The correct spellings of the words misspelt above.
    {"EIGHTEEN", 18, false},
    {"NINETY", 90, false},
    {"TWELFTH", 12, false},
    {"EIGHTEENTH", 18, false},
    {"NINETIETH", 90, false},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigitOrDot(char c) { return IsDigit(c) || c == '.'; }

std::vector<std::string> SplitWords(std::string_view legal) {
  std::vector<std::string> words;
  std::string word;
  for (char c : legal) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Dots stay inside words so that "12.5" survives as one piece; other punctuation splits, so
    // "TWENTY-FIVE" becomes two words that Parse adds up again.
    if (c == '.' || IsDigit(c) || IsUpperLetter(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word is
      // collected.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Undoes the usual OCR confusions in one word; false when nothing is left of it.
bool RepairWord(std::string& w) {
  // A dot at either end is taken as punctuation: "40." becomes "40".
  if (!w.empty() && w.front() == '.') w.erase(0, 1);
  if (!w.empty() && w.back() == '.') w.pop_back();
  if (w.empty()) return false;
  // One-character words are settled here because the code below reads w[1].
  if (w.size() == 1) {
    if (w[0] == 'I' || w[0] == 'L') w[0] = '1';
    return true;
  }
  const char first = w[0];
  const char second = w[1];
  if (first == '0' && IsUpperLetter(second)) {
    w[0] = 'O';
  } else if (first == '1' && IsUpperLetter(second)) {
    // "1OT" becomes "LOT", but "1ST" keeps its digit so that LeadingNumber can read 1 from it.
    if (w != "1ST") w[0] = 'L';
  } else if ((first == 'I' || first == 'L') && IsDigitOrDot(second)) {
    w[0] = '1';
  } else if (first == 'O' && IsDigitOrDot(second)) {
    w[0] = '0';
  }
  // Decided after the first character is repaired, as it sets the direction for the rest: "I2O"
  // turns into "12O" and then "120", while "S0UTH" turns into "SOUTH".
  const bool numeric = IsDigitOrDot(w[0]);
  for (size_t i = 1; i < w.size(); ++i) {
    char& c = w[i];
    if (numeric) {
      if (c == 'I' || c == 'L') c = '1';
      else if (c == 'O') c = '0';
    } else {
      if (c == '0') c = 'O';
      else if (c == '1') c = 'L';
    }
  }
  return true;
}

// Reads a decimal; false when the text is no number or does not fit a double.
bool ReadDecimal(std::string_view text, double& value) {
  int code = 0;
  const long double v = rtl::ValFloat(text, code);
  // Written as a negated comparison so that NaN is refused along with values beyond the double
  // range.
  if (code != 0 || !(std::fabs(v) <= DBL_MAX)) return false;
  value = static_cast<double>(v);
  return true;
}

// The leading number of a word that starts with a digit or ".": digits with at most one ".".
bool LeadingNumber(std::string_view word, double& value) {
  size_t end = 0;
  bool dot = false;
  while (end < word.size() && IsDigitOrDot(word[end])) {
    if (word[end] == '.') {
      if (dot) break;
      dot = true;
    }
    ++end;
  }
  const std::string_view part = word.substr(0, end);
  if (ReadDecimal(part, value)) return true;
  int code = 0;
  rtl::ValFloat(part, code);
  // ValFloat's code is used as the 1-based position of the character it rejected: above 1, the
  // text before that position is tried again; 0 means the text was read but the value did not fit.
  if (code <= 1) return false;
  return ReadDecimal(part.substr(0, static_cast<size_t>(code - 1)), value);
}

// The multipliers work on the whole-number part of the value; doubles keep absurd runs
// ("MILLION MILLION ...") from overflowing anything.
double Multiply(double v, double multiplier) {
  // A multiplier with nothing before it counts once, so a bare "HUNDRED" is 100.
  if (v == 0) v = 1;
  const double whole = std::trunc(v);
  // Only the part below the multiplier is scaled; thousands already read stay. "TWO THOUSAND THREE
  // HUNDRED" arrives as 2003 and gives 2000 + 3 * 100 = 2300.
  if (multiplier == 100) return std::floor(whole / 1000) * 1000 + std::fmod(whole, 100) * 100;
  if (multiplier == 1000) {
    return std::floor(whole / 1000000) * 1000000 + std::fmod(whole, 1000) * 1000;
  }
  return whole * 1000000;
}

}  // namespace

const std::vector<TNumber>& NumberWords() {
  static const std::vector<TNumber> words = [] {
    std::vector<TNumber> list(std::begin(kNumberTable), std::end(kNumberTable));
    // Must order exactly as FindNumberWord compares, or its binary search misses words.
    std::sort(list.begin(), list.end(), [](const TNumber& a, const TNumber& b) {
      return text::CompareText(a.Word, b.Word) < 0;
    });
    return list;
  }();
  return words;
}

const TNumber* FindNumberWord(std::string_view word) {
  const std::vector<TNumber>& words = NumberWords();
  const auto it = std::lower_bound(
      words.begin(), words.end(), word,
      [](const TNumber& n, std::string_view w) { return text::CompareText(n.Word, w) < 0; });
  if (it == words.end() || text::CompareText(it->Word, word) != 0) return nullptr;
  // Stays valid for later callers, as the list is static and handed out only as const.
  return &*it;
}

void TLegalParser::Parse(std::string_view legal) {
  Numbers.clear();
  std::vector<std::string> words;
  for (std::string& word : SplitWords(legal)) {
    if (RepairWord(word)) words.push_back(std::move(word));
  }

  size_t i = 0;
  while (i < words.size()) {
    const std::string& word = words[i];
    // word[0] exists because RepairWord turned away empty words.
    if (IsDigitOrDot(word[0])) {
      double value = 0;
      if (LeadingNumber(word, value) && value > 0) Numbers.push_back(value);
      ++i;
      continue;
    }
    double v = 0;
    while (i < words.size()) {
      const TNumber* number = FindNumberWord(words[i]);
      ++i;  // a word that ends the run is passed over too
      if (!number) break;
      if (number->Multiplier) {
        v = Multiply(v, number->Value);
        // "AND" is skipped only after a multiplier: "ONE HUNDRED AND TWENTY" is 120, but "FIVE AND
        // SIX" gives 5 and 6.
        if (i < words.size() && words[i] == "AND") ++i;
      } else {
        v += number->Value;
      }
    }
    // v is still 0 when the run held no number word, and a long run of multipliers can reach
    // infinity or NaN; neither is stored.
    if (v > 0 && std::isfinite(v)) Numbers.push_back(v);
  }

  // One pass over neighbours: a number equal to the one before it goes, and the pass moves on
  // past the gap (of three equal neighbours two remain).
  size_t kept = 0;
  // Merges a number given both ways: "40 (FORTY) ACRES" yields 40 twice and keeps one. Compacting
  // in place works because kept never passes r.
  for (size_t r = 0; r < Numbers.size();) {
    Numbers[kept++] = Numbers[r];
    r += (r + 1 < Numbers.size() && Numbers[r + 1] == Numbers[r]) ? 2 : 1;
  }
  Numbers.resize(kept);
}

int32_t TLegalParser::MatchPercent(std::string_view legal) const {
  TLegalParser other;
  other.Parse(legal);
  const TDoubleArray& shorter = Numbers.size() <= other.Numbers.size() ? Numbers : other.Numbers;
  // Compares addresses, not contents, so two equal lists still end up as one shorter and one
  // longer.
  const TDoubleArray& longer = &shorter == &Numbers ? other.Numbers : Numbers;
  // Also keeps the division below from dividing by zero.
  if (shorter.empty()) return 100;
  // Sorted as a copy, since Numbers must keep the order of the text.
  TDoubleArray lookup(longer);
  std::sort(lookup.begin(), lookup.end());
  size_t found = 0;
  for (double n : shorter) {
    if (std::binary_search(lookup.begin(), lookup.end(), n)) ++found;
  }
  // Repeats in the shorter list count each time, and the result is rounded down: 2 of 3 found
  // gives 66.
  return static_cast<int32_t>(found * 100 / shorter.size());
}

}  // namespace corvinel
