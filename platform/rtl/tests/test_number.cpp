/*
 * Checks the conversions between numbers and text and the rounding helpers. The Val readers report
 * a bad text through an error position, while the StrTo readers turn it into EConvertError, a
 * default or a false result. The writers are checked for digits, width, grouping and sign, and
 * both formatting and reading must keep the decimal dot whatever the process locale is. The locale
 * test changes process-wide state and has to undo it before it reports.
 */
#include "platform/rtl/Number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel::rtl {
namespace {

// code is 0 on success, otherwise the position, counted from 1, of the character that stopped the
// reading; value is then expected to be 0. The 64-bit value lets the 32-bit and 64-bit tests share
// the type.
struct ValCase {
  const char* text;
  int64_t value;
  int code;
};

TEST(Val, Int32ValuesAndErrorPositions) {
  // In " -7 days" the blank, the sign and the 7 are accepted, so the second blank at position 4 is
  // the error. In "99999999999999999999" nine digits fit into 32 bits and the tenth overflows,
  // hence 10. Hexadecimal digits are taken as a bit pattern, so $FFFFFFFF is -1 while decimal
  // 2147483648 is refused.
  const ValCase cases[] = {
      {"0", 0, 0},
      {"123", 123, 0},
      {"  42", 42, 0},
      {"+5", 5, 0},
      {"-7", -7, 0},
      {"007", 7, 0},
      {"12abc", 0, 3},
      {" -7 days", 0, 4},
      {"12 ", 0, 3},  // trailing blanks are not skipped
      {"1.5", 0, 2},
      {"\t5", 0, 1},  // only blanks are skipped, not tabs
      {"- 5", 0, 2},
      {"", 0, 1},
      {" ", 0, 2},  // the end of the text is the position after it
      {"-", 0, 2},
      {"abc", 0, 1},
      {"$1F", 31, 0},
      {"$1f", 31, 0},
      {"0x1f", 31, 0},
      {"0X1A", 26, 0},
      {"x10", 16, 0},
      {"X10", 16, 0},
      {"-$10", -16, 0},
      {"$", 0, 2},
      {"0x", 0, 3},
      {"$1G", 0, 3},
      {"00x1", 0, 3},        // "0x" counts only at the start
      {"$FFFFFFFF", -1, 0},  // hexadecimal fills all 32 bits
      {"$80000000", std::numeric_limits<int32_t>::min(), 0},
      {"$000000001", 1, 0},  // leading zeros do not overflow
      {"$100000000", 0, 10},
      {"2147483647", 2147483647, 0},
      {"2147483648", 0, 10},  // at the digit that overflows
      {"-2147483648", std::numeric_limits<int32_t>::min(), 0},
      {"-2147483649", 0, 11},
      {"99999999999999999999", 0, 10},
  };
  for (const ValCase& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -1, so a reader that forgets to set the code fails even on valid text.
    int code = -1;
    EXPECT_EQ(ValInt(c.text, code), c.value);
    EXPECT_EQ(code, c.code);
  }
}

TEST(Val, Int64ValuesAndErrorPositions) {
  // The same rules with wider limits: "$10000000000000000" has 17 digits after the sign, and the
  // last one, at position 18, no longer fits into 64 bits.
  const ValCase cases[] = {
      {"9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
      {"9223372036854775808", 0, 19},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min(), 0},
      {"-9223372036854775809", 0, 20},
      {"2147483648", 2147483648LL, 0},
      {"$FFFFFFFFFFFFFFFF", -1, 0},
      {"$7FFFFFFFFFFFFFFF", std::numeric_limits<int64_t>::max(), 0},
      {"$10000000000000000", 0, 18},
      {"12abc", 0, 3},
      {" -7 days", 0, 4},
      {"0x", 0, 3},
      {"", 0, 1},
  };
  for (const ValCase& c : cases) {
    SCOPED_TRACE(c.text);
    int code = -1;
    EXPECT_EQ(ValInt64(c.text, code), c.value);
    EXPECT_EQ(code, c.code);
  }
}

TEST(Val, FloatValuesAndErrorPositions) {
  struct Case {
    const char* text;
    long double value;
    int code;
  };
  // An exponent without digits is an error at the position after the text: 3 for "1e" and 4 for
  // "1e+". The "$" prefix of the integer readers is not accepted here.
  const Case cases[] = {
      {"12.5", 12.5L, 0},  {" -1.5e3", -1500.0L, 0},
      {"+2E-2", 0.02L, 0}, {".5", 0.5L, 0},
      {"5.", 5.0L, 0},     {"0", 0.0L, 0},
      {"12.5kg", 0, 5},    {"1e", 0, 3},
      {"1e+", 0, 4},       {"1.2.3", 0, 4},
      {"abc", 0, 1},       {"", 0, 1},
      {".", 0, 2},         {"$1", 0, 1},
      {"1,5", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int code = -1;
    const long double v = ValFloat(c.text, code);
    EXPECT_EQ(code, c.code);
    // Decimal values such as 0.02 have no exact binary form, so a small tolerance is used.
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 1e-12);
  }
  int code = 0;
  ValFloat("1e99999", code);  // beyond the range of the type
  // Only a nonzero code is required for an overflow, not a particular position.
  EXPECT_NE(code, 0);
}

// Runs f and requires an EConvertError with exactly this message. Returning normally is recorded
// as a failure, and an exception of another type escapes and fails the test.
template <class F>
void ExpectConvertError(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(StrToNumber, StrictReadersThrowTheRuntimeMessages) {
  EXPECT_EQ(StrToInt(" -12"), -12);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt64("5000000000"), 5000000000LL);
  ExpectConvertError([] { StrToInt("abc"); }, "'abc' is not a valid integer value");
  // Overflow gives the same message as text that is no number, so callers cannot tell the two
  // apart.
  ExpectConvertError([] { StrToInt("2147483648"); }, "'2147483648' is not a valid integer value");
  ExpectConvertError([] { StrToInt(""); }, "'' is not a valid integer value");
  ExpectConvertError([] { StrToInt64("1e3"); }, "'1e3' is not a valid integer value");
  ExpectConvertError([] { StrToFloat("x"); }, "'x' is not a valid floating point value");
  ExpectConvertError([] { StrToBool("yes"); }, "'yes' is not a valid boolean value");
  ExpectConvertError([] { StrToBool(""); }, "'' is not a valid boolean value");

  // The 12 already read from "12abc" is not returned; any error gives the default.
  EXPECT_EQ(StrToIntDef("12abc", 7), 7);
  EXPECT_EQ(StrToIntDef("12", 7), 12);
  int32_t v = 99;
  EXPECT_FALSE(TryStrToInt("x", v));
  EXPECT_EQ(v, 99);  // untouched on failure
  int64_t v64 = 0;
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v64));
  EXPECT_EQ(v64, std::numeric_limits<int64_t>::min());
}

