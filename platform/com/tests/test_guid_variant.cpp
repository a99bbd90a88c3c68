/*
 * Pins down the text form of class ids and the coercion rules of Variant. Guid parsing takes one
 * exact braced layout in either letter case, and formatting gives it back in upper case. The
 * Variant tests run values through the conversions to Boolean, number and text, and check which of
 * the two statuses a refusal carries: type mismatch for what is not a number, overflow for a
 * number that does not fit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "platform/text/Text.h"

namespace corvinel::com {
namespace {

TEST(Guid, ParsesEitherCaseAndFormatsUpperCase) {
  const Guid g = Guid::Parse("{6f0a1b2c-3d4e-5f60-7a8b-9cadbecf0011}");
  EXPECT_EQ(g.Data1, 0x6F0A1B2Cu);
  EXPECT_EQ(g.Data2, 0x3D4E);
  EXPECT_EQ(g.Data3, 0x5F60);
  // Data4 takes the last two groups byte by byte in the order written, 7A 8B and then 9C to 11,
  // while the first three groups are read as whole numbers.
  EXPECT_EQ(g.Data4[0], 0x7A);
  EXPECT_EQ(g.Data4[7], 0x11);
  EXPECT_EQ(g.ToString(), "{6F0A1B2C-3D4E-5F60-7A8B-9CADBECF0011}");
  EXPECT_EQ(Guid::Parse(g.ToString()), g);
  EXPECT_EQ(IID_IDispatch.ToString(), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(IID_IClassFactory.ToString(), "{00000001-0000-0000-C000-000000000046}");
  EXPECT_TRUE(Guid{}.IsNull());
  EXPECT_FALSE(g.IsNull());
}

TEST(Guid, RefusesAnythingButTheBracedForm) {
  // Covers missing or wrong brackets, a digit too many, a misplaced hyphen, and a letter, space or
  // sign where a hex digit belongs. The last two matter because general number parsers often
  // accept them.
  for (const char* bad :
       {"", "{}", "6F0A1B2C-3D4E-5F60-7A8B-9CADBECF0011", "{6F0A1B2C-3D4E-5F60-7A8B-9CADBECF0011",
        "{6F0A1B2C-3D4E-5F60-7A8B-9CADBECF00111}", "{6F0A1B2C-3D4E-5F60-7A8B9-CADBECF0011}",
        "{6F0A1B2G-3D4E-5F60-7A8B-9CADBECF0011}", "{6F0A1B2C-3D4E-5F60-7A8B-9CADBECF001 }",
        "(6F0A1B2C-3D4E-5F60-7A8B-9CADBECF0011)", "{+F0A1B2C-3D4E-5F60-7A8B-9CADBECF0011}"}) {
    EXPECT_FALSE(Guid::TryParse(bad).has_value()) << bad;
    try {
      Guid::Parse(bad);
      ADD_FAILURE() << bad;
    } catch (const EOleError& e) {
      EXPECT_EQ(e.Code(), CO_E_CLASSSTRING);
      EXPECT_STREQ(e.what(), "Invalid class string.");
    }
  }
}

TEST(Variant, ComBooleansAreMinusOneAndZeroAndAnyNonZeroIsTrue) {
  EXPECT_EQ(Variant(true).RawBool(), VARIANT_TRUE);
  EXPECT_EQ(Variant(false).RawBool(), VARIANT_FALSE);
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_TRUE(Variant::FromRawBool(1).ToBool());
  // Equal although the raw values are 1 and -1, since Booleans compare by truth.
  EXPECT_EQ(Variant::FromRawBool(1), Variant(true));
  EXPECT_EQ(Variant::FromRawBool(1).ToInt32(), -1);  // normalised on the way out
  EXPECT_EQ(Variant(true).ToWide(), u"True");

  // Text is tried as the words true and false, ignoring case and outer spaces, and as a number,
  // where non-zero is true. Empty text is refused, unlike an empty Variant, which reads as false.
  struct Case {
    Variant in;
    bool out;
  } cases[] = {{Variant(0), false},    {Variant(7), true},       {Variant(0.0), false},
               {Variant(-0.5), true},  {Variant(u"true"), true}, {Variant(u" FALSE "), false},
               {Variant(u"0"), false}, {Variant(u"-1"), true},   {Variant(u"2.5"), true},
               {Variant(), false}};
  for (const Case& c : cases) EXPECT_EQ(c.in.ToBool(), c.out) << c.in.ToAnsi();
  for (const char16_t* bad : {u"yes", u"", u"T", u"1 1"}) {
    EXPECT_THROW(Variant(bad).ToBool(), EVariantError) << text::WideToAnsi(bad);
  }
}

TEST(Variant, NumbersRoundHalfToEvenAndRefuseWhatDoesNotFit) {
  // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -0.5 gives 0.
  struct Case {
    Variant in;
    std::int32_t out;
  } cases[] = {{Variant(2.5), 2},     {Variant(3.5), 4},
               {Variant(-2.5), -2},   {Variant(u" 42 "), 42},
               {Variant(u"+7"), 7},   {Variant(u"1e3"), 1000},
               {Variant(u"-0.5"), 0}, {Variant(std::int16_t(-3)), -3},
               {Variant(), 0}};
  for (const Case& c : cases) EXPECT_EQ(c.in.ToInt32(), c.out) << c.in.ToAnsi();

  // Turns a conversion into its status, with S_OK when nothing is thrown. Exceptions of other
  // types pass through and fail the test.
  auto code = [](auto&& f) {
    try {
      f();
    } catch (const EVariantError& e) {
      return e.Code();
    }
    return S_OK;
  };
  EXPECT_EQ(code([] { Variant(3e9).ToInt32(); }), DISP_E_OVERFLOW);
  EXPECT_EQ(code([] { Variant(40000).ToInt16(); }), DISP_E_OVERFLOW);
  EXPECT_EQ(code([] { Variant(u"1e400").ToDouble(); }), DISP_E_OVERFLOW);
  // NaN has the type of a number but no integer value, so it counts as overflow; the text "nan"
  // below is a type mismatch.
  EXPECT_EQ(code([] { Variant(std::numeric_limits<double>::quiet_NaN()).ToInt32(); }),
            DISP_E_OVERFLOW);
  for (const char16_t* bad :
       {u"", u"12abc", u"abc", u"inf", u"nan", u"+-1", u"0x10", u"1,5", u"\u0661"}) {
    EXPECT_EQ(code([&] { Variant(bad).ToInt32(); }), DISP_E_TYPEMISMATCH) << text::WideToAnsi(bad);
  }
  // The sink needs no handler, since only its being an object matters here and it is never called.
  auto sink = std::make_shared<TFunctionSink>(nullptr);
  EXPECT_EQ(code([&] { Variant(std::static_pointer_cast<IDispatch>(sink)).ToInt32(); }),
            DISP_E_TYPEMISMATCH);
}

TEST(Variant, WideTextGoesThroughTheSystemCodePage) {
  // e acute and the euro sign are in the code page; CJK is not.
  EXPECT_EQ(Variant::FromAnsi("Caf\xE9 \x80").ToWide(), u"Caf\u00E9 \u20AC");
  EXPECT_EQ(Variant(u"Caf\u00E9 \u20AC").ToAnsi(), "Caf\xE9 \x80");
  // Each character the code page lacks gives one "?", so the length stays at two.
  EXPECT_EQ(Variant(u"\u65E5\u672C").ToAnsi(), "??");
  EXPECT_EQ(Variant(1.5).ToWide(), u"1.5");
  EXPECT_EQ(Variant(0.1).ToWide(), u"0.1");
  EXPECT_EQ(Variant(-17).ToWide(), u"-17");
  EXPECT_EQ(Variant(u"0.25").ToDouble(), 0.25);
}

}  // namespace
}  // namespace corvinel::com
