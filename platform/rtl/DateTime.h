#pragma once
// Date-times as the runtime keeps them: a day count with a fraction, day 0 = 30 December 1899.
// Negative values count back from day 0; the fraction is always the time of day (its absolute
// value). All texts use the fixed locale of Locale.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvinel::rtl {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);  // year 1..9999
TDateTime EncodeDate(int year, int month, int day);                   // EConvertError on a bad date
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);     // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime dt);  // the day part (truncated toward 0)
TDateTime TimeOf(TDateTime dt);  // the time of day, always >= 0
// A date and a time of day into one value; before day 0 the time counts back ("-1.25" is
// 29 December 1899 06:00).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// IncMonth keeps the day of the month (clipped to the last day of a shorter month) and the time
// of day; EConvertError("Invalid argument to date encode") when the year leaves 1..9999.
TDateTime IncMonth(TDateTime dt, int months);

// FormatDateTime with the runtime's format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh
// n nn s ss z zzz am/pm a/p ampm c / : and quoted literals. "m" right after "h" means minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);
// Locale short date, long time, and both ("M/d/yyyy h:mm:ss AM"; the time left out when hours,
// minutes and seconds are all 0). An empty format means "c". EncodeDate/EncodeTime throw
// EConvertError("Invalid argument to date encode") / ("Invalid argument to time encode").
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

// StrToDate/StrToDateTime read the locale's order (month/day/year), 2-digit years with the
// runtime's century window (TwoDigitYearCenturyWindow 50 relative to the current year).
bool TryStrToDate(std::string_view s, TDateTime& result);
bool TryStrToTime(std::string_view s, TDateTime& result);
bool TryStrToDateTime(std::string_view s, TDateTime& result);
TDateTime StrToDate(std::string_view s);      // EConvertError("'<s>' is not a valid date")
TDateTime StrToTime(std::string_view s);      // EConvertError("'<s>' is not a valid time")
TDateTime StrToDateTime(std::string_view s);  // EConvertError("'<s>' is not a valid date and time")

// The system's date fields: month/day/year with "/" or "-", 6 to 10 characters, a year of 1, 2
// or 4 digits; years 0-30 -> 20xx, 31-99 -> 19xx, 1700-2100 as they are. ReadDateText gives
// the parts of a valid text; false when it is not one.
bool ReadDateText(std::string_view text, int& year, int& month, int& day);
bool IsValidDate(std::string_view text);

// The injectable clock: Now() reads it; tests pin it.
using TClock = std::function<TDateTime()>;
TDateTime Now();
TDateTime Date();             // today at midnight
void SetClock(TClock clock);  // an empty clock restores the system clock (local time)
// Local time offset in days for a UTC time (current zone rules, daylight saving included).
double UtcOffsetDays(TDateTime utc);
// A UTC time moved into local time with UtcOffsetDays.
TDateTime UtcToLocal(TDateTime utc);

}  // namespace corvinel::rtl
