/*
 * Converts between calendar dates, clock times, text and a serial number whose whole part counts
 * days from 30 December 1899 and whose fraction is the time of day. Decoding starts in
 * ToTimeStamp, which rounds to milliseconds, so that the date and the time of one value agree.
 * Below day 0 the fraction makes the number more negative, so a date and a time must be joined
 * with ComposeDateTime, not by plain addition. Formatting and scanning take their separators and
 * names from Locale(). Now() reads a replaceable clock under a mutex, and the scanner depends on
 * it for short or absent years.
 */
#include "platform/rtl/DateTime.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel::rtl {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Day number (1 = 1 January of year 1) of day 0 of the serial scale, 30 December 1899.
constexpr int64_t kDateDelta = 693594;
constexpr int64_t kUnixDateDelta = 25569;  // serial of 1 January 1970
// Far enough for year 9999 both ways; beyond it a value decodes as nothing.
constexpr double kMaxSerial = 3.0e6;

// The first row is for common years, the second for leap years; months index from 0.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The runtime's split of a serial into a day number and milliseconds of the day. The milliseconds
// are rounded first, so 0.9999999999 is the next midnight; before day 0 the fraction counts
// forward from the start of its (negative) day.
struct TTimeStamp {
  int64_t date = 0;  // days since 1 January 0001, that day being 1
  int64_t time = 0;  // milliseconds since midnight
};

bool ToTimeStamp(TDateTime dt, TTimeStamp& ts) {
  if (!(std::fabs(dt) < kMaxSerial)) return false;  // NaN included
  const auto ms = static_cast<int64_t>(std::nearbyint(dt * static_cast<double>(kMSecsPerDay)));
  if (ms >= 0) {
    ts.date = ms / kMSecsPerDay + kDateDelta;
    ts.time = ms % kMSecsPerDay;
  } else {
    // Example: -1.25 is -108000000 ms, which gives the day before day 0 and 21600000 ms, so 29
    // December 1899 at 06:00.
    ts.date = kDateDelta - (-ms) / kMSecsPerDay;
    ts.time = (-ms) % kMSecsPerDay;
  }
  return true;
}

// Peels off whole cycles of 400, 100, 4 and 1 years from a day number, then walks the month table
// with the days left. A number out of range sets all three parts to 0 and returns false.
bool DecodeDayNumber(int64_t t, int& year, int& month, int& day) {
  if (t <= 0 || t > 3652059) {  // before 1/1/0001 or after 12/31/9999
    year = month = day = 0;
    return false;
  }
  constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  // From here on the day counts from 0, so the divisions give whole cycles that have passed.
  --t;
  int64_t y = 1;
  while (t >= D400) {
    t -= D400;
    y += 400;
  }
  int64_t i = t / D100, d = t % D100;
  // The last of the four centuries has one day more than the others, so the final day of a
  // 400-year cycle, such as 31 December 2000, divides to 4. It is put back into the fourth
  // century.
  if (i == 4) {
    --i;
    d += D100;
  }
  y += i * 100;
  i = d / D4;
  d = d % D4;
  y += i * 4;
  i = d / D1;
  d = d % D1;
  // The same correction for the last day of a leap year, which is day 1460 of its four-year cycle,
  // counted from 0.
  if (i == 4) {
    --i;
    d += D1;
  }
  y += i;
  year = static_cast<int>(y);
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  int m = 0;
  while (d >= table[m]) {
    d -= table[m];
    ++m;
  }
  month = m + 1;
  day = static_cast<int>(d) + 1;
  return true;
}

// As Format("%.*d", digits, value) for the few digits of a date's parts, without the formatter:
// stored analyses write two dates per record.
std::string Number(int value, int digits) {
  char buffer[16];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  // Negating as unsigned also copes with the lowest int.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Zero writes no digit here; the padding below supplies it, so 0 with two digits gives "00".
  for (; magnitude != 0; magnitude /= 10) *--p = static_cast<char>('0' + magnitude % 10);
  // The buffer has room for 14 digits and a sign; wider requests go to the general formatter.
  if (digits > static_cast<int>(sizeof buffer) - 2) return Format("%.*d", digits, value);
  while (end - p < digits) *--p = '0';
  if (value < 0) *--p = '-';
  return std::string(p, end);
}

