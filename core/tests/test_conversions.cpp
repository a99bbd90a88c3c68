/*
 * Pins the exact results of the loose text, number, date and interval conversions, many of them
 * through tables whose loop prints the failing input. Much of the input is bad or partial, where
 * the conversions give back a fallback such as 0 or an empty text instead of throwing. The tests
 * do not depend on one another. The local-time test changes the TZ variable of the whole process,
 * so it holds a guard object that restores the earlier value when the test ends.
 */
#include "core/Conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

using namespace corvinel;

// This is not a general percent-encoding: a blank becomes a plus and only certain punctuation is
// escaped, while the question mark, brackets and quotes pass as they are.
TEST(UrlEncode, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b&c?d", "a+b%26c?d"},
      {"#%&+,./:<=>^", "%23%25%26%2B%2C%2E%2F%3A%3C%3D%3E%5E"},
      {"-_@$!*'\"()[]{}~`|;\\", "-_@$!*'\"()[]{}~`|;\\"},
      {"\xE9\x80\x01\t", "\xE9\x80\x01\t"},  // bytes outside 32..95 pass unchanged
      {"Smith, John", "Smith%2C+John"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncode(in), out) << in;
}

// Surrounding blanks, tabs and line ends are ignored and so is case, but the rest must be the
// whole word or number: "true1" and "T" are false, and so is "2".
TEST(Booleans, TextToBoolAndBack) {
  EXPECT_EQ(BoolToText(true), "TRUE");
  EXPECT_EQ(BoolToText(false), "FALSE");
  const std::pair<const char*, bool> cases[] = {
      {"  true  ", true}, {"TRUE", true},   {"True", true},       {"1", true}, {"-1", true},
      {" -1", true},      {"yes", false},   {"0", false},         {"", false}, {"T", false},
      {"2", false},       {"true1", false}, {"\ttrue\r\n", true},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TextToBool(text), value) << text;
}

// The longest readable beginning counts, and nothing readable gives 0. One digit too many is
// dropped rather than clamped: 2147483648 is one above the 32-bit maximum, so 214748364 remains.
// Hex may fill all 32 bits, which is why $FFFFFFFF reads as -1.
TEST(LooseNumbers, IntegerTable) {
  const std::pair<const char*, int32_t> cases[] = {
      {"$1F", 31},
      {"", 0},
      {"abc", 0},
      {"12.5", 12},
      {"12abc", 12},
      {"-7 days", -7},
      {"  42", 42},
      {"+8", 8},
      {"0x10", 16},
      {"x1A", 26},
      {"$", 0},
      {"-", 0},
      {"x", 0},
      {"0x", 0},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 214748364},  // overflow: the beginning
      {"12 ", 12},
      {"$1G", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToIntLoose(text), value) << text;
}

