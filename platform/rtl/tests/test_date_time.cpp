/*
 * Checks date serials, their formatting and parsing, the clock, the time zone offset and the date
 * field readers. A serial is a count of days with the time of day as its fraction, so most checks
 * compare plain numbers or decode them back to year, month and day. Two fixtures guard
 * process-wide state: one replaces the clock that supplies the current year and the century
 * window, the other changes TZ. Both put the state back in TearDown, so tests that touch either
 * must use the matching fixture.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace corvinel::rtl {
namespace {

// Pins the clock for one test and restores the system clock afterwards.
class PinnedClock : public ::testing::Test {
 protected:
  // The clock stands at 10:30 rather than midnight, so the pinned moment has a time part as well.
  // The lambda captures the serial by value because it outlives this call.
  void Pin(int year, int month, int day) {
    const rtl::TDateTime now = EncodeDate(year, month, day) + EncodeTime(10, 30, 0, 0);
    SetClock([now] { return now; });
  }
  // An empty function hands the clock back to the system; without it the pinned date would leak
  // into later tests of the same process.
  void TearDown() override { SetClock({}); }
};

struct Ymd {
  int y, m, d;
};

// Starts from zeros, so a serial that decodes to nothing shows up as 0-0-0 and not as leftover
// values.
Ymd Decode(rtl::TDateTime dt) {
  Ymd r{};
  DecodeDate(dt, r.y, r.m, r.d);
  return r;
}

void ExpectDate(rtl::TDateTime dt, int y, int m, int d) {
  const Ymd r = Decode(dt);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.m, m);
  EXPECT_EQ(r.d, d);
}

TEST(DateSerial, DayZeroIsThirtiethOfDecember1899) {
  struct Case {
    int y, m, d;
    double serial;
  };
  // The table surrounds day 0 and takes in both ends of the supported range, year 1 and year 9999.
  // 1 March 1900 is 61 because 1900 has no 29 February: 1 January is 2, and 31 + 28 days later
  // comes 61.
  const Case cases[] = {{1899, 12, 30, 0},    {1899, 12, 29, -1}, {1899, 12, 31, 1},
                        {1900, 1, 1, 2},      {1900, 3, 1, 61},   {2000, 1, 1, 36526},
                        {2004, 2, 29, 38046}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
                        {1800, 1, 1, -36522}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    // Whole days are exact in a double, so equality is the right comparison here and in the range
    // test below.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    ExpectDate(c.serial, c.y, c.m, c.d);
  }
}

TEST(DateSerial, EncodeAndDecodeAgreeOverTheWholeRange) {
  // A step of 997 days samples about 3,660 of the 3.65 million days and keeps moving through
  // months and weekdays. The last sample is 2958418; the exact end of the range is in the table
  // above.
  for (int serial = -693593; serial <= 2958465; serial += 997) {
    const Ymd r = Decode(serial);
    rtl::TDateTime back = 0;
    ASSERT_TRUE(TryEncodeDate(r.y, r.m, r.d, back)) << serial;
    ASSERT_EQ(back, serial);
  }
}

TEST(DateSerial, BeforeDayZeroTheFractionIsStillTheTimeOfDay) {
  // -1.25 is 29 December 1899 at 06:00, not 18:00 of the day before.
  ExpectDate(-1.25, 1899, 12, 29);
  // The day is the whole part cut toward zero, and the time is the size of the fraction: -1.25
  // gives day -1 and 0.25 of a day, 6 hours. Rounding down would give day -2 and 18:00.
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  // Between -1 and 0 the day is day 0 itself.
  ExpectDate(-0.25, 1899, 12, 30);
  DecodeTime(-0.25, h, n, s, ms);
  EXPECT_EQ(h, 6);

  // For a negative day the time has to be subtracted: -1 and 0.25 make -1.25. Plain addition would
  // give -0.75, which is 18:00 on day 0. From day 0 on, the time is added, as the next check
  // shows.
  const rtl::TDateTime composed = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(composed, -1.25);
  EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 31), EncodeTime(6, 0, 0, 0)), 1.25);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(TimeOf(3.75), 0.75);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  // Day -700 is 29 January 1898, and the fraction 0.75 is 18:00 although the serial is negative.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -700.75), "1898-01-29 18:00");
}

TEST(DateSerial, MillisecondsAreRoundedBeforeTheDaySplits) {
  // Less than half a millisecond before midnight is midnight of the next day.
  ExpectDate(0.9999999999, 1899, 12, 31);
  int h = 0, n = 0, s = 0, ms = 0;
  // The missing 1e-10 of a day is about 0.009 ms, so the time rounds to 86,400,000 ms, a full day.
  // The date and the time must carry together, or the result would be midnight of the wrong day.
  DecodeTime(0.9999999999, h, n, s, ms);
  // Folds the four fields into one millisecond count, which is 0 at midnight.
  EXPECT_EQ(h * 3600000 + n * 60000 + s * 1000 + ms, 0);
  // The last whole millisecond of the day is the counterpart: it must not be carried over.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(ms, 999);
}

TEST(DateSerial, InvalidDatesAndTimes) {
  rtl::TDateTime r = 0;
  // Besides impossible days and months, the table has the years just outside the range, 0 and
  // 10000.
  const Ymd bad[] = {{2003, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {2000, 1, 0},
                     {2000, 4, 31}, {0, 1, 1},     {10000, 1, 1}};
  for (const Ymd& b : bad) EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, r)) << b.y << "-" << b.m;
  // 24:00 is not accepted as another way to write midnight; the hours end at 23.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, r));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, r));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, r));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, r));
  try {
    EncodeDate(2003, 2, 29);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  // Values beyond year 9999 decode to nothing rather than to garbage.
  ExpectDate(1e300, 0, 0, 0);
  // Comparisons with NaN are false, so a range check that only asks "too small or too large" would
  // let it through.
  ExpectDate(std::nan(""), 0, 0, 0);
  // 0 lies outside the weekday numbers 1 to 7, so callers can tell it from a real day.
  EXPECT_EQ(DayOfWeek(std::nan("")), 0);
}

TEST(DateSerial, LeapYearsAndWeekdays) {
  // Century years are leap years only when 400 divides them: 2000 is one, 1900 and 2100 are not.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(2003, 2), 28);
  // A month outside 1 to 12 gives 0 days instead of an error.
  EXPECT_EQ(DaysInMonth(2003, 13), 0);

  // Weekdays run from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2004, 1, 1)), 5);  // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(2004, 3, 7)), 1);  // Sunday
  // -1.5 belongs to day -1, so it is a Friday; rounding down to -2 would give Thursday, 5.
  EXPECT_EQ(DayOfWeek(-1.5), 6);                    // Friday 29 December 1899
  // The remainder needs care for negative serials: -693593 % 7 is -5 in C++, which stands for 2
  // days after the Saturday of day 0, a Monday.
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // Monday
}

TEST(DateSerial, IncMonthClipsToTheMonthEnd) {
  struct Case {
    Ymd from;
    int months;
    Ymd to;
  };
  // The day is clipped only when the target month is too short: 31 January plus 14 months stays on
  // the 31st, since March has one. The negative counts cross year ends: January 2003 less 25
  // months is December 2000.
  const Case cases[] = {
      {{2003, 1, 31}, 14, {2004, 3, 31}},  {{2003, 1, 31}, 1, {2003, 2, 28}},
      {{2004, 1, 31}, 1, {2004, 2, 29}},   {{2004, 3, 31}, -1, {2004, 2, 29}},
      {{2003, 1, 15}, -1, {2002, 12, 15}}, {{2003, 1, 15}, -13, {2001, 12, 15}},
      {{2003, 1, 15}, -12, {2002, 1, 15}}, {{2003, 12, 31}, 2, {2004, 2, 29}},
      {{2000, 2, 29}, 12, {2001, 2, 28}},  {{2003, 5, 31}, 0, {2003, 5, 31}},
      {{2003, 12, 15}, 1, {2004, 1, 15}},  {{2003, 1, 31}, -25, {2000, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.y) + "-" + std::to_string(c.from.m) + "-" +
                 std::to_string(c.from.d) + " + " + std::to_string(c.months));
    const rtl::TDateTime r = IncMonth(EncodeDate(c.from.y, c.from.m, c.from.d), c.months);
    ExpectDate(r, c.to.y, c.to.m, c.to.d);
  }
}

TEST(DateSerial, IncMonthKeepsTheTimeOfDayOnBothSidesOfDayZero) {
  // Clipping the day must not disturb the time: 31 January at 18:00 becomes 28 February at 18:00.
  // The fraction 0.75 is exact in binary, so equality holds.
  EXPECT_EQ(IncMonth(EncodeDate(2003, 1, 31) + 0.75, 1), EncodeDate(2003, 2, 28) + 0.75);
  // 29 December 1899 06:00 and a month later, and back across day 0.
  EXPECT_EQ(IncMonth(-1.25, 1), EncodeDate(1900, 1, 29) + 0.25);
  // Going back from 30.25 lands on day -1, where the 6 hours must change sign to give -1.25.
  EXPECT_EQ(IncMonth(EncodeDate(1900, 1, 29) + 0.25, -1), -1.25);
  // The results would fall in January 10000 and December of year 0, both outside the range, so
  // they throw instead of being clipped.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
}

TEST(DateFormat, FormatLetters) {
  // Friday 5 March 2004, 14:07:09.045
  const rtl::TDateTime dt = EncodeDate(2004, 3, 5) + EncodeTime(14, 7, 9, 45);
  struct Case {
    const char* format;
    const char* text;
  };
  // One moment serves all formats, and its fields differ (month 3, day 5, hour 14, minute 7,
  // second 9), so a mix-up of letters changes the text. An empty format means the same as "c", and
  // text that is no format letter, such as "q!", is copied.
  const Case cases[] = {
      {"mm/dd/yyyy", "03/05/2004"},
      {"m/d/yy", "3/5/04"},
      {"yyyymmdd", "20040305"},
      {"yyyy-mm-dd", "2004-03-05"},
      {"y", "04"},
      {"hh:nn", "14:07"},
      {"hh:mm", "14:07"},  // "m" after "h" is minutes
      {"h:mm:ss AMPM", "2:07:09 PM"},
      {"h:mm am/pm", "2:07 pm"},  // the marker takes the format's case
      {"h:mm AM/PM", "2:07 PM"},
      {"h:mm a/p", "2:07 p"},
      {"hh 'h' mm", "14 h 07"},  // quoted text between does not end the hour
      {"d mm", "5 03"},
      {"mmm", "Mar"},
      {"mmmm", "March"},
      {"ddd", "Fri"},
      {"dddd", "Friday"},
      {"aaaa", "Friday"},
      {"aaa", "Fri"},
      {"ddddd", "3/5/2004"},
      {"dddddd", "Friday, March 05, 2004"},
      {"t", "2:07 PM"},
      {"tt", "2:07:09 PM"},
      {"c", "3/5/2004 2:07:09 PM"},
      {"", "3/5/2004 2:07:09 PM"},
      {"nn:ss", "07:09"},
      {"zzz", "045"},
      {"z", "45"},
      {"s.zzz", "9.045"},
      {"'at' hh", "at 14"},
      {"\"d\"d", "d5"},
      {"h 'AMPM'", "14 AMPM"},  // a quoted marker does not make a 12-hour clock
      {"h a", "14 a"},
      {"'open", "open"},  // an unclosed quote runs to the end
      {"q!", "q!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTime(c.format, dt), c.text);
  }
}

TEST(DateFormat, NumbersArePaddedWithZerosToTheirWidth) {
  // The letter count sets a minimum width: "d" writes 31 in full and "dd" writes 2 as 02. Years
  // are taken modulo 100 for "yy", so 999 gives 99 and 2000 gives 00.
  const struct {
    int year, month, day;
    const char* text;
  } cases[] = {
      {5, 1, 2, "0005 05 1 01 2 02"},        {45, 10, 31, "0045 45 10 10 31 31"},
      {999, 12, 9, "0999 99 12 12 9 09"},    {2000, 3, 10, "2000 00 3 03 10 10"},
      {9999, 12, 31, "9999 99 12 12 31 31"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime("yyyy yy m mm d dd", EncodeDate(c.year, c.month, c.day)), c.text);
  // A zero still writes one digit, so no field disappears at midnight.
  EXPECT_EQ(FormatDateTime("h hh n nn s ss z zz zzz", EncodeTime(0, 0, 0, 0)),
            "0 00 0 00 0 00 0 00 000");
  // Milliseconds are padded as a number, not cut as a decimal fraction: 3 ms is 3, 03 and 003.
  EXPECT_EQ(FormatDateTime("h hh n nn s ss z zz zzz", EncodeTime(9, 5, 7, 3)),
            "9 09 5 05 7 07 3 03 003");
}

TEST(DateFormat, TwelveHourClockAroundMidnightAndNoon) {
  const rtl::TDateTime day = EncodeDate(2004, 1, 5);
  // The 12-hour clock has no hour 0: hours 0 and 12 are both written as 12 and only the marker
  // tells them apart, while 23 becomes 11 PM.
  EXPECT_EQ(FormatDateTime("h:mm:ss AMPM", day), "12:00:00 AM");
  EXPECT_EQ(FormatDateTime("h:mm:ss AMPM", day + 0.5), "12:00:00 PM");
  EXPECT_EQ(FormatDateTime("hh AMPM", day + EncodeTime(0, 30, 0, 0)), "12 AM");
  EXPECT_EQ(FormatDateTime("hh AMPM", day + EncodeTime(23, 0, 0, 0)), "11 PM");
}

TEST(DateFormat, LocaleTextsLeaveOutMidnight) {
  const rtl::TDateTime day = EncodeDate(2004, 1, 5);
  EXPECT_EQ(DateToStr(day), "1/5/2004");
  // DateToStr drops the time rather than rounding it: 18:00 still shows the same day.
  EXPECT_EQ(DateToStr(day + 0.75), "1/5/2004");
  EXPECT_EQ(TimeToStr(EncodeTime(0, 5, 0, 0)), "12:05:00 AM");
  EXPECT_EQ(TimeToStr(EncodeTime(13, 5, 7, 0)), "1:05:07 PM");
  // A time of exactly midnight is left out; one second later is enough to bring it back, as the
  // last check shows.
  EXPECT_EQ(DateTimeToStr(day), "1/5/2004");
  EXPECT_EQ(DateTimeToStr(day + EncodeTime(13, 0, 0, 0)), "1/5/2004 1:00:00 PM");
  EXPECT_EQ(DateTimeToStr(day + EncodeTime(0, 0, 1, 0)), "1/5/2004 12:00:01 AM");
}

using DateParse = PinnedClock;

// DateParse is an alias of PinnedClock, so these tests get its TearDown while the reports show
// their own suite name.
TEST_F(DateParse, StrToDateReadsMonthDayYear) {
  // The current year fills in a missing year and places two-digit years in the window 1975 to
  // 2074, so the table depends on this date.
  Pin(2025, 6, 1);
  struct Case {
    const char* text;
    Ymd date;
  };
  const Case cases[] = {
      {"2/3/2004", {2004, 2, 3}},
      {"02/03/04", {2004, 2, 3}},
      {" 1 / 2 / 2004 ", {2004, 1, 2}},
      {"1/1/75", {1975, 1, 1}},  // the window starts at 2025 - 50
      {"1/1/74", {2074, 1, 1}},
      {"1/1/00", {2000, 1, 1}},
      {"1/2", {2025, 1, 2}},     // no year: the current one
      {"1/2/100", {100, 1, 2}},  // three digits stand as they are
      {"12/29/1899", {1899, 12, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtl::TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDate(c.text, dt));
    EXPECT_EQ(dt, EncodeDate(c.date.y, c.date.m, c.date.d));
  }
  // Blanks around the parts are allowed, but another separator, an empty part, a trailing slash, a
  // fourth part or a five-digit year is not.
  for (const char* bad : {"2/30/2004", "abc", "", "1/2/2004x", "1-2-2004", "13/1/2004", "1/2/3/4",
                          "1//2004", "1/2/12345", "1/2/"}) {
    SCOPED_TRACE(bad);
    // 42 must survive the failed read, as callers may keep a default in the variable.
    rtl::TDateTime dt = 42;
    EXPECT_FALSE(TryStrToDate(bad, dt));
    EXPECT_EQ(dt, 42);
  }
  try {
    StrToDate("2/30/2004");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2/30/2004' is not a valid date");
  }
}

TEST_F(DateParse, TheCenturyWindowFollowsTheClock) {
  // The window is now 2010 to 2109: 05 can only be 2105, 10 is the first year in it, and 99 is
  // 2099.
  Pin(2060, 1, 1);
  EXPECT_EQ(StrToDate("1/1/05"), EncodeDate(2105, 1, 1));  // 2005 is before 2060 - 50
  EXPECT_EQ(StrToDate("1/1/10"), EncodeDate(2010, 1, 1));
  EXPECT_EQ(StrToDate("1/1/99"), EncodeDate(2099, 1, 1));
}

TEST_F(DateParse, StrToTimeAndStrToDateTime) {
  Pin(2025, 6, 1);
  struct Case {
    const char* text;
    int h, n, s, ms;
  };
  // The marker may stand before or after the time, and 12 AM maps to hour 0 while 12 PM stays 12.
  // A lone "14" is read as an hour.
  const Case times[] = {{"2:07 PM", 14, 7, 0, 0},   {"12:00 AM", 0, 0, 0, 0},
                        {"12:30 pm", 12, 30, 0, 0}, {"PM 2:07", 14, 7, 0, 0},
                        {"14:07:09", 14, 7, 9, 0},  {"14:07:09.045", 14, 7, 9, 45},
                        {"14", 14, 0, 0, 0},        {" 9:05 ", 9, 5, 0, 0}};
  for (const Case& c : times) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToTime(c.text), EncodeTime(c.h, c.n, c.s, c.ms));
  }
  // With a marker the hour must be 1 to 12, so 13:00 PM and 0:00 AM fail although both are valid
  // hours on a 24-hour clock.
  for (const char* bad : {"13:00 PM", "0:00 AM", "25:00", "1:60", "12:", "x", ""}) {
    SCOPED_TRACE(bad);
    rtl::TDateTime t = 0;
    EXPECT_FALSE(TryStrToTime(bad, t));
  }
  EXPECT_THROW(StrToTime("25:00"), EConvertError);

  EXPECT_EQ(StrToDateTime("1/5/2004 2:07:09 PM"), EncodeDate(2004, 1, 5) + EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("1/5/2004"), EncodeDate(2004, 1, 5));
  EXPECT_EQ(StrToDateTime("2:07 PM"), EncodeTime(14, 7, 0, 0));  // a time alone
  // Day -1 and 6:00 combine to -1.25, so the parser must follow the rule for negative days rather
  // than add the parts.
  EXPECT_EQ(StrToDateTime("12/29/1899 6:00 AM"), -1.25);
  // What DateTimeToStr writes reads back.
  const rtl::TDateTime dt = EncodeDate(2010, 11, 28) + EncodeTime(23, 59, 58, 0);
  // Works because the value has whole seconds; the written text carries no milliseconds.
  EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
  try {
    StrToDateTime("1/5/2004 junk");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1/5/2004 junk' is not a valid date and time");
  }
}

TEST_F(PinnedClock, NowAndDateReadTheInjectedClock) {
  // 38046.75 has a time part, which Now keeps and Date must drop.
  SetClock([] { return 38046.75; });
  EXPECT_EQ(Now(), 38046.75);
  EXPECT_EQ(Date(), 38046);
  SetClock({});
  // The system clock again: local time now, within a minute of the C library's view.
  const time_t t = std::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0. Its seconds may reach 60 in a leap second, so
  // they are held to 59; the tolerance below absorbs the difference.
  const rtl::TDateTime expected =
      EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
      EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0);
  // One minute, 1/1440 of a day, covers the time passing between the two clock readings.
  EXPECT_NEAR(Now(), expected, 1.0 / 1440);
}

// Runs a check with TZ set, then restores the zone.
class TimeZone : public ::testing::Test {
 protected:
  // May be called several times in a test. Only the first call stores the original zone; later
  // ones would otherwise save a zone the test itself had set.
  void SetZone(const char* zone) {
    if (!saved_) {
      const char* old = std::getenv("TZ");
      had_ = old != nullptr;
      // Copied into a string because setenv may invalidate the pointer that getenv returned.
      if (had_) old_ = old;
      saved_ = true;
    }
    setenv("TZ", zone, 1);
    // The C library keeps the zone rules it has read, and localtime_r need not look at TZ again,
    // so tzset must follow the change.
    tzset();
  }
  // An unset TZ differs from an empty one, so a variable that was absent is removed rather than
  // set to an empty text.
  void TearDown() override {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool saved_ = false;
  bool had_ = false;
  std::string old_;
};

TEST_F(TimeZone, UtcOffsetFollowsTheZoneRulesWithDaylightSaving) {
  SetZone("UTC0");
  EXPECT_EQ(UtcOffsetDays(EncodeDate(2004, 1, 15) + 0.5), 0);
  // US Eastern with its rule spelled out, so no zone database is needed.
  SetZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_DOUBLE_EQ(UtcOffsetDays(EncodeDate(2004, 1, 15) + 0.5), -5.0 / 24);
  EXPECT_DOUBLE_EQ(UtcOffsetDays(EncodeDate(2004, 7, 15) + 0.5), -4.0 / 24);
  // 03:00 UTC less 5 hours is 22:00 of the day before, so the date must move as well.
  EXPECT_EQ(FormatDateTime("mm/dd/yyyy hh:nn", UtcToLocal(EncodeDate(2004, 1, 15) + 0.125)),
            "01/14/2004 22:00");
  EXPECT_EQ(FormatDateTime("mm/dd/yyyy hh:nn", UtcToLocal(EncodeDate(2004, 7, 15) + 0.5)),
            "07/15/2004 08:00");
}

TEST(DateFields, IsValidDateTable) {
  // The rules differ from those of StrToDate: dashes are accepted, even mixed with slashes, but
  // blanks are not, and years must lie in 1700 to 2100. A one-digit year passes in "01/01/5" but
  // not in "1/1/5".
  const std::pair<const char*, bool> cases[] = {
      {"2/29/2000", true},    {"2/29/1900", false}, {"13/01/2000", false}, {"1/1/100", false},
      {"01/01/31", true},     {"01/01/30", true},   {"01/01/2101", false}, {"1-2-03", true},
      {"12/31/1999", true},   {"4/31/2000", false}, {"1/32/2000", false},  {"0/1/2000", false},
      {"2/29/04", true},      {"2/29/2001", false}, {"12/1/1700", true},   {"12/31/1699", false},
      {"1/1/2100", true},     {"1 /1/2000", false}, {"1/1/2000x", false},  {"1/1/2000/", false},
      {"01/01/031", false},   {"1/1/5", false},     {"01/01/5", true},     {"1//2000", false},
      {"a/1/2000", false},    {"/1/1/2000", false}, {"1/1-2000", true},    {"", false},
      {"12/25/20041", false}, {"2004/1/1", false},  {"1.1.2000", false},   {"-1/1/2000", false},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(IsValidDate(text), value) << text;
}

TEST(DateFields, ReadDateTextGivesThePartsWithTheCentury) {
  struct Case {
    const char* text;
    int year, month, day;
  };
  // The century has a fixed split between 30, read as 2030, and 31, read as 1931. It does not
  // follow the clock, so no pinned date is needed; StrToDate with a 2025 clock would place 31 in
  // 2031.
  for (const Case& c : {Case{"01/02/30", 2030, 1, 2}, Case{"1-2-31", 1931, 1, 2},
                        Case{"12/31/1700", 1700, 12, 31}, Case{"12-31-99", 1999, 12, 31}}) {
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(ReadDateText(c.text, y, m, d)) << c.text;
    // Comparing vectors shows all three parts in a single failure.
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.year, c.month, c.day})) << c.text;
  }
}

}  // namespace
}  // namespace corvinel::rtl
