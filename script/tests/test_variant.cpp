/*
 * Pins down how Variant converts, calculates, compares and shares its text, across integers,
 * doubles, currency, dates, texts, booleans, Empty and Null. Arithmetic and ordering are table
 * driven: a row carries operands and outcome, a TEST_P body evaluates it, and
 * INSTANTIATE_TEST_SUITE_P turns the rows into named tests. Conversions, VarNot and text sharing
 * have plain tests of their own.
 */
#include "script/Variant.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "script/tests/ScriptTestUtil.h"

namespace corvinel {
namespace {

Variant Cur(double v) { return Variant(rtl::Currency::FromDouble(v)); }
Variant Day(int y, int m, int d) { return Variant::FromDate(rtl::EncodeDate(y, m, d)); }

using BinaryOp = Variant (*)(const Variant&, const Variant&);

// One row of the arithmetic table. Operands are written as plain literals such as 2, 0.5 or "AB",
// which convert implicitly to Variant. When error is set, expected is not looked at, so those rows
// just pass a default Variant there.
struct BinaryCase {
  const char* name;
  BinaryOp op;
  Variant a, b;
  Variant expected;
  const char* error;  // expected message instead of a value
};

class VariantArithmetic : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(VariantArithmetic, GivesKindAndValueOrError) {
  const BinaryCase& c = GetParam();
  if (c.error) {
    // FAIL is reached when the operation returns instead of throwing. The handler takes Exception
    // and what derives from it; anything else leaves the body and googletest reports it as a
    // failure.
    try {
      Variant r = c.op(c.a, c.b);
      FAIL() << "expected " << c.error << ", got " << r.Describe();
    } catch (const Exception& e) {
      // Wrapping what() in a std::string makes this compare characters; two char pointers would be
      // compared by address.
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  } else {
    EXPECT_EQ(c.op(c.a, c.b), c.expected);
  }
}

// Integer results that leave 32 bits widen to double: 65536 * 65536 is 4294967296. Currency keeps
// four decimals, so 0.0001 * 0.5 = 0.00005 lies halfway and goes to the even neighbour, 0. True
// counts as -1, which makes true + 1 equal 0. Two texts join under VarAdd but are read as numbers
// under VarSubtract. Bitwise, 12 (1100) and 10 (1010) give 8 (1000) for and, 14 (1110) for or.
const BinaryCase kArithmetic[] = {
    {"IntPlusInt", VarAdd, 2, 3, 5, nullptr},
    {"IntOverflowBecomesDouble", VarAdd, 2147483647, 1, 2147483648.0, nullptr},
    {"IntTimesIntOverflow", VarMultiply, 65536, 65536, 4294967296.0, nullptr},
    {"IntMinusDouble", VarSubtract, 5, 0.5, 4.5, nullptr},
    {"CurrencyPlusInt", VarAdd, Cur(1.25), 2, Cur(3.25), nullptr},
    {"CurrencyTimesCurrencyRoundsHalfEven", VarMultiply, Cur(0.0001), Cur(0.5), Cur(0), nullptr},
    {"CurrencyTimesCurrency", VarMultiply, Cur(1.5), Cur(1.5), Cur(2.25), nullptr},
    {"CurrencyPlusDoubleIsDouble", VarAdd, Cur(1.5), 0.25, 1.75, nullptr},
    {"DatePlusIntIsDate", VarAdd, Day(2005, 1, 31), 1, Day(2005, 2, 1), nullptr},
    {"IntPlusDateIsDate", VarAdd, 1, Day(2005, 1, 31), Day(2005, 2, 1), nullptr},
    {"DateMinusDateIsDouble", VarSubtract, Day(2005, 3, 1), Day(2005, 2, 1), 28.0, nullptr},
    {"DateMinusIntIsDate", VarSubtract, Day(2005, 3, 1), 1, Day(2005, 2, 28), nullptr},
    {"TextPlusTextJoins", VarAdd, "AB", "CD", "ABCD", nullptr},
    {"TextMinusTextIsNumeric", VarSubtract, "10", "4", 6, nullptr},
    {"TextPlusIntReadsNumber", VarAdd, "5", 3, 8, nullptr},
    {"TextWithDecimalsIsDouble", VarAdd, "2.5", 1, 3.5, nullptr},
    {"TextBesideDateReadsDate", VarSubtract, Day(2005, 1, 10), "1/1/2005", 9.0, nullptr},
    {"NonNumberText", VarAdd, "ABC", 1, Variant(),
     "Could not convert variant of type (String) into type (Double)"},
    {"EmptyPlusInt", VarAdd, Variant(), 4, 4, nullptr},
    {"EmptyPlusText", VarAdd, Variant(), "X", "X", nullptr},
    {"EmptyPlusEmpty", VarAdd, Variant(), Variant(), Variant(), nullptr},
    {"NullPropagates", VarAdd, Variant::Null(), 1, Variant::Null(), nullptr},
    {"BooleanCountsMinusOne", VarAdd, true, 1, 0, nullptr},
    {"DivideAlwaysReal", VarDivide, 6, 3, 2.0, nullptr},
    {"DivideHalves", VarDivide, 7, 2, 3.5, nullptr},
    {"DivideByZero", VarDivide, 1, 0, Variant(), "Floating point division by zero"},
    {"ZeroByZero", VarDivide, 0, 0, Variant(), "Invalid floating point operation"},
    {"DoubleOverflow", VarMultiply, 1e300, 1e300, Variant(), "Floating point overflow"},
    {"AndLogical", VarAnd, true, false, false, nullptr},
    {"OrLogical", VarOr, false, true, true, nullptr},
    {"AndBitwise", VarAnd, 12, 10, 8, nullptr},
    {"OrBitwise", VarOr, 12, 10, 14, nullptr},
    {"AndTextBoolean", VarAnd, "true", true, true, nullptr},
    {"OrNull", VarOr, Variant::Null(), true, Variant::Null(), nullptr},
};

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, VariantArithmetic, ::testing::ValuesIn(kArithmetic),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VariantNot, LogicalForBooleansBitwiseForIntegers) {
  EXPECT_EQ(VarNot(true), Variant(false));
  // Flipping the bits of n gives -n - 1, hence 0 to -1 and 5 to -6.
  EXPECT_EQ(VarNot(0), Variant(-1));
  EXPECT_EQ(VarNot(5), Variant(-6));
  EXPECT_EQ(VarNot(Variant("FALSE")), Variant(true));
  EXPECT_TRUE(VarNot(Variant::Null()).IsNull());
}

// One pair of operands with the exact result VarCompare must give: -1, 0 or 1.
struct CompareCase {
  const char* name;
  Variant a, b;
  int expected;
};

class VariantCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VariantCompare, Orders) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(VarCompare(c.a, c.b), c.expected);
  // Swapping the operands must negate the result, so a row covers both orders; 0 stays 0.
  EXPECT_EQ(VarCompare(c.b, c.a), -c.expected) << "not symmetric";
}

