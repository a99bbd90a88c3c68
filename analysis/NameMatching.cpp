/*
 * Compares two party names part by part under switchable options. Compare settles identical texts
 * at once, otherwise parses both names and puts last, first and middle parts through PartsMatch,
 * where the first mismatch ends the comparison. The options come from LoadOptions; SoundexCode and
 * LetterAgreement supply the sound-alike test.
 */
#include "analysis/NameMatching.h"

#include "analysis/KeyValues.h"
#include "core/Conversions.h"
#include "core/NickNames.h"
#include "platform/text/Text.h"

namespace corvinel {

void TName::Parse(std::string_view text) {
  Last.clear();
  First.clear();
  Middle.clear();
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    Last = text::Trim(text);
    return;
  }
  Last = text::Trim(text.substr(0, comma));
  First = text::Trim(text.substr(comma + 1));
  const size_t blank = First.find(' ');
  if (blank != std::string::npos) {
    // Middle must be cut out before First is shortened, as both are read from First. "SMITH, JOHN
    // Q ADAMS" gives first "JOHN" and middle "Q ADAMS".
    Middle = text::Trim(std::string_view(First).substr(blank + 1));
    First = text::Trim(std::string_view(First).substr(0, blank));
  }
}

namespace {

bool OptionOn(const TKeyValues& options, std::string_view key) {
  const std::string value = text::Trim(options.Value(key));
  if (value.empty() || value[0] == '0') return false;
  return !text::SameText(value, "FALSE") && !text::SameText(value, "NO");
}

}  // namespace

void TNameMatching::LoadOptions(std::string_view text) {
  // Bars become line ends so that TKeyValues can index the pairs; a switch that is not mentioned
  // is turned off.
  const TKeyValues options(text::StringReplace(text, "|", "\r\n"));
  NickNames = OptionOn(options, "NickNames");
  Soundex = OptionOn(options, "Soundex");
  SoundexPercent = StrToIntLoose(options.Value("SoundexPercent"));
  FirstInitial = OptionOn(options, "FirstInitial");
  FirstBlank = OptionOn(options, "FirstBlank");
  MiddleInitial = OptionOn(options, "MiddleInitial");
  MiddleBlank = OptionOn(options, "MiddleBlank");
}

bool TNameMatching::PartsMatch(std::string_view a, std::string_view b, bool hasOptions,
                               bool initial, bool blank) const {
  // Two missing parts are equal and match here, whatever the blank option says. After the next
  // line neither part is empty, so their first characters can be read.
  if (a == b) return true;
  if (a.empty() || b.empty()) return hasOptions && blank;
  if (hasOptions && initial && a[0] == b[0]) return true;
  if (NickNames && GlobalNickNames().IsNickOf(a, b)) return true;
  // The same code is not enough: the letters must agree too. "SMITH" and "SMYTH" both give S530
  // and agree in 4 of 5 places, so they match up to a SoundexPercent of 80.
  if (Soundex && SoundexCode(a) == SoundexCode(b)) {
    const int32_t agreement = LetterAgreement(a, b);
    return agreement >= 0 && agreement >= SoundexPercent;
  }
  return false;
}

uint8_t TNameMatching::Compare(std::string_view name1, std::string_view name2) const {
  if (name1 == name2) return nmIdentical;
  TName a;
  TName b;
  a.Parse(name1);
  b.Parse(name2);
  if (!PartsMatch(a.Last, b.Last, false, false, false)) return nmNoMatch;
  if (!PartsMatch(a.First, b.First, true, FirstInitial, FirstBlank)) return nmNoMatch;
  return PartsMatch(a.Middle, b.Middle, true, MiddleInitial, MiddleBlank) ? nmInexact : nmNoMatch;
}

// Repeated digits are kept, unlike in standard Soundex. Lower-case letters after the first
// character add no digit, so the code depends on letter case.
std::string SoundexCode(std::string_view s) {
  if (s.empty()) return {};
  std::string code(1, s[0]);
  for (size_t i = 1; i < s.size() && code.size() < 4; ++i) {
    const char c = s[i];
    if (c == ' ' || c == ',') break;
    char digit = 0;
    switch (c) {
      case 'B':
      case 'F':
      case 'P':
      case 'V': digit = '1'; break;
      case 'C':
      case 'G':
      case 'J':
      case 'K':
      case 'Q':
      case 'S':
      case 'X':
      case 'Z': digit = '2'; break;
      case 'D':
      case 'T': digit = '3'; break;
      case 'L': digit = '4'; break;
      case 'M':
      case 'N': digit = '5'; break;
      case 'R': digit = '6'; break;
      default: break;
    }
    if (digit) code += digit;
  }
  code.resize(4, '0');
  return code;
}

int32_t LetterAgreement(std::string_view a, std::string_view b) {
  const size_t length = a.size() < b.size() ? a.size() : b.size();
  if (length == 0) return -1;
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    // Looking one place to either side lets swapped letters count: "BRIAN" against "BRAIN" gives
    // 100. The place to the right must lie within the shorter length, so "JON" against "JOHN"
    // counts 2 of 3.
    if (a[i] == b[i] || (i > 0 && a[i] == b[i - 1]) || (i + 1 < length && a[i] == b[i + 1])) {
      ++count;
    }
  }
  // Adding half the length before dividing rounds to the nearest percent: 2 of 3 is (200 + 1) / 3
  // = 67.
  return static_cast<int32_t>((count * 100 + length / 2) / length);
}

}  // namespace corvinel