// The position must not be past the end of the text, or the unsigned subtraction would wrap round.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  return s.size() - at >= what.size() && text::SameText(s.substr(at, what.size()), what);
}

// FormatDateTime's engine; `level` stops "c", "t" and "ddddd" from nesting without end.
void AppendFormat(std::string& out, std::string_view fmt, TDateTime dt, int level) {
  const TFormatSettings& loc = Locale();
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  // A value that cannot be decoded leaves zeros in every part, which is why the month and weekday
  // names are guarded below.
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
  bool use12Hour = false;
  char lastToken = ' ';
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    const char starter = fmt[i++];
    char token = starter;
    if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
    if (token >= 'A' && token <= 'Z') {
      // An "m" after an hour means minutes, as in "hh:mm". Separators do not touch lastToken, so
      // the colon between them does no harm.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    // Consumes the rest of a run of the same character and returns its full length. Case matters
    // here: "Mm" is two tokens of one letter each.
    auto count = [&]() {
      const size_t from = i;
      while (i < n && fmt[i] == starter) ++i;
      return static_cast<int>(i - from) + 1;
    };
    switch (token) {
      case 'Y': {
        const int c = count();
        // One or two letters give two digits, three or more give four: 2003 prints as "03" or
        // "2003".
        out += c <= 2 ? Number(year % 100, 2) : Number(year, 4);
        break;
      }
      case 'M': {
        const int c = count();
        if (month < 1) break;
        if (c <= 2) {
          out += Number(month, c);
        } else {
          out += c == 3 ? loc.ShortMonthNames[month - 1] : loc.LongMonthNames[month - 1];
        }
        break;
      }
      case 'D': {
        const int c = count();
        if (c <= 2) {
          out += Number(day, c);
        } else if (c <= 4) {
          const int dow = DayOfWeek(dt);
          if (dow >= 1) out += c == 3 ? loc.ShortDayNames[dow - 1] : loc.LongDayNames[dow - 1];
        } else if (level < 2) {
          // Five letters stand for the locale's short date and six or more for its long one. Each
          // is itself a format, expanded one level deeper.
          AppendFormat(out, c == 5 ? loc.ShortDateFormat : loc.LongDateFormat, dt, level + 1);
        }
        break;
      }
      case 'H': {
        int c = count();
        // A 12-hour clock when an am/pm marker follows before the next hour (outside quotes);
        // the search stops at the first "a" either way.
        bool quoted = false;
        // Looks ahead because the marker normally comes after the hour it governs. Once found, the
        // 12-hour clock stays on for later hours in the same format.
        for (size_t p = i; p < n; ++p) {
          const char ch = fmt[p];
          if ((ch == 'A' || ch == 'a') && !quoted) {
            if (StartsWithNoCase(fmt, p, "AM/PM") || StartsWithNoCase(fmt, p, "A/P") ||
                StartsWithNoCase(fmt, p, "AMPM")) {
              use12Hour = true;
            }
            break;
          }
          if (ch == 'H' || ch == 'h') break;
          if (ch == '\'' || ch == '"') quoted = !quoted;
        }
        int h = hour;
        if (use12Hour) {
          // On the 12-hour clock midnight prints as 12 and 13 as 1, while noon stays 12.
          if (h == 0) {
            h = 12;
          } else if (h > 12) {
            h -= 12;
          }
        }
        if (c > 2) c = 2;
        out += Number(h, c);
        break;
      }
      case 'N': {
        int c = count();
        if (c > 2) c = 2;
        out += Number(min, c);
        break;
      }
      case 'S': {
        int c = count();
        if (c > 2) c = 2;
        out += Number(sec, c);
        break;
      }
      case 'Z': {
        int c = count();
        // The letters set the least number of digits: 7 ms prints as "7" for "z" and "007" for
        // "zzz".
        if (c > 3) c = 3;
        out += Number(msec, c);
        break;
      }
      case 'T': {
        const int c = count();
        if (level < 2) {
          AppendFormat(out, c == 1 ? loc.ShortTimeFormat : loc.LongTimeFormat, dt, level + 1);
        }
        break;
      }
      case 'C': {
        // The length is of no interest, but the call is needed to step over a repeated "c".
        count();
        if (level < 2) {
          AppendFormat(out, loc.ShortDateFormat, dt, level + 1);
          // At midnight the date stands alone. Milliseconds are not looked at, so half a second
          // past midnight also prints without a time.
          if (hour != 0 || min != 0 || sec != 0) {
            out += ' ';
            AppendFormat(out, loc.LongTimeFormat, dt, level + 1);
          }
        }
        break;
      }
      case 'A': {
        // The loop has already stepped past the letter, so p points back at it. For the same
        // reason the steps below are one short of the marker's length.
        const size_t p = i - 1;
        if (StartsWithNoCase(fmt, p, "AM/PM")) {
          out.append(fmt.substr(hour >= 12 ? p + 3 : p, 2));  // keeps the format's letter case
          i += 4;
          use12Hour = true;
        } else if (StartsWithNoCase(fmt, p, "A/P")) {
          out.append(fmt.substr(hour >= 12 ? p + 2 : p, 1));
          i += 2;
          use12Hour = true;
        } else if (StartsWithNoCase(fmt, p, "AMPM")) {
          out += hour < 12 ? loc.TimeAMString : loc.TimePMString;
          i += 3;
          use12Hour = true;
        } else if (StartsWithNoCase(fmt, p, "AAAA")) {
          const int dow = DayOfWeek(dt);
          if (dow >= 1) out += loc.LongDayNames[dow - 1];
          i += 3;
        } else if (StartsWithNoCase(fmt, p, "AAA")) {
          const int dow = DayOfWeek(dt);
          if (dow >= 1) out += loc.ShortDayNames[dow - 1];
          i += 2;
        } else {
          out += starter;
        }
        break;
      }
      case '/': out += loc.DateSeparator; break;
      case ':': out += loc.TimeSeparator; break;
      case '\'':
      case '"': {
        // Quoted text is copied as it stands, up to the same kind of quote. Without a closing
        // quote it runs to the end of the format.
        const size_t from = i;
        while (i < n && fmt[i] != starter) ++i;
        out.append(fmt.substr(from, i - from));
        if (i < n) ++i;
        break;
      }
      default: out += starter; break;
    }
  }
}