TEST(StrToNumber, FloatAllowsBlanksAroundAndBooleansTakeWordsOrNumbers) {
  // A trailing blank is accepted here, whereas ValInt stops at one.
  EXPECT_EQ(StrToFloat(" 1.5 "), 1.5L);
  long double f = 0;
  EXPECT_FALSE(TryStrToFloat("1.5x", f));
  EXPECT_FALSE(TryStrToFloat("   ", f));

  struct Case {
    const char* text;
    bool value;
  };
  // Besides the two words in any case, a number counts as a boolean: nonzero is true, so "2.5" is
  // true and "0.0" is false.
  const Case cases[] = {{"True", true}, {"false", false}, {"TRUE", true}, {"0", false},
                        {"-1", true},   {"2.5", true},    {"0.0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToBool(c.text), c.value);
  }
  // The default text for true is "-1", which StrToBool reads back as true.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

TEST(NumberText, IntToStrIntToHexAndFloatToStr) {
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  // The second argument is a minimum width: 255 is filled up to 00FF, while 0x12345 keeps its five
  // digits at width 2. Zero still gives one digit at width 0.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
  EXPECT_EQ(IntToHex(0, 0), "0");
  // Converting to uint32_t first keeps -1 to 32 bits and eight digits; as a 64-bit value it has
  // the sixteen of the next check.
  EXPECT_EQ(IntToHex(static_cast<uint32_t>(-1), 8), "FFFFFFFF");
  EXPECT_EQ(IntToHex(static_cast<uint64_t>(int64_t{-1}), 16), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(12, 16), "000000000000000C");

  struct Case {
    long double value;
    const char* text;
  };
  // At most 15 significant digits are written. 1234567890123456 has 16, so it is rounded and takes
  // an exponent, while the 15-digit number before it stays plain. For small values the plain form
  // still holds at 0.0001 and gives way to an exponent at 0.00001.
  const Case cases[] = {
      {0, "0"},
      {12.5L, "12.5"},
      {-0.1L, "-0.1"},
      {3, "3"},
      {1e20L, "1E20"},
      {1.5e-7L, "1.5E-7"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {1.0L / 3.0L, "0.333333333333333"},
      {2.0L / 3.0L, "0.666666666666667"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value), c.text);
  }
}

TEST(NumberText, FloatToStrCurrencyGroupsRoundsAndBracketsNegatives) {
  struct Case {
    long double value;
    int digits;
    const char* text;
  };
  // 999.995 shows that rounding comes before grouping: the carry adds a digit and therefore a
  // comma. Likewise the sign is decided after rounding, so -0.004 gets no brackets.
  const Case cases[] = {
      {1234.5L, 2, "$1,234.50"},
      {0, 2, "$0.00"},
      {-1234.5L, 2, "($1,234.50)"},
      {0.125L, 2, "$0.13"},   // halves away from zero, not to even
      {-0.004L, 2, "$0.00"},  // rounds to zero: no sign
      {999.995L, 2, "$1,000.00"},
      {1234567.891L, 0, "$1,234,568"},
      {12, 2, "$12.00"},
      {123456789012345678.0L, 2, "$123,456,789,012,346,000.00"},  // 15 significant digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStrCurrency(c.value, 15, c.digits), c.text);
  }
}

TEST(NumberText, FormatIsPrintfWithDotDecimals) {
  EXPECT_EQ(Format("%10.2f", 1234.5), "   1234.50");
  EXPECT_EQ(Format("%2.2d", 5), "05");
  EXPECT_EQ(Format("%s-%d", "a", 7), "a-7");
  // Long enough to outgrow a typical fixed buffer; the brackets around it reveal a cut at either
  // end.
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

// A host program may switch the process to a comma-decimal locale (Qt does at start-up).
TEST(NumberText, FormatAndValFloatKeepTheDotUnderACommaLocale) {
  // Copied into a string because the text returned by setlocale may be overwritten by the next
  // call.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  std::optional<testing::TTempFolder> built;
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // Most build machines carry only the C locale: compile one for this test.
    built.emplace("corvinel-locale");
    const std::string command =
        "localedef -c -i de_DE -f UTF-8 " + built->Path().string() + "/de_DE.UTF-8 >/dev/null 2>&1";
    // The exit code is ignored because the second setlocale below shows whether the locale can be
    // used.
    [[maybe_unused]] const int rc = std::system(command.c_str());
    // Tells the C library to look for locales in the temporary folder.
    setenv("LOCPATH", built->Path().c_str(), 1);
  }
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::string formatted;
  long double read = 0;
  int code = -1;
  // The results are only collected here and compared after the locale has been restored, so the
  // comma setting does not stay in force for the rest of the test.
  if (german) {
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    EXPECT_STREQ(plain, "1,5");  // the locale is really in force
    formatted = Format("%.2f", 1.5);
    read = ValFloat("1.25", code);
  }
  // The locale is switched back before the folder holding its data is removed.
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (built) {
    unsetenv("LOCPATH");
    built.reset();
  }
  // Comes after the clean-up because GTEST_SKIP returns from the test at once.
  if (!german) GTEST_SKIP() << "no German locale available (localedef missing)";
  EXPECT_EQ(formatted, "1.50");
  EXPECT_EQ(code, 0);
  // 1.25 is exact in binary, so equality is safe to ask for; stopping at the dot would have given
  // an error code instead.
  EXPECT_EQ(read, 1.25L);
}

TEST(Rounding, RoundSendsHalvesToTheEvenNeighbour) {
  struct Case {
    long double value;
    int64_t rounded;
  };
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2, but 2.5001 is past the tie and
  // gives 3. The last case checks that a half is still seen next to a value of 1e15.
  const Case cases[] = {{0.5L, 0},      {1.5L, 2},    {2.5L, 2},
                        {3.5L, 4},      {-0.5L, 0},   {-1.5L, -2},
                        {-2.5L, -2},    {2.4999L, 2}, {2.5001L, 3},
                        {-2.5001L, -3}, {0, 0},       {1e15L + 0.5L, 1000000000000000LL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(Round(c.value), c.rounded);
  }
  EXPECT_EQ(Trunc(-2.7L), -2);
  EXPECT_EQ(Trunc(2.7L), 2);
  // Frac keeps the sign, so Trunc and Frac add up to the value: -2 and -0.75 make -2.75.
  EXPECT_EQ(Frac(-2.75L), -0.75L);
  EXPECT_EQ(Frac(2.75L), 0.75L);
  // NaN and values beyond 64 bits have no integer result, so they must throw instead of returning
  // an arbitrary number.
  EXPECT_THROW(Round(std::nanl("")), Exception);
  EXPECT_THROW(Round(1e30L), Exception);
  EXPECT_THROW(Trunc(-1e19L), Exception);
  // -2^63 is the lowest int64_t and still fits, so the range check must include it.
  EXPECT_EQ(Trunc(-0x1p63L), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace corvinel::rtl