// Text order goes by unsigned byte: 0xC9 is 201 and sorts after "Z" (90), where a signed char
// would put it first. Beside a number a text is read as one, so "10" is above 9 although "1" sorts
// before "9". Empty equals both "" and 0, while Null equals just Null here and sits below Empty.
// True is below false because they count as -1 and 0.
const CompareCase kCompare[] = {
    {"TextsByBytes", "ABC", "ABD", -1},
    {"UpperBeforeLower", "B", "a", -1},
    {"HighBytesAreUnsigned", "\xC9", "Z", 1},
    {"IntAndDouble", 2, 2.0, 0},
    {"CurrencyAndDouble", Cur(1.5), 1.5, 0},
    {"CurrencyAndInt", Cur(2), 2, 0},
    {"TextBesideNumberIsNumeric", "10", 9, 1},
    {"TextBesideDateIsDate", Day(2005, 1, 1), "1/2/2005", -1},
    {"NullEqualsNull", Variant::Null(), Variant::Null(), 0},
    {"NullBelowEverything", Variant::Null(), -1000, -1},
    {"NullBelowEmpty", Variant::Null(), Variant(), -1},
    {"EmptyIsEmptyText", Variant(), "", 0},
    {"EmptyIsZero", Variant(), 0, 0},
    {"EmptyBelowText", Variant(), "A", -1},
    {"BooleansAsMinusOneAndZero", true, false, -1},
    {"BooleanAndText", true, "TRUE", 0},
    {"DatesByDayCount", Day(2005, 1, 2), Day(2005, 1, 1), 1},
};

INSTANTIATE_TEST_SUITE_P(Table, VariantCompare, ::testing::ValuesIn(kCompare),
                         [](const auto& p) { return std::string(p.param.name); });

// There is no fallback to comparing as texts: a text that cannot be read as a number raises the
// conversion error.
TEST(VariantCompare, TextNotANumberBesideNumberFails) {
  EXPECT_THROW(VarCompare("ABC", 1), EConvertError);
}

