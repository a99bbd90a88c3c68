#pragma once
// Legal descriptions reduced to the numbers they mention (in digits or in words, after repairing
// the usual OCR confusions of I/L with 1 and O with 0), and how many numbers two legals share.
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvinel {

using TDoubleArray = std::vector<double>;

// One number word: its value (ordinals count as their number) and whether it multiplies.
struct TNumber {
  std::string_view Word;  // upper case
  double Value = 0;
  bool Multiplier = false;  // HUNDRED, THOUSAND, MILLION and their ordinals
};

// The number words, sorted ignoring case, built once. Besides the correct spellings the table
// keeps the misspellings long found in plant data (EIGHTTEEN, NINTY, TWELTH, ...).
const std::vector<TNumber>& NumberWords();
// Binary search of NumberWords; nullptr when the word is no number word.
const TNumber* FindNumberWord(std::string_view word);

class TLegalParser {
 public:
  // The numbers found by the last Parse, in order.
  TDoubleArray Numbers;

  void Parse(std::string_view legal);
  // 0-100: the share of the shorter number list (this parser's when both are as long) that the
  // other list holds too; 100 when the shorter list is empty. Call Parse first.
  int32_t MatchPercent(std::string_view legal) const;
};

}  // namespace corvinel
