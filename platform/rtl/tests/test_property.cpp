// Round trips and hostile input over many generated cases (fixed seed, so failures repeat).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel::rtl {
namespace {

// GoogleTest builds a new fixture for each test, so the generator restarts from its seed and a
// test draws the same cases whether it runs alone or after others. An added or moved draw changes
// every case after it in that test.
class Generated : public ::testing::Test {
 protected:
  std::mt19937_64 random_{20240611};

  // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative n turns into a
  // huge unsigned divisor.
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

  // Mostly the characters that matter to the readers, sometimes any byte.
  std::string Text(int maxLength) {
    // The '-' after \x01 ends the hex escape; a hex digit there would be read as part of it.
    static const std::string kInteresting = " ,\"'\t\r\n\x01-+$xX0159.eEaAmMpP/:;=";
    std::string s;
    const int n = Below(maxLength + 1);
    for (int i = 0; i < n; ++i) {
      s += Below(4) == 0
               ? static_cast<char>(Below(256))
               : kInteresting[static_cast<size_t>(Below(static_cast<int>(kInteresting.size())))];
    }
    return s;
  }
};

TEST_F(Generated, CommaTextAndTextRoundTripAnyList) {
  for (int round = 0; round < 2000; ++round) {
    rtl::TStringList list;
    const int n = Below(6);
    for (int i = 0; i < n; ++i) list.Add(Text(6));
    rtl::TStringList back;
    back.SetCommaText(list.CommaText());
    // Stops the test before back[i] could run past a shorter list.
    ASSERT_EQ(back.Count(), list.Count()) << list.CommaText();
    for (int i = 0; i < n; ++i) ASSERT_EQ(back[i], list[i]) << list.CommaText();

    rtl::TStringList lines;
    for (int i = 0; i < n; ++i) {
      std::string s = list[i];
      // The line form has no quoting, so a line end inside an item would split it in two.
      std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
      lines.Add(s);
    }
    rtl::TStringList linesBack;
    linesBack.SetText(lines.Text());
    ASSERT_EQ(linesBack.Text(), lines.Text());
  }
}

TEST_F(Generated, NumbersRoundTripAndBadTextGivesAnErrorPosition) {
  for (int round = 0; round < 5000; ++round) {
    const auto v = static_cast<int64_t>(random_());
    int code = -1;
    ASSERT_EQ(ValInt64(IntToStr(v), code), v);
    ASSERT_EQ(code, 0);
    // The cast keeps the bit pattern: -1 is written as sixteen F digits and must be read back as
    // -1.
    ASSERT_EQ(ValInt64("$" + IntToHex(static_cast<uint64_t>(v), 1), code), v);
    ASSERT_EQ(code, 0);
    const auto v32 = static_cast<int32_t>(v);
    ASSERT_EQ(ValInt(IntToStr(v32), code), v32);
    ASSERT_EQ(code, 0);
    const rtl::Currency c = rtl::Currency::FromRaw(v);
    ASSERT_EQ(StrToCurr(CurrToStr(c)), c) << CurrToStr(c);

    const std::string junk = Text(12);
    for (int width : {32, 64}) {
      // A code of 0 means the whole text was read. Otherwise it is a position counted from 1, at
      // most one past the end: 13 for 12 characters.
      const int64_t r = width == 32 ? ValInt(junk, code) : ValInt64(junk, code);
      ASSERT_GE(code, 0);
      ASSERT_LE(code, static_cast<int>(junk.size()) + 1);
      if (code != 0) {
        ASSERT_EQ(r, 0) << junk;
      }
    }
    ValFloat(junk, code);
    ASSERT_LE(code, static_cast<int>(junk.size()) + 1);
    rtl::Currency ignored;
    TryStrToCurr(junk, ignored);
  }
}

TEST_F(Generated, DateTimesRoundTripThroughText) {
  for (int round = 0; round < 3000; ++round) {
    // Days across the whole range, including before day 0, at millisecond times.
    const int day = Below(2958465 + 693593 + 1) - 693593;
    const rtl::TDateTime time = EncodeTime(Below(24), Below(60), Below(60), Below(1000));
    const rtl::TDateTime dt = ComposeDateTime(day, time);
    // Four year digits and milliseconds keep every part drawn above, so the text identifies the
    // moment fully.
    const std::string text = FormatDateTime("m/d/yyyy h:nn:ss.zzz", dt);
    rtl::TDateTime back = 0;
    ASSERT_TRUE(TryStrToDateTime(text, back)) << text;
    // Compares texts, not doubles, so a difference in the last bits of the fraction does not
    // matter.
    ASSERT_EQ(FormatDateTime("m/d/yyyy h:nn:ss.zzz", back), text);
  }
}

TEST_F(Generated, HostileTextNeverBreaksTheParsersOrTheFormatter) {
  for (int round = 0; round < 5000; ++round) {
    const std::string s = Text(16);
    rtl::TDateTime dt = 0;
    TryStrToDateTime(s, dt);
    TryStrToDate(s, dt);
    TryStrToTime(s, dt);
    // The shift leaves 53 bits, which a double holds exactly. The scale runs from 2^-40 to 2^39,
    // so values range from tiny fractions to far beyond any calendar date.
    const rtl::TDateTime any =
        std::ldexp(static_cast<double>(random_() >> 11), Below(80) - 40) * (Below(2) ? 1 : -1);
    FormatDateTime(s, any);

    const std::string ansi = text::Utf8ToAnsi(s);
    ASSERT_LE(ansi.size(), s.size());
    // The round trip starts from the converted text, since s may hold bytes that are not valid
    // UTF-8 and need not survive the first conversion.
    ASSERT_EQ(text::Utf8ToAnsi(text::AnsiToUtf8(ansi)), ansi);
  }
}

}  // namespace
}  // namespace corvinel::rtl
