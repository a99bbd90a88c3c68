#pragma once
// Conversions between the text form in which every record value and setting is held and the
// numbers, Booleans and dates the code works with. The readers are tolerant: a bad number gives
// the value of its valid beginning, a bad Boolean is false, a bad date is 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace corvinel {

// ---- text and numbers ----

// Form encoding: "#%&+,./:<=>^" become %XX, a blank becomes "+", every other byte stays.
std::string UrlEncode(std::string_view text);
std::string BoolToText(bool value);  // "TRUE" / "FALSE"
// True for "TRUE", "1" or "-1" after trimming blanks and upper-casing; false otherwise.
bool TextToBool(std::string_view text);

// The value of the longest readable beginning of the text ("12abc" -> 12, "$1F" -> 31,
// "abc" -> 0). Hexadecimal after "$", "x", "0x" for the integer readers.
int32_t StrToIntLoose(std::string_view text);
int64_t StrToInt64Loose(std::string_view text);
long double StrToFloatLoose(std::string_view text);
// StrToIntLoose of "$" + the substring (start counted from 1, `length` characters).
int32_t HexField(std::string_view text, int start, int length);

// Capitalises words: "SMITH, JOHN" -> "Smith, John". The separator is the blank when
// `blankSeparator` is set, else ".". Only "A".."Z" are ever changed.
std::string ProperCase(std::string_view text, bool blankSeparator);
// Removes every CR and LF at the end of the text.
std::string TrimTrailingCRLF(std::string_view text);
// True when the text holds one of "%*?[_".
bool HasWildcard(std::string_view text);

// ---- dates and times (day counts from 30 December 1899) ----

std::string DateToText(rtl::TDateTime date);  // "mm/dd/yyyy"
std::string TimeToText(rtl::TDateTime time);  // "hh:mm", 24-hour
// Blank or the empty date mask "/  /".
bool IsEmptyDate(std::string_view text);
// Blank, the empty date mask, or a valid date by rtl::IsValidDate.
bool IsEmptyOrValidDate(std::string_view text);
std::string ValidDateOrEmpty(std::string_view text);
// The date of a valid date text; 0 otherwise.
rtl::TDateTime TextToDate(std::string_view text);
rtl::TDateTime UTCToLocal(rtl::TDateTime utc);
// "" for ""; else the text read as a date-time, moved to local time, "mm/dd/yyyy hh:mm";
// "" when the text does not convert.
std::string UTCTextToLocalText(std::string_view text);

// A growable list of 32-bit integers.
class TIntList {
 public:
  int Add(int32_t value) {
    items_.push_back(value);
    return static_cast<int>(items_.size()) - 1;
  }
  int32_t& Items(int index);  // throws Exception("List index out of bounds (i)")
  int32_t Items(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<int32_t> items_;
};

// A years-months-days interval packed into one integer: bits 24-31 years, 16-23 months,
// 0-15 days.
class TTimeInterval {
 public:
  int32_t Days = 0;
  int32_t Months = 0;
  int32_t Years = 0;

  void SetValue(std::string_view text);
  // Moves the date forward by Years*12+Months months (day clipped to the month), then Days.
  rtl::TDateTime AddTo(rtl::TDateTime date) const;
  bool IsZero() const { return Days == 0 && Months == 0 && Years == 0; }
};

}  // namespace corvinel
