/*
 * Converts text between Windows-1252 bytes, UTF-8 and UTF-16, and does case mapping, trimming,
 * comparison, searching and escaping on 8-bit strings. Conversions go one character at a time
 * through a code point: bytes are widened by one table lookup and written by an encoder, and the
 * way back decodes a character and searches the same table. The case-blind comparison and
 * replacement share one upper-case fold that keeps lengths. The only shared data is that constant
 * table, so calls need no order.
 */
#include "platform/text/Text.h"

#include <algorithm>
#include <array>

namespace corvinel::text {

namespace {

// Code points of 0x80..0x9F; the five holes of the code page map to themselves.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain char may be signed, and byte 0xE9 would then be -23 and fail range tests, table lookups
// and ordering.
unsigned char U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// The code point is not checked here, so callers must pass a valid one; WideToUtf8 swaps lone
// surrogates for U+FFFD first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
  return c;
}

char CodePointToAnsi(char32_t cp) {
  // 0x80..0x9F must go through the table: U+0081 is found there and keeps its value, but U+0085 is
  // not and ends as '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The table's values are distinct, so a hit names exactly one byte: U+0178 at index 31 gives
  // 0x9F.
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // Only an estimate: a byte such as 0x80 grows to three, and the string then reallocates.
  out.reserve(ansi.size() + ansi.size() / 4);
  for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(U(c)));
  return out;
}

// Every result has a length of at least 1, broken input included; Utf8ToAnsi adds it
// unconditionally and would loop forever on 0.
TUtf8Char DecodeUtf8(std::string_view utf8, size_t pos) {
  const unsigned char lead = U(utf8[pos]);
  if (lead < 0x80) return {lead, 1, true};
  int extra;
  char32_t cp;
  // Smallest code point that needs this many bytes; a smaller decoded value is an overlong form.
  char32_t min;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return {0, 1, false};  // stray continuation byte or a lead that no valid sequence starts with
  }
  size_t j = pos + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    // The offending byte is not counted, so the caller decodes it next: C3 followed by "(" has
    // length 1 and the "(" survives.
    if (j >= utf8.size() || (U(utf8[j]) & 0xC0) != 0x80) return {0, j - pos, false};
    cp = (cp << 6) | (U(utf8[j]) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are broken sequences too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, j - pos, false};
  return {cp, j - pos, true};
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const TUtf8Char ch = DecodeUtf8(utf8, i);
    out += ch.valid ? CodePointToAnsi(ch.cp) : '?';  // one "?" for the whole broken sequence
    i += ch.length;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      // Without this step the low half would be met again as a lone surrogate and add a U+FFFD.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const TUtf8Char ch = DecodeUtf8(utf8, i);
    if (!ch.valid) {
      // Unlike Utf8ToAnsi this ignores ch.length: a truncated E2 82 gives two marks, since 82 is
      // then read as a stray byte.
      out += u'\xFFFD';  // one per byte of a broken sequence
      ++i;
      continue;
    }
    i += ch.length;
    char32_t cp = ch.cp;
    if (cp >= 0x10000) {
      // The reverse of the joining in WideToUtf8: 0x1F600 leaves 0xF600, which splits into 0x3D
      // and 0x200, so D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  // No code point of the code page exceeds 0xFFFF, so one byte is exactly one unit.
  for (char c : ansi) out += static_cast<char16_t>(AnsiToCodePoint(U(c)));
  return out;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;  // a surrogate pair is one character, and none of them is in the code page
      out += '?';
    } else {
      out += CodePointToAnsi(c);  // lone surrogates give '?' too
    }
  }
  return out;
}

char AnsiUpper(char c) {
  const unsigned char b = U(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  // These pairs are not 32 apart, so they are listed one by one.
  switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: break;
  }
  // a grave .. thorn, except the division sign; sharp s and micro sign have no capital here.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
  return c;
}

char AnsiLower(char c) {
  const unsigned char b = U(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  switch (b) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: break;
  }
  // 0xD7 is the multiplication sign; sharp s, 0xDF, lies just outside the range.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
  return c;
}

std::string AnsiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiUpper(c);
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiLower(c);
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Works without U(): bytes above 127 are negative or greater than 'z', so they never match.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && U(s[i]) <= ' ') ++i;
  // For all-blank text i equals the size, and substr then gives an empty view rather than
  // throwing.
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && U(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The direction of the fold is part of the order: with AnsiLower, "_" (0x5F) would sort before
    // "a" (0x61), and lists sorted earlier would no longer match.
    const unsigned char x = U(AnsiUpper(a[i]));
    const unsigned char y = U(AnsiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return U(a[i]) < U(b[i]) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase) {
  // An empty needle would match at start without moving it, and the loop would never end.
  if (from.empty()) return std::string(s);
  // Folding keeps lengths, so positions found in the folded copy hold in the unfolded text.
  const std::string foldedS = ignoreCase ? AnsiUpperCase(s) : std::string();
  const std::string foldedFrom = ignoreCase ? AnsiUpperCase(from) : std::string();
  const std::string_view hay = ignoreCase ? std::string_view(foldedS) : s;
  const std::string_view needle = ignoreCase ? std::string_view(foldedFrom) : from;
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t at = hay.find(needle, start);
    if (at == std::string_view::npos) break;
    // Copied from s, not hay, so text between matches keeps its case.
    out.append(s.substr(start, at - start));
    out.append(to);
    // Going on after the match prevents overlaps: "aaa" with "aa" to "b" matches at 0, resumes at
    // 2 and gives "ba".
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

int Pos(std::string_view sub, std::string_view s) {
  // find would report an empty sub at 0, which would come out as position 1.
  if (sub.empty()) return 0;
  const size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string EscapeMarkup(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Entities already in the input are escaped again, so apply this once, to raw text.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FormDecode(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, the slash.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      // Skips both digits; a decoded "%2B" stays a plus because output is never reread.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace corvinel::text
