#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace corvinel::text {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(TextConversion, EveryByteRoundTripsThroughUtf8AndUtf16) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(TextConversion, CodePageCharactersMapToTheirUnicode) {
  struct Case {
    int byte;
    char32_t cp;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, U'A', "A"},
      {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro sign
      {0x81, 0x0081, "\xC2\x81"},      // a hole of the code page keeps its value
      {0x8A, 0x0160, "\xC5\xA0"},      // S caron
      {0x93, 0x201C, "\xE2\x80\x9C"},  // left double quote
      {0x9F, 0x0178, "\xC5\xB8"},      // Y diaeresis
      {0xA0, 0x00A0, "\xC2\xA0"},
      {0xE9, 0x00E9, "\xC3\xA9"},  // e acute
      {0xFF, 0x00FF, "\xC3\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    const std::string ansi(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToCodePoint(static_cast<unsigned char>(c.byte)), c.cp);
    EXPECT_EQ(CodePointToAnsi(c.cp), static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToUtf8(ansi), c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), ansi);
    EXPECT_EQ(AnsiToWide(ansi), std::u16string(1, static_cast<char16_t>(c.cp)));
  }
}

TEST(TextConversion, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(CodePointToAnsi(0x0100), '?');  // A macron
  EXPECT_EQ(CodePointToAnsi(0x0085), '?');  // a C1 control that 1252 uses for an ellipsis
  EXPECT_EQ(CodePointToAnsi(0x1F600), '?');
  EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAD"
                       "b"),
            "a?b");                                // CJK ideograph
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "?");  // one emoji, one mark
  EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x?y");   // surrogate pair: one mark
  EXPECT_EQ(WideToAnsi(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");  // lone
  EXPECT_EQ(WideToAnsi(u"\u20AC\u0100"), Bytes({0x80, '?'}));
}

TEST(TextConversion, InvalidUtf8BecomesQuestionMarks) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\xC3", "?"},              // truncated at the end
      {"\xC3(", "?("},            // bad continuation: the next character survives
      {"\xC0\xAF", "??"},         // overlong lead bytes are never valid
      {"\xE0\x80\xAF", "?"},      // overlong three-byte form
      {"\xED\xA0\x80", "?"},      // UTF-16 surrogate
      {"\xF4\x90\x80\x80", "?"},  // beyond U+10FFFF
      {"\x80x", "?x"},            // stray continuation byte
      {"\xFFok", "?ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Utf8ToAnsi(c.in), c.out);
  }
}

TEST(TextConversion, DecodeUtf8TakesWholeCharactersAndMeasuresBrokenOnes) {
  struct Case {
    const char* in;
    size_t pos;
    char32_t cp;
    size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"a\xC3\xA9", 1, 0xE9, 2, true},
      {"\xE2\x82\xAC", 0, 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4, true},
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3, true},  // a non-character is still a character here
      {"\xE2\x82", 0, 0, 2, false},          // truncated: up to the end
      {"\xE2(x", 0, 0, 1, false},            // breaks at the second byte
      {"\xE0\x80\xAF", 0, 0, 3, false},      // overlong: the whole sequence
      {"\xED\xA0\x80", 0, 0, 3, false},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0, 4, false},  // beyond U+10FFFF
      {"\xC0\xAF", 0, 0, 1, false},          // a lead no valid sequence starts with
      {"\x80", 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const TUtf8Char ch = DecodeUtf8(c.in, c.pos);
    EXPECT_EQ(ch.valid, c.valid);
    EXPECT_EQ(ch.length, c.length);
    EXPECT_EQ(static_cast<uint32_t>(ch.cp), static_cast<uint32_t>(c.cp));
  }
}

TEST(TextCase, AnsiCaseCoversTheLatinLettersOfTheCodePage) {
  struct Case {
    int lower;
    int upper;
  };
  const Case pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0x9A, 0x8A}, {0x9C, 0x8C},
                        {0x9E, 0x8E}, {0xFF, 0x9F}, {0xE0, 0xC0}, {0xFE, 0xDE}};
  for (const Case& p : pairs) {
    SCOPED_TRACE(p.lower);
    EXPECT_EQ(AnsiUpper(static_cast<char>(p.lower)), static_cast<char>(p.upper));
    EXPECT_EQ(AnsiLower(static_cast<char>(p.upper)), static_cast<char>(p.lower));
  }
  // No single-byte partner: sharp s, micro sign, division and multiplication signs.
  for (int b : {0xDF, 0xB5, 0xF7, 0xD7, int{'1'}, int{'_'}}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(AnsiUpper(static_cast<char>(b)), static_cast<char>(b));
    EXPECT_EQ(AnsiLower(static_cast<char>(b)), static_cast<char>(b));
  }
  EXPECT_EQ(AnsiUpperCase(Bytes({'m', 0xFC, 'l', 'l', 'e', 'r'})),
            Bytes({'M', 0xDC, 'L', 'L', 'E', 'R'}));
  EXPECT_EQ(AnsiLowerCase("ABC def"), "abc def");
}