TEST(LooseNumbers, Int64AndFloat) {
  EXPECT_EQ(StrToInt64Loose("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64Loose("12345678901234x"), 12345678901234);
  EXPECT_EQ(StrToInt64Loose("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64Loose("junk"), 0);
  // These fractions are exact in binary, so comparing with plain equality is sound.
  EXPECT_EQ(StrToFloatLoose("12.5abc"), 12.5L);
  EXPECT_EQ(StrToFloatLoose("1.5e3 sq ft"), 1500.0L);
  EXPECT_EQ(StrToFloatLoose("-0.25"), -0.25L);
  EXPECT_EQ(StrToFloatLoose("abc"), 0.0L);
  EXPECT_EQ(StrToFloatLoose(""), 0.0L);
}

TEST(LooseNumbers, HexField) {
  // The start counts from 1: position 3, length 2 of "AB1F" is "1F", which is 16 + 15 = 31.
  EXPECT_EQ(HexField("AB1F", 3, 2), 31);
  EXPECT_EQ(HexField("xxFFzz", 3, 2), 255);
  EXPECT_EQ(HexField("00FF", 1, 10), 255);  // length past the end takes the rest
  EXPECT_EQ(HexField("AB", 5, 2), 0);       // start past the end
  EXPECT_EQ(HexField("AB", 0, 1), 10);      // start before 1 counts from 1
  EXPECT_EQ(HexField("AB", 1, 0), 0);
  EXPECT_EQ(HexField("1GZ", 1, 3), 1);
}

// The function only lowers capitals and never raises a letter, so "a  B" stays as it is. The flag
// set to true makes a blank the only word break, false lets a full stop break words too. The \xC9
// literal is split because the C after it would otherwise be read as part of the hex escape.
TEST(Text, ProperCaseTable) {
  const struct {
    const char* in;
    bool blank;
    const char* out;
  } cases[] = {
      {"SMITH, JOHN", true, "Smith, John"},
      {"McDONALD", true, "Mcdonald"},
      {"O'NEIL", true, "O'neil"},
      {"JOHN.SMITH", false, "John.Smith"},
      {"JOHN.SMITH", true, "John.smith"},
      {"\xC9"
       "COLE",
       true,
       "\xC9"
       "Cole"},  // letters outside A-Z neither change nor start words
      {"123ABC DEF", true, "123Abc Def"},
      {"a  B", true, "a  B"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProperCase(c.in, c.blank), c.out) << c.in;
}

TEST(Text, TrimTrailingCRLFAndWildcards) {
  const std::pair<std::string, std::string> trims[] = {
      {"A\r\n\r", "A"}, {"A\rB", "A\rB"}, {"A \r", "A "},
      {"\n\n", ""},     {"", ""},         {"\r\nA", "\r\nA"},
  };
  for (const auto& [in, out] : trims) EXPECT_EQ(TrimTrailingCRLF(in), out);
  for (const char* w : {"SM%", "*", "a?", "[ab]", "a_b"}) EXPECT_TRUE(HasWildcard(w)) << w;
  for (const char* w : {"", "SMITH", "a]b", "a-b", "#"}) EXPECT_FALSE(HasWildcard(w)) << w;
}

TEST(Dates, TextForms) {
  EXPECT_EQ(DateToText(rtl::EncodeDate(2004, 2, 3)), "02/03/2004");
  // The fraction 0.75 is 18:00 and must not reach the date text.
  EXPECT_EQ(DateToText(rtl::EncodeDate(1999, 12, 31) + 0.75), "12/31/1999");
  EXPECT_EQ(TimeToText(rtl::EncodeTime(13, 5, 59, 0)), "13:05");
  EXPECT_EQ(TimeToText(rtl::EncodeDate(2004, 1, 1)), "00:00");
}

// The blank date mask needs two blanks between its slashes to count as empty, so "/ /" does not.
TEST(Dates, IsEmptyDate) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},       {"   ", true},  {" /  / ", true},    {"/  /", true},
      {"1/  /", false}, {"/ /", false}, {"1/1/2000", false},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(IsEmptyDate(text), value) << text;
}

TEST(Dates, TextToDateAndFriends) {
  EXPECT_EQ(TextToDate("not a date"), 0);
  EXPECT_EQ(TextToDate(""), 0);
  EXPECT_EQ(TextToDate("2/3/2004"), rtl::EncodeDate(2004, 2, 3));
  // Two-digit years turn over between 30 and 31: 30 is 2030, 31 is 1931.
  EXPECT_EQ(TextToDate("01/01/31"), rtl::EncodeDate(1931, 1, 1));
  EXPECT_EQ(TextToDate("01/01/30"), rtl::EncodeDate(2030, 1, 1));
  EXPECT_EQ(TextToDate("1-2-03"), rtl::EncodeDate(2003, 1, 2));
  EXPECT_EQ(TextToDate("12/1/1700"), rtl::EncodeDate(1700, 12, 1));
  // A valid date comes back as typed, without zeros being added.
  EXPECT_EQ(ValidDateOrEmpty("2/3/2004"), "2/3/2004");
  EXPECT_EQ(ValidDateOrEmpty("2/30/2004"), "");
  EXPECT_TRUE(IsEmptyOrValidDate(" /  / "));
  EXPECT_TRUE(IsEmptyOrValidDate("2/3/2004"));
  EXPECT_FALSE(IsEmptyOrValidDate("2/30/2004"));
}

namespace {
// Pins the time zone for one test and restores it.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    // The value is copied at once, since the setenv below may invalidate the pointer getenv gave.
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // Makes the C library read the changed TZ.
    tzset();
  }
  ~ZoneGuard() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  // Tells an unset TZ from an empty one, so that the destructor removes the variable instead of
  // setting it to nothing.
  bool had_ = false;
};
}  // namespace

TEST(Dates, UtcToLocalAppliesTheZoneAndDaylightSaving) {
  ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
  const rtl::TDateTime winter = rtl::EncodeDate(2004, 1, 15) + rtl::EncodeTime(12, 0, 0, 0);
  const rtl::TDateTime summer = rtl::EncodeDate(2004, 7, 15) + rtl::EncodeTime(12, 0, 0, 0);
  // 5/24 has no exact binary form, hence the tolerance, which is under a tenth of a millisecond.
  EXPECT_NEAR(UTCToLocal(winter), winter - 5.0 / 24, 1e-9);
  EXPECT_NEAR(UTCToLocal(summer), summer - 4.0 / 24, 1e-9);
  EXPECT_EQ(UTCTextToLocalText("1/15/2004 12:00:00 PM"), "01/15/2004 07:00");
  EXPECT_EQ(UTCTextToLocalText("1/1/2004 3:30:00 AM"), "12/31/2003 22:30");
  EXPECT_EQ(UTCTextToLocalText(""), "");
  EXPECT_EQ(UTCTextToLocalText("not a time"), "");
}

TEST(IntList, AddItemsAndBounds) {
  TIntList list;
  EXPECT_EQ(list.Add(5), 0);
  EXPECT_EQ(list.Add(-7), 1);
  list.Items(0) = 9;
  const TIntList& view = list;
  EXPECT_EQ(view.Items(0), 9);
  EXPECT_EQ(view.Items(1), -7);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Items(2), Exception);
  EXPECT_THROW(view.Items(-1), Exception);
}

