/*
 * Checks how Currency, a 64-bit count of ten-thousandths (raw 125000 is 12.5), converts to and
 * from text and floating point. Tables drive the reader and the writer, and the writer's table is
 * also read back, so the two directions must agree. The limits of int64_t appear in both because
 * the accepted range ends exactly there.
 */
#include "platform/rtl/Currency.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/Exception.h"

namespace corvinel::rtl {
namespace {

TEST(Currency, StrToCurrReadsExactDecimalsWithBankersRounding) {
  struct Case {
    const char* text;
    int64_t raw;
  };
  // 1.23445 is 12344.5 ten-thousandths, a tie that goes down to the even 12344; 1.23455 is 12345.5
  // and goes up to 12346.
  const Case cases[] = {
      {"12.5", 125000},
      {"-0.0001", -1},
      {"0", 0},
      {" 3 ", 30000},
      {"+7", 70000},
      {".5", 5000},
      {"5.", 50000},
      {"0.00005", 0},   // half: to the even neighbour 0
      {"0.00015", 2},   // half: to the even neighbour 2
      {"0.000051", 1},  // above half
      {"1.23445", 12344},
      {"1.23455", 12346},
      {"-1.23455", -12346},
      {"1e2", 1000000},
      {"1.5E-3", 15},
      {"0000012.30", 123000},
      {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
      {"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtl::Currency v;
    ASSERT_TRUE(TryStrToCurr(c.text, v));
    EXPECT_EQ(v.raw, c.raw);
  }
}

TEST(Currency, StrToCurrRejectsWhatIsNotADecimalNumber) {
  // 922337203685477.5808 is one ten-thousandth above the largest raw value, although the same
  // digits with a minus sign are accepted.
  for (const char* text : {"", " ", "abc", ".", "1,000", "$5", "1e", "12.5.1", "1 2",
                           "922337203685477.5808", "1e20"}) {
    SCOPED_TRACE(text);
    // 42 is a sentinel: a failed read must leave the caller's value untouched.
    rtl::Currency v = rtl::Currency::FromRaw(42);
    EXPECT_FALSE(TryStrToCurr(text, v));
    EXPECT_EQ(v.raw, 42);
  }
  try {
    StrToCurr("abc");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
  }
}

TEST(Currency, CurrToStrGivesTheShortestText) {
  struct Case {
    int64_t raw;
    const char* text;
  };
  const Case cases[] = {{125000, "12.5"},
                        {30000, "3"},
                        {-1, "-0.0001"},
                        {0, "0"},
                        {-5000, "-0.5"},
                        {12345678, "1234.5678"},
                        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CurrToStr(rtl::Currency::FromRaw(c.raw)), c.text);
    EXPECT_EQ(StrToCurr(c.text).raw, c.raw);  // and back
  }
}

TEST(Currency, FromDoubleAndOrdering) {
  EXPECT_EQ(rtl::Currency::FromDouble(-12.5L).raw, -125000);
  // 1234.4999 ten-thousandths lies just below the tie, so it drops to 1234.
  EXPECT_EQ(rtl::Currency::FromDouble(0.12344999L).raw, 1234);
  EXPECT_EQ(rtl::Currency::FromDouble(1234.5L).ToDouble(), 1234.5L);
  // 1e300 has no 64-bit raw value, so the conversion must throw instead of wrapping.
  EXPECT_THROW(rtl::Currency::FromDouble(1e300L), Exception);
  EXPECT_LT(rtl::Currency::FromRaw(-1), rtl::Currency::FromRaw(0));
  EXPECT_EQ(rtl::Currency::FromRaw(5), StrToCurr("0.0005"));
}

}  // namespace
}  // namespace corvinel::rtl