TEST(TextCase, UpperCaseAndLowerCaseTouchAsciiOnly) {
  EXPECT_EQ(UpperCase(Bytes({'a', 0xE9, 'z'})), Bytes({'A', 0xE9, 'Z'}));
  EXPECT_EQ(LowerCase(Bytes({'A', 0xC9, 'Z'})), Bytes({'a', 0xC9, 'z'}));
}

TEST(TextTrim, RemovesBlanksAndControlCharactersOnly) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim(" \x01\x1F "), "");
  EXPECT_EQ(Trim(""), "");
  // Bytes above 127 are text, the no-break space included.
  EXPECT_EQ(Trim(Bytes({0xA0, 'x', 0xA0})), Bytes({0xA0, 'x', 0xA0}));
}

TEST(TextCompare, CompareTextFoldsWithAnsiUpperThenComparesBytes) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"a", "b", -1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"", "a", -1},
      {"_", "a", 1},  // '_' (0x5F) sorts after the folded 'A' (0x41)
      {"[", "b", 1},
      {Bytes({0xE9}), Bytes({0xC9}), 0},   // e acute = E acute
      {Bytes({0xC9}), "Z", 1},             // accented letters after the ASCII ones
      {Bytes({0xFF}), Bytes({0x9F}), 0},   // y diaeresis folds to 0x9F ...
      {Bytes({0xFF}), Bytes({0xA0}), -1},  // ... and so sorts before 0xA0
      {"Smith", "smithe", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(CompareText(c.a, c.b), c.sign);
    EXPECT_EQ(CompareText(c.b, c.a), -c.sign);
    EXPECT_EQ(SameText(c.a, c.b), c.sign == 0);
  }
}

TEST(TextCompare, CompareStrIsOrdinalOverUnsignedBytes) {
  EXPECT_EQ(CompareStr("a", "a"), 0);
  EXPECT_EQ(CompareStr("B", "a"), -1);
  EXPECT_EQ(CompareStr("a", Bytes({0xE9})), -1);  // not a signed char comparison
  EXPECT_EQ(CompareStr("abc", "ab"), 1);
  EXPECT_EQ(CompareStr(std::string("a\0b", 3), std::string("a\0c", 3)), -1);
}

TEST(TextSearch, StringReplaceAndPos) {
  EXPECT_EQ(StringReplace("aXbxc", "x", "-"), "aXb-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", true), "a-b-c");
  EXPECT_EQ(StringReplace("aaa", "aa", "b"), "ba");  // left to right, no overlap
  EXPECT_EQ(StringReplace("a", "a", "aa"), "aa");    // the result is not searched again
  EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
  EXPECT_EQ(StringReplace(Bytes({'C', 0xC9, 'Z'}), Bytes({0xE9}), "e", true), "CeZ");
  EXPECT_EQ(StringReplace("line\r\nnext\r\n", "\r\n", "!**!"), "line!**!next!**!");

  EXPECT_EQ(Pos("b", "abc"), 2);
  EXPECT_EQ(Pos("abc", "abc"), 1);
  EXPECT_EQ(Pos("d", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("B", "abc"), 0);
}

// Form-encoded text as the order list and the HTTP queries carry it, back to what was typed.
TEST(TextFormDecode, EscapesAndBlanksComeBackAndBrokenEscapesStay) {
  const struct {
    const char* encoded;
    std::string typed;
  } cases[] = {
      {"2024%2F015", "2024/015"},
      {"A%23+B%26C%2BD%2C+E%2E%3A%3C%3D%3E%5E%25", "A# B&C+D, E.:<=>^%"},
      {"%e9t%C9", "\xe9t\xc9"},         // bytes of the code page, either case of hex digit
      {"%00x", std::string("\0x", 2)},  // a NUL byte is a byte like any other
      {"100%", "100%"},                 // no digits after it
      {"5%2", "5%2"},                   // one digit
      {"%G1%", "%G1%"},                 // not hexadecimal
      {"a++b", "a  b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormDecode(c.encoded), c.typed) << c.encoded;
}

}  // namespace
}  // namespace corvinel::text