// The number packs years in the top byte, months in the next and days in the low 16 bits, all
// unsigned. AddTo applies years and months first, then days: 31 January 2003 plus 14 months is 31
// March 2004, and 3 days more give 3 April.
TEST(TimeInterval, SetValueAndAddTo) {
  TTimeInterval t;
  EXPECT_TRUE(t.IsZero());
  t.SetValue("16908291");  // $01020003
  EXPECT_EQ(t.Years, 1);
  EXPECT_EQ(t.Months, 2);
  EXPECT_EQ(t.Days, 3);
  EXPECT_FALSE(t.IsZero());
  EXPECT_EQ(t.AddTo(rtl::EncodeDate(2003, 1, 31)), rtl::EncodeDate(2004, 4, 3));

  t.SetValue("-1");  // all 32 bits set
  EXPECT_EQ(t.Years, 255);
  EXPECT_EQ(t.Months, 255);
  EXPECT_EQ(t.Days, 65535);
  t.SetValue("junk");
  EXPECT_TRUE(t.IsZero());
  EXPECT_EQ(t.AddTo(rtl::EncodeDate(2003, 1, 31)), rtl::EncodeDate(2003, 1, 31));
  // 31 January plus one month is cut back to the last day of February, the 29th in 2004.
  t.SetValue("$10000");  // one month
  EXPECT_EQ(t.AddTo(rtl::EncodeDate(2004, 1, 31)), rtl::EncodeDate(2004, 2, 29));
}
