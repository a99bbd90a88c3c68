#pragma once
// Date-times as the runtime keeps them: a day count with a fraction, day 0 = 30 December 1899.
// Negative values count back from day 0; the fraction is always the time of day (its absolute
// value). All texts use the fixed locale of Locale.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvinel {

using TDateTime = double;

namespace rtl {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);  // year 1..9999
TDateTime EncodeDate(int year, int month, int day);  // EConvertError on a bad date
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// IncMonth keeps the day of the month and clips it to the last day of a shorter month.
TDateTime IncMonth(TDateTime dt, int months);

// FormatDateTime with the runtime's format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh
// n nn s ss z zzz am/pm a/p ampm c / : and quoted literals. "m" right after "h" means minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);
// Locale short date, long time, and both ("M/d/yyyy h:mm:ss AM"; the time left out at
// midnight exactly).
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

// StrToDate/StrToDateTime read the locale's order (month/day/year), 2-digit years with the
// runtime's century window (TwoDigitYearCenturyWindow 50 relative to the current year).
bool TryStrToDate(std::string_view s, TDateTime& result);
bool TryStrToTime(std::string_view s, TDateTime& result);
bool TryStrToDateTime(std::string_view s, TDateTime& result);
TDateTime StrToDate(std::string_view s);        // EConvertError("'<s>' is not a valid date")
TDateTime StrToDateTime(std::string_view s);    // EConvertError("'<s>' is not a valid date and time")

// The injectable clock: Now() reads it; tests pin it.
using Clock = std::function<TDateTime()>;
TDateTime Now();
TDateTime Date();  // today at midnight
void SetClock(Clock clock);  // an empty clock restores the system clock (local time)
// Local time offset in days for a UTC time (current zone rules, daylight saving included).
double UtcOffsetDays(TDateTime utc);

}  // namespace rtl
}  // namespace corvinel