TEST(VariantText, ConvertsEveryKind) {
  EXPECT_EQ(Variant().ToText(), "");
  EXPECT_EQ(Variant::Null().ToText(), "");
  EXPECT_EQ(Variant(-42).ToText(), "-42");
  EXPECT_EQ(Variant(0.1).ToText(), "0.1");
  EXPECT_EQ(Variant(2.0).ToText(), "2");
  // Doubles are written with at most 15 significant digits, so a third ends after fifteen threes.
  EXPECT_EQ(Variant(1.0 / 3).ToText(), "0.333333333333333");
  EXPECT_EQ(Variant(1e20).ToText(), "1E20");
  EXPECT_EQ(Variant(1.5e-7).ToText(), "1.5E-7");
  EXPECT_EQ(Variant(0.0001).ToText(), "0.0001");
  // 1e15 would need 16 digits and switches to exponent form, while the 15-digit number below is
  // still written out.
  EXPECT_EQ(Variant(1e15).ToText(), "1E15");
  EXPECT_EQ(Variant(123456789012345.0).ToText(), "123456789012345");
  EXPECT_EQ(Cur(12.5).ToText(), "12.5");
  EXPECT_EQ(Day(2005, 1, 15).ToText(), "1/15/2005");
  EXPECT_EQ(Variant(true).ToText(), "True");
  EXPECT_EQ(Variant(false).ToText(), "False");
}

// The day count 1e12 lies far beyond the last calendar date, so the conversion must throw rather
// than write a made-up date.
TEST(VariantText, DateOutsideTheCalendarDoesNotConvert) {
  EXPECT_THROW(Variant::FromDate(1e12).ToText(), EConvertError);
}

// A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Texts and currency follow the
// same rule as doubles.
TEST(VariantInteger, RoundsHalvesToEven) {
  EXPECT_EQ(Variant(2.5).ToInteger(), 2);
  EXPECT_EQ(Variant(3.5).ToInteger(), 4);
  EXPECT_EQ(Variant(-2.5).ToInteger(), -2);
  EXPECT_EQ(Variant("2.5").ToInteger(), 2);
  EXPECT_EQ(Cur(2.5).ToInteger(), 2);
  EXPECT_EQ(Cur(-3.5).ToInteger(), -4);
  EXPECT_EQ(Variant(true).ToInteger(), -1);
  EXPECT_EQ(Variant().ToInteger(), 0);
}

// 3e9 is above the 32-bit limit of 2147483647 and must not wrap. Null throws as well, unlike
// Empty, which reads as 0.
TEST(VariantInteger, OutOfRangeOrNotANumberFails) {
  EXPECT_THROW(Variant(3e9).ToInteger(), EConvertError);
  EXPECT_THROW(Variant("Z1").ToInteger(), EConvertError);
  EXPECT_THROW(Variant::Null().ToInteger(), EConvertError);
  EXPECT_THROW(Cur(3e9).ToInteger(), EConvertError);
}

TEST(VariantDate, ReadsTextsAndNumbers) {
  EXPECT_EQ(Variant("1/15/2005").ToDate(), rtl::EncodeDate(2005, 1, 15));
  EXPECT_EQ(Variant(38367).ToDate(), 38367.0);
  EXPECT_THROW(Variant("NO DATE").ToDate(), EConvertError);
}

TEST(VariantBoolean, ReadsTextsAndNumbers) {
  EXPECT_TRUE(Variant("true").ToBoolean());
  EXPECT_FALSE(Variant("FALSE").ToBoolean());
  // A numeric text goes by its value, and a value other than zero, such as 2, reads as true.
  EXPECT_TRUE(Variant("2").ToBoolean());
  EXPECT_FALSE(Variant().ToBoolean());
  EXPECT_THROW(Variant("MAYBE").ToBoolean(), EConvertError);
}

TEST(VariantTextSharing, CopiesShareAndOutliveTheOriginal) {
  Variant copy;
  {
    // A hundred characters are too long for the small buffer inside common std::string
    // implementations, so the text lives on the heap.
    Variant original(std::string(100, 'x'));
    copy = original;
    Variant moved = std::move(original);
    // Equal addresses show that copying and moving left one buffer in place instead of duplicating
    // the characters.
    EXPECT_EQ(moved.AsText().data(), copy.AsText().data());
  }
  // Both other holders are gone by now, so the copy alone must be keeping the text alive.
  EXPECT_EQ(copy.AsText(), std::string(100, 'x'));
  copy = copy;  // self-assignment keeps the text
  EXPECT_EQ(copy.AsText().size(), 100u);
}

}  // namespace
}  // namespace corvinel
