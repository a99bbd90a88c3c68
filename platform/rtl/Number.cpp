/*
 * Turns text into numbers and numbers into text, with "." decimals. The Val readers report through
 * `code`: 0 for success, else a 1-based position. The Try functions turn that into a bool and
 * write their output only on success, while the StrTo functions turn a failure into EConvertError
 * or a default. Real numbers are printed in scientific notation through Format, and the digit
 * string is then rearranged as text. Format and ValFloat share one "C" locale object, created on
 * first use.
 */
#include "platform/rtl/Number.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Locale.h"
#include "platform/text/Text.h"

namespace corvinel::rtl {

namespace {

// A plain range test, so unlike isdigit it is also defined for a negative char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reader behind ValInt and ValInt64. Decimal magnitudes are checked against the signed
// limit of `bits` (one more for a negative value); hexadecimal digits may fill all `bits` bits
// and are then taken as two's complement, as the runtime does with "$FFFFFFFF" = -1.
// Positions are 1-based; the end of the text counts as position size() + 1.
uint64_t ReadInteger(std::string_view s, int bits, int& code, bool& negative) {
  const size_t n = s.size();
  size_t i = 0;
  negative = false;
  auto fail = [&](size_t at) {
    code = static_cast<int>(at) + 1;
    return uint64_t{0};
  };
  while (i < n && s[i] == ' ') ++i;
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  // The prefix comes after the sign, so "-$10" reads as -16.
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return fail(i);  // nothing after the blanks, the sign or the hex prefix
  uint64_t value = 0;
  if (hex) {
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask directly.
    const uint64_t limit = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    for (; i < n; ++i) {
      const int d = HexDigit(s[i]);
      if (d < 0) return fail(i);
      // The top four of the `bits` bits must be free before the shift. At 32 bits "$100000000"
      // stops at its ninth digit with code 10, while leading zeros cost nothing.
      if (value > (limit >> 4)) return fail(i);
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    // "$FFFFFFFF" has bit 31 set, so the upper 32 bits are filled too and the callers' cast yields
    // -1.
    if (bits < 64 && (value >> (bits - 1)) != 0) value |= ~limit;  // sign-extend
    if (negative) value = uint64_t{0} - value;
    // The callers negate when this flag is set, so leaving it on would undo the minus.
    negative = false;  // already applied
  } else {
    // For 32 bits this is 2147483647, or 2147483648 after a minus sign.
    const uint64_t limit = (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    for (; i < n; ++i) {
      if (!IsDigit(s[i])) return fail(i);
      const uint64_t d = static_cast<uint64_t>(s[i] - '0');
      // Rearranged so that the test itself cannot overflow. At the last digit of "2147483648" the
      // value 214748364 exceeds (2147483647 - 8) / 10 = 214748363 and fails; after a minus the
      // limit is one higher and it passes.
      if (value > (limit - d) / 10) return fail(i);  // this digit would overflow
      value = value * 10 + d;
    }
  }
  code = 0;
  return value;
}

// Parses with "." whatever the process locale says.
struct TCLocale {
  locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ~TCLocale() {
    if (loc) freelocale(loc);
  }
};

locale_t TheCLocale() {
  static TCLocale c;
  return c.loc;
}

std::string Quoted(std::string_view s) {
  std::string m = "'";
  m.append(s);
  m += '\'';
  return m;
}

}  // namespace

// Blanks are skipped only in front: "12 " fails with code 3.
int32_t ValInt(std::string_view s, int& code) {
  bool negative = false;
  const uint64_t v = ReadInteger(s, 32, code, negative);
  if (code != 0) return 0;
  // Negated while unsigned, because the magnitude 2147483648 of the smallest value does not fit in
  // int32_t.
  return static_cast<int32_t>(negative ? uint64_t{0} - v : v);
}

int64_t ValInt64(std::string_view s, int& code) {
  bool negative = false;
  const uint64_t v = ReadInteger(s, 64, code, negative);
  if (code != 0) return 0;
  return static_cast<int64_t>(negative ? uint64_t{0} - v : v);
}

long double ValFloat(std::string_view s, int& code) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  const size_t start = i;
  auto fail = [&](size_t at) {
    code = static_cast<int>(at) + 1;
    return 0.0L;
  };
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." fails with code
  // 2.
  size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return fail(i);
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    // An exponent mark needs at least one digit after it: "1e+" fails with code 4.
    if (i >= n || !IsDigit(s[i])) return fail(i);
    while (i < n && IsDigit(s[i])) ++i;
  }
  if (i < n) return fail(i);
  // strtold_l reads exactly the grammar checked above, with "." in any process locale.
  const std::string number(s.substr(start));
  // strtold_l sets errno on a range error but does not clear it on success, so an old ERANGE must
  // go first.
  errno = 0;
  char* end = nullptr;
  const long double v = strtold_l(number.c_str(), &end, TheCLocale());
  // ERANGE can also mean a value too small, which is accepted as read; only infinity fails. The
  // position is the last character, not the end, so ValLoose can retry with one character less.
  if (errno == ERANGE && std::isinf(v)) return fail(n - 1);  // too large for the type
  code = 0;
  return v;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int code = 0;
  const int64_t v = ValInt64(s, code);
  if (code != 0) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

// The default also replaces a well-formed number that is out of range.
int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
  int code = 0;
  const int32_t v = ValInt(s, code);
  if (code != 0) return false;
  value = v;
  return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  int code = 0;
  const int64_t v = ValInt64(s, code);
  if (code != 0) return false;
  value = v;
  return true;
}

long double StrToFloat(std::string_view s) {
  long double v = 0;
  if (!TryStrToFloat(s, v)) throw EConvertError(Quoted(s) + " is not a valid floating point value");
  return v;
}

bool TryStrToFloat(std::string_view s, long double& value) {
  // The runtime's text-to-float allows blanks on both sides.
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  int code = 0;
  const long double v = ValFloat(s.substr(0, end), code);
  if (code != 0) return false;
  value = v;
  return true;
}

std::string FloatToStr(long double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Negative zero compares equal to 0 as well, so "-0" is not produced.
  if (v == 0) return "0";
  // 15 significant digits, then the shortest of fixed or scientific notation.
  const std::string e = Format("%.14Le", v);  // [-]d.ddddddddddddddde[+-]xx
  const size_t ePos = e.find('e');
  const bool negative = e[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < ePos; ++i) {
    if (e[i] != '.') digits += e[i];
  }
  // Read after printf has rounded: 9.9999999999999999 prints as 1.00000000000000e+01 and so comes
  // out as "10".
  int exponent = std::atoi(e.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    // The digits lost their trailing zeros above, so 1500 arrives as "15" with four integer digits
    // and gets two zeros back.
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return out;
}

std::string FloatToStrCurrency(long double v, int precision, int digits) {
  const TFormatSettings& locale = Locale();
  precision = precision < 1 ? 1 : precision > 18 ? 18 : precision;
  digits = digits < 0 ? 0 : digits > 18 ? 18 : digits;
  bool negative = false;
  std::string intPart = "0", fracPart(static_cast<size_t>(digits), '0');
  // Zero, NaN and the infinities keep the defaults and print as a zero amount.
  if (std::isfinite(v) && v != 0) {
    const std::string e = Format("%.*Le", precision - 1, v);
    const size_t ePos = e.find('e');
    negative = e[0] == '-';
    std::string sig;  // the significant digits; value = 0.sig x 10^(exponent + 1)
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
      if (e[i] != '.') sig += e[i];
    int exponent = std::atoi(e.c_str() + ePos + 1);
    // Align on the decimal point: `whole` integer digits, then the fraction.
    std::string all;
    int point;
    if (exponent >= 0) {
      all = sig;
      // With fewer significant digits than integer digits, zeros fill up: 1234567 at precision 3
      // becomes "1230000".
      if (all.size() < static_cast<size_t>(exponent) + 1)
        all.resize(static_cast<size_t>(exponent) + 1, '0');
      point = exponent + 1;
    } else {
      // -0.125 has exponent -1, so one zero goes in front, giving "0125..." with the point after
      // the first digit.
      all = std::string(static_cast<size_t>(-exponent), '0') + sig;
      point = 1;  // a leading "0" integer digit
    }
    all.resize(std::max(all.size(), static_cast<size_t>(point + digits)), '0');
    // Looks at the first digit that is cut off. With two decimals, "0125..." is cut to "012" and
    // the 5 rounds it up to "013", which prints as "($0.13)" for -0.125.
    const bool roundUp = all.size() > static_cast<size_t>(point + digits) &&
                         all[static_cast<size_t>(point + digits)] >= '5';
    all.resize(static_cast<size_t>(point + digits));
    if (roundUp) {
      int i = static_cast<int>(all.size()) - 1;
      for (; i >= 0 && all[static_cast<size_t>(i)] == '9'; --i) all[static_cast<size_t>(i)] = '0';
      if (i >= 0) ++all[static_cast<size_t>(i)];
      else {
        // The carry ran through every digit: 9.995 to two decimals goes from "999" to "000", then
        // "1000" with the point one place further right, which is $10.00.
        all.insert(all.begin(), '1');
        ++point;
      }
    }
    intPart = all.substr(0, static_cast<size_t>(point));
    fracPart = all.substr(static_cast<size_t>(point));
    const size_t nonZero = intPart.find_first_not_of('0');
    intPart = nonZero == std::string::npos ? "0" : intPart.substr(nonZero);
    // An amount that rounds to zero loses its sign, so -0.001 gives "$0.00" without parentheses.
    if (intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos) negative = false;
  }
  std::string grouped;
  for (size_t i = 0; i < intPart.size(); ++i) {
    // Counts the digits still to come, so groups align on the right: "1234" gets its separator
    // before the 2.
    if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += locale.ThousandSeparator;
    grouped += intPart[i];
  }
  std::string out = locale.CurrencyString + grouped;
  if (digits > 0) out += locale.DecimalSeparator + fracPart;
  return negative ? "(" + out + ")" : out;
}

bool TryStrToBool(std::string_view s, bool& value) {
  if (text::SameText(s, "True")) {
    value = true;
    return true;
  }
  if (text::SameText(s, "False")) {
    value = false;
    return true;
  }
  long double v = 0;
  if (!TryStrToFloat(s, v)) return false;
  value = v != 0;
  return true;
}

bool StrToBool(std::string_view s) {
  bool v = false;
  if (!TryStrToBool(s, v)) throw EConvertError(Quoted(s) + " is not a valid boolean value");
  return v;
}

// Either form reads back through StrToBool, since "-1" is a non-zero number.
std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  return b ? "-1" : "0";
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(uint64_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Runs at least once, so zero still gives one digit.
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  // Compared as int, so a negative `digits` asks for no padding.
  if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
  return out;
}

std::string Format(const char* fmt, ...) {
  // Always the "." decimal point, whatever locale a host program has set.
  const locale_t previous = uselocale(TheCLocale());
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It uses up its argument list, which is why it works on a copy
  // and leaves `args` for the real pass.
  const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    // One extra byte for the terminator vsnprintf writes, trimmed off again afterwards.
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  // uselocale affects the calling thread only, and its previous locale must be back before the
  // caller goes on.
  uselocale(previous);
  return out;
}

namespace {
// Beyond the 64-bit range (or NaN) the runtime raises an invalid operation.
int64_t CheckedIntegral(long double whole) {
  // Written as a negated range test because NaN fails both comparisons. The upper bound is
  // exclusive, as 2^63 itself is one more than int64_t holds.
  if (!(whole >= -0x1p63L && whole < 0x1p63L)) throw Exception("Invalid floating point operation");
  return static_cast<int64_t>(whole);
}
}  // namespace

// nearbyint under the default rounding mode sends halves to the even neighbour.
int64_t Round(long double v) { return CheckedIntegral(std::nearbyintl(v)); }

// Cuts toward zero: -1.7 gives -1.
int64_t Trunc(long double v) { return CheckedIntegral(std::truncl(v)); }

// Keeps the sign of v: -1.25 gives -0.25.
long double Frac(long double v) { return v - std::truncl(v); }

}  // namespace corvinel::rtl
