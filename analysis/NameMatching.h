#pragma once
// Party-name matching for the chain of title: is a grantee of one deed the grantor of a later one
// although the plant spells the name differently? Names read "LAST, FIRST MIDDLE".
#include <cstdint>
#include <string>
#include <string_view>

namespace corvinel {

struct TName {
  std::string Last;
  std::string First;
  std::string Middle;

  // Without a comma the whole text (trimmed) is the last name. Otherwise the text before the
  // first comma is the last name and the rest splits at its first blank into first and middle.
  void Parse(std::string_view text);
};

// Results of TNameMatching::Compare.
enum TNameMatch : uint8_t {
  nmNoMatch = 0,
  nmIdentical = 1,  // the two texts are the same, letter case included
  nmInexact = 2,    // they match part by part under the options
};

class TNameMatching {
 public:
  bool NickNames = false;      // parts match when the nickname table groups them
  bool Soundex = false;        // parts match when they sound alike ...
  int32_t SoundexPercent = 0;  // ... and agree letter by letter at least this much (percent)
  bool FirstInitial = false;   // first names match on their first letters
  bool FirstBlank = false;     // a missing first name matches any
  bool MiddleInitial = false;  // middle names match on their first letters
  bool MiddleBlank = false;    // a missing middle name matches any

  // The settings value: key=value pairs separated by "|", keys ignoring case. A switch is on
  // unless its trimmed value is empty, starts with "0", or is FALSE or NO in any case (the
  // texts the system writes for off). SoundexPercent reads the number at the start of its value.
  void LoadOptions(std::string_view text);

  // nmIdentical, nmInexact or nmNoMatch. Last names match without options; first and middle
  // names with their Initial and Blank options. Parts that agree after parsing still give
  // nmInexact ("SMITH,JOHN" against "SMITH, JOHN").
  uint8_t Compare(std::string_view name1, std::string_view name2) const;

  // What the chain of title needs: true when the grantor continues the grantee's title, that
  // is Compare gives nmIdentical or nmInexact. An identical pair is a continuation even when a
  // case-insensitive lookup missed it; only nmInexact earns the inexact-name finding.
  bool Matches(std::string_view grantor, std::string_view grantee) const {
    return Compare(grantor, grantee) != nmNoMatch;
  }

  // The rule for one part. `hasOptions` is false for last names, which ignore initial and blank.
  bool PartsMatch(std::string_view a, std::string_view b, bool hasOptions, bool initial,
                  bool blank) const;
};

// The first character, then up to three digits coded from the capital letters that follow
// (B F P V 1, C G J K Q S X Z 2, D T 3, L 4, M N 5, R 6; others passed over) until a blank or
// a comma; "0" fills up. JACKSON gives J222. An empty text gives "".
std::string SoundexCode(std::string_view s);

// Percentage (rounded half up) of the positions of the shorter length at which a's character
// equals b's at the same place or one place either side; -1 when either text is empty.
int32_t LetterAgreement(std::string_view a, std::string_view b);

}  // namespace corvinel
