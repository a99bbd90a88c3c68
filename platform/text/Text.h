#pragma once
// 8-bit text of the system: std::string holding Windows-1252 bytes. Conversions happen only at the
// boundaries (UTF-8 for libxml2 and Qt, UTF-16 for SOAP wide strings). A character that
// Windows-1252 cannot hold becomes "?".
#include <cstddef>
#include <string>
#include <string_view>

namespace corvinel::text {

std::string AnsiToUtf8(std::string_view ansi);
// Invalid UTF-8 (a broken, overlong or surrogate sequence) becomes one "?" per sequence.
std::string Utf8ToAnsi(std::string_view utf8);
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
// Wide text and UTF-8 (libxml2, SOAP strings). A lone surrogate, and each byte of an invalid
// UTF-8 sequence, becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);

// One character of UTF-8 text, for the layers that look at characters themselves.
struct TUtf8Char {
  char32_t cp;    // 0 when invalid
  size_t length;  // bytes taken: the whole sequence, or a broken one up to where it breaks (>= 1)
  bool valid;     // false for a broken, overlong or surrogate sequence or one beyond U+10FFFF
};
// The character starting at utf8[pos]; pos < utf8.size().
TUtf8Char DecodeUtf8(std::string_view utf8, size_t pos);
void AppendUtf8(std::string& out, char32_t cp);

// Form decoding (application/x-www-form-urlencoded): "+" is a blank, "%XX" the byte XX; a "%"
// without two hexadecimal digits after it stays as it is.
std::string FormDecode(std::string_view text);

// Windows-1252 code point of one byte (0x81, 0x8D, 0x8F, 0x90, 0x9D map to themselves).
char32_t AnsiToCodePoint(unsigned char c);
// Byte for a code point, or '?' when the code page has none.
char CodePointToAnsi(char32_t cp);

// Letter case over the whole code page (ASCII and the Latin letters of 0x80-0xFF).
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// ASCII-only case mapping (the runtime's UpperCase/LowerCase).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// The runtime's Trim family: removes characters <= ' ' (blanks and control characters); bytes
// above 127, the no-break space 0xA0 included, are kept.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Case-insensitive comparisons over the code page: the one collation of the system (sorted
// string lists, names, keys). Both sides are folded with AnsiUpper, then compared byte by byte as
// unsigned values; a shorter text that is a prefix of the other sorts first. Results are -1/0/1.
// So "abc" = "ABC", "_" > "a" (0x5F after the folded 0x41), accented capitals (0xC0..0xDE) after
// "Z", and the folded 0xFF (0x9F) before 0xA0. No locale or accent folding is involved.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Ordinal byte comparison (unsigned), -1/0/1.
int CompareStr(std::string_view a, std::string_view b);

// Replace every occurrence of `from` (case-sensitive, or ignoring case when ignoreCase), left to
// right without rescanning the replacement; an empty `from` changes nothing.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase = false);
// "&", "<", ">" and the double quote as the entities of HTML and XML text.
std::string EscapeMarkup(std::string_view s);
// 1-based position of `sub` in `s`, 0 when absent (the runtime's Pos).
int Pos(std::string_view sub, std::string_view s);

}  // namespace corvinel::text