// The runtime's date and time scanners: blanks before each part are skipped.
struct TScanner {
  std::string_view s;
  size_t pos = 0;

  void Blanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  // Stops once the value reaches 1000, so digits without leading zeros are read four at a time:
  // "12345" gives 1234 and leaves the "5" for the caller to trip over. The length lets ScanDate
  // tell a short year from a full one.
  bool Number(int& value, int& length) {
    Blanks();
    size_t i = pos;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000) {
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    if (i == pos) return false;
    length = static_cast<int>(i - pos);
    pos = i;
    value = v;
    return true;
  }
  bool Char(char c) {
    Blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool String(std::string_view what) {
    Blanks();
    // An empty locale marker must not match, or it would be found in any text.
    if (!what.empty() && StartsWithNoCase(s, pos, what)) {
      pos += what.size();
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos >= s.size(); }
};

int CurrentYear() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ScanDate(TScanner& sc, TDateTime& date) {
  const TFormatSettings& loc = Locale();
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  // The order is month, day, year, whatever the locale's date format says; just the separator
  // comes from the locale.
  if (!(sc.Number(n1, l1) && sc.Char(loc.DateSeparator) && sc.Number(n2, l2))) return false;
  int year = 0;
  const int month = n1;
  const int day = n2;
  if (sc.Char(loc.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    year = n3;
    // Places a short year within a moving window. With a current year of 2024 and a window of 50
    // the base is 1974: "80" becomes 1980, and "30" first becomes 1930, which lies before the
    // base, and then 2030.
    if (l3 <= 2) {
      const int window = loc.TwoDigitYearCenturyWindow;
      const int base = CurrentYear() - window;
      year += base / 100 * 100;
      if (window > 0 && year < base) year += 100;
    }
  } else {
    // With no second separator the date belongs to the current year.
    year = CurrentYear();
  }
  // One separator after the date is accepted and skipped. The result does not matter.
  sc.Char(loc.DateSeparator);
  sc.Blanks();
  return TryEncodeDate(year, month, day, date);
}

bool ScanTime(TScanner& sc, TDateTime& time) {
  const TFormatSettings& loc = Locale();
  int baseHour = -1;
  // The marker may stand before the time or, tested further down, after it. The plain English
  // markers work beside the locale's own.
  if (sc.String(loc.TimeAMString) || sc.String("AM")) {
    baseHour = 0;
  } else if (sc.String(loc.TimePMString) || sc.String("PM")) {
    baseHour = 12;
  }
  if (baseHour >= 0) sc.Blanks();
  int hour = 0, min = 0, sec = 0, msec = 0, junk = 0;
  if (!sc.Number(hour, junk)) return false;
  // An hour alone is a valid time, but a separator must be followed by a number.
  if (sc.Char(loc.TimeSeparator)) {
    if (!sc.Number(min, junk)) return false;
    if (sc.Char(loc.TimeSeparator)) {
      if (!sc.Number(sec, junk)) return false;
      // The digits after the decimal separator are a count of milliseconds, not a fraction of a
      // second.
      if (sc.Char(loc.DecimalSeparator) && !sc.Number(msec, junk)) return false;
    }
  }
  if (baseHour < 0) {
    if (sc.String(loc.TimeAMString) || sc.String("AM")) {
      baseHour = 0;
    } else if (sc.String(loc.TimePMString) || sc.String("PM")) {
      baseHour = 12;
    }
  }
  if (baseHour >= 0) {
    // With a marker the hour must be 1 to 12. Twelve counts as 0 before the base is added, so 12
    // AM is 0, 12 PM is 12 and 1 PM is 13.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  sc.Blanks();
  return TryEncodeTime(hour, min, sec, msec, time);
}

// A static inside a function is built on first use, so the clock can be used while other static
// objects are still being set up.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

TClock& TheClock() {
  static TClock clock;
  return clock;
}

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t t = ts.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  TDateTime date = 0, time = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // The system may report a leap second as 60, which TryEncodeTime would refuse, leaving the time
  // at midnight; it is held at 59.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000), time);
  return ComposeDateTime(date, time);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  // Zero for a month that does not exist, so the table is not read out of range.
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  int64_t days = day;
  for (int m = 0; m < month - 1; ++m) days += table[m];
  const int64_t y = year - 1;
  // Adds the days of the full years before this one with their leap days. For 1 January 1970 that
  // is 718685 + 492 - 19 + 4 = 719162, plus day 1, and less kDateDelta gives 25569.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  result = static_cast<TDateTime>(days - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000) {
    return false;
  }
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
  // The result is at least 0 and below 1: 06:00 is 21600000 / 86400000 = 0.25.
  result = static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // Drops a time already in the date and, on the next line, whole days in the time, so each
  // argument gives just its own part.
  const TDateTime day = std::trunc(date);
  const TDateTime t = std::fabs(time - std::trunc(time));
  // Before day 0 the time is subtracted: day -1 at 06:00 is -1.25, the form ToTimeStamp takes
  // apart.
  return day < 0 ? day - t : day + t;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  TTimeStamp ts;
  // Values that cannot be decoded give zeros, not an exception; a year of 0 is how IncMonth
  // recognises them.
  if (!ToTimeStamp(dt, ts)) {
    year = month = day = 0;
    return;
  }
  DecodeDayNumber(ts.date, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  TTimeStamp ts;
  if (!ToTimeStamp(dt, ts)) {
    hour = min = sec = msec = 0;
    return;
  }
  int64_t t = ts.time;
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  sec = static_cast<int>(t % 60);
  t /= 60;
  min = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

int DayOfWeek(TDateTime dt) {
  TTimeStamp ts;
  if (!ToTimeStamp(dt, ts)) return 0;
  // Gives 1 for Sunday to 7 for Saturday; day number 1 was a Monday and yields 2. Adding 7 keeps
  // the remainder from going negative for day numbers below 0. An undecodable value returns 0.
  return static_cast<int>(((ts.date % 7) + 7) % 7) + 1;
}

// Truncation towards zero is right for both signs, since -1.25 belongs to day -1. Unlike
// DecodeDate it does not round to the millisecond first.
TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

TDateTime IncMonth(TDateTime dt, int months) {
  int year = 0, month = 0, day = 0;
  DecodeDate(dt, year, month, day);
  if (year == 0) throw EConvertError("Invalid argument to date encode");
  // Counts months from year 0, with January as 0. January 2023 plus one month is 24277, which
  // divides back into 2023 and remainder 1, February.
  const int64_t total = static_cast<int64_t>(year) * 12 + (month - 1) + months;
  int64_t newYear = total / 12;
  int64_t newMonth = total % 12;
  // C++ gives a negative remainder for a negative total, so it is moved up into 0 to 11 and the
  // year lowered to match.
  if (newMonth < 0) {
    newMonth += 12;
    --newYear;
  }
  if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
  const int y = static_cast<int>(newYear);
  const int m = static_cast<int>(newMonth) + 1;
  // A day the new month lacks becomes its last day: 31 January plus one month is 28 or 29
  // February. Going back a month therefore need not return to the 31st.
  const int d = day > DaysInMonth(y, m) ? DaysInMonth(y, m) : day;
  return ComposeDateTime(EncodeDate(y, m, d), TimeOf(dt));
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  std::string out;
  // An empty format means the general one, the short date with the time when there is one.
  AppendFormat(out, format.empty() ? std::string_view("C") : format, dt, 0);
  return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

bool TryStrToDate(std::string_view s, TDateTime& result) {
  TScanner sc{s};
  TDateTime d = 0;
  // The text must be used up to its end. The result is written on success alone, so a caller's
  // default survives a failed parse.
  if (!ScanDate(sc, d) || !sc.AtEnd()) return false;
  result = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& result) {
  TScanner sc{s};
  TDateTime t = 0;
  if (!ScanTime(sc, t) || !sc.AtEnd()) return false;
  result = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& result) {
  TScanner sc{s};
  TDateTime date = 0;
  TDateTime time = 0;
  // A date may stand alone or be followed by a time, with nothing left over after either.
  if (ScanDate(sc, date) && (sc.AtEnd() || (ScanTime(sc, time) && sc.AtEnd()))) {
    result = ComposeDateTime(date, time);
    return true;
  }
  // Starts again from the beginning of the text, because the date scan has moved the scanner on.
  // The result then falls on day 0.
  return TryStrToTime(s, result);  // a time alone
}

TDateTime StrToDate(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToDate(s, r)) throw EConvertError(Quoted(s) + " is not a valid date");
  return r;
}

TDateTime StrToTime(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToTime(s, r)) throw EConvertError(Quoted(s) + " is not a valid time");
  return r;
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToDateTime(s, r)) throw EConvertError(Quoted(s) + " is not a valid date and time");
  return r;
}

TDateTime Now() {
  TClock clock;
  {
    // The clock is copied under the lock and called outside it, so a clock that itself calls
    // SetClock does not deadlock.
    std::lock_guard<std::mutex> lock(ClockMutex());
    clock = TheClock();
  }
  return clock ? clock() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }

// An empty clock brings back the system time.
void SetClock(TClock clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  TheClock() = std::move(clock);
}

double UtcOffsetDays(TDateTime utc) {
  TTimeStamp ts;
  if (!ToTimeStamp(utc, ts)) return 0;
  // Turns the day number into days since 1 January 1970, so that the next line can make Unix
  // seconds of it.
  const int64_t days = ts.date - kDateDelta - kUnixDateDelta;
  const time_t t = static_cast<time_t>(days * 86400 + ts.time / 1000);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  // The offset in force at that very moment, summer time included, positive east of Greenwich. A
  // value that cannot be converted counts as no offset.
  return static_cast<double>(local.tm_gmtoff) / 86400.0;
}

TDateTime UtcToLocal(TDateTime utc) {
  const TDateTime offset = UtcOffsetDays(utc);
  TTimeStamp ts;
  if (!ToTimeStamp(utc, ts)) return utc;
  // Work on the linear scale, then back to the serial form (its days before 0 count back).
  const int64_t ms =
      (ts.date - kDateDelta) * kMSecsPerDay + ts.time +
      static_cast<int64_t>(std::nearbyint(offset * static_cast<double>(kMSecsPerDay)));
  // Rounds down for negative values, where plain division would round towards zero: -1 ms belongs
  // to day -1 with 86399999 ms, not to day 0. The part left for the time is then never negative.
  const int64_t dayPart = ms >= 0 ? ms / kMSecsPerDay : -((-ms + kMSecsPerDay - 1) / kMSecsPerDay);
  const int64_t msPart = ms - dayPart * kMSecsPerDay;
  return ComposeDateTime(static_cast<TDateTime>(dayPart),
                         static_cast<TDateTime>(msPart) / static_cast<TDateTime>(kMSecsPerDay));
}

// ---- date fields ----

bool ReadDateText(std::string_view text, int& year, int& month, int& day) {
  const int len = static_cast<int>(text.size());
  // The shortest text accepted is like "1/1/01", the longest like "12/31/1999".
  if (len < 6 || len > 10) return false;
  int separators = 0;
  int first = -1;  // position of the first separator
  int last = -1;   // position of the last separator
  // Goes from the back, so last is set at the first separator met and first ends up at the
  // leftmost. Slash and dash may be mixed.
  for (int i = len - 1; i >= 1; --i) {
    char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c != '/' && c != '-') return false;
    ++separators;
    if (last < 0) last = i;
    first = i;
  }
  if (separators != 2) return false;
  const int yearLength = len - 1 - last;
  // A year of three digits is refused as ambiguous in length.
  if (yearLength != 1 && yearLength != 2 && yearLength != 4) return false;
  // The order is month, day, year. The outputs are filled before the range checks below, so they
  // mean nothing when the result is false.
  month = ValLoose<int32_t>(text.substr(0, first), ValInt);
  day = ValLoose<int32_t>(text.substr(first + 1, last - first - 1), ValInt);
  year = ValLoose<int32_t>(text.substr(last + 1), ValInt);
  // The split is fixed here, unlike the moving window of ScanDate: 30 becomes 2030 and 31 becomes
  // 1931. Longer years must lie between 1700 and 2100.
  if (year >= 0 && year <= 30) year += 2000;
  else if (year >= 31 && year <= 99) year += 1900;
  else if (year < 1700 || year > 2100) return false;
  if (month < 1 || month > 12) return false;
  // The day is checked last because the length of February needs the full year.
  return day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidDate(std::string_view text) {
  int y = 0, m = 0, d = 0;
  return ReadDateText(text, y, m, d);
}

}  // namespace corvinel::rtl
