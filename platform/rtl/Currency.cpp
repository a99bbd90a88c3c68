/*
 * Converts money between decimal text, floating point and a 64-bit count of ten-thousandths. Text
 * is parsed in integer arithmetic: its digits are collected, shifted to four decimals and rounded
 * with ties to even. TryStrToCurr reports bad or oversized text as false and leaves its output
 * alone, and StrToCurr turns that into an exception. CurrToStr writes text that parses back to the
 * same value.
 */
#include "platform/rtl/Currency.h"

#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"

namespace corvinel::rtl {

Currency Currency::FromDouble(long double v) {
  const long double scaled = std::nearbyintl(v * 10000.0L);  // halves to even
  // Written as a negated test so that NaN fails too. The upper bound is exclusive because 2^63
  // itself does not fit.
  if (!(scaled >= -0x1p63L && scaled < 0x1p63L))
    throw Exception("Invalid floating point operation");
  return Currency{static_cast<int64_t>(scaled)};
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the text exactly in decimal, so "0.00005" and "1.23445" round on their true digits.
bool ParseCurrency(std::string_view s, int64_t& raw) {
  size_t i = 0;
  size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::string digits;  // significant digits, leading zeros dropped
  int pointShift = 0;  // digits after the decimal point
  // Counts leading zeros too, so "0" is a number while "." or a lone sign is not.
  size_t seen = 0;
  for (; i < n && IsDigit(s[i]); ++i, ++seen) {
    if (!digits.empty() || s[i] != '0') digits += s[i];
  }
  if (i < n && s[i] == '.') {
    for (++i; i < n && IsDigit(s[i]); ++i, ++seen) {
      if (!digits.empty() || s[i] != '0') digits += s[i];
      // Zeros dropped after the point still count: "0.05" gives digits "5" and shift 2, so the
      // scale is 2 and the raw value 500.
      ++pointShift;
    }
  }
  if (seen == 0) return false;
  int exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
    if (i >= n || !IsDigit(s[i])) return false;
    for (; i < n && IsDigit(s[i]); ++i) {
      // Stops growing once past 9999, so a long exponent cannot overflow, yet its digits are still
      // consumed.
      if (exponent < 10000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;
  // value = digits * 10^(exponent - pointShift); we want it * 10^4.
  const int scale = exponent - pointShift + 4;
  if (digits.empty()) {
    raw = 0;
    return true;
  }
  std::string whole = digits;
  std::string dropped;
  if (scale >= 0) {
    // Nineteen digits fit the unsigned magnitude; the exact limit is tested below.
    if (static_cast<int>(whole.size()) + scale > 19) return false;
    whole.append(static_cast<size_t>(scale), '0');
  } else if (static_cast<size_t>(-scale) >= whole.size()) {
    // Pads with zeros so that dropped[0] is the fifth decimal: "0.000001" drops "01" and rounds to
    // 0.
    dropped = std::string(static_cast<size_t>(-scale) - whole.size(), '0') + whole;
    whole.clear();
  } else {
    dropped = whole.substr(whole.size() - static_cast<size_t>(-scale));
    whole.resize(whole.size() - static_cast<size_t>(-scale));
  }
  if (whole.size() > 19) return false;
  uint64_t magnitude = 0;
  for (char c : whole) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  if (!dropped.empty()) {
    // Banker's rounding on the dropped digits.
    const bool aboveHalf =
        dropped[0] > '5' ||
        (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    const bool half = dropped[0] == '5' && !aboveHalf;
    if (aboveHalf || (half && (magnitude & 1))) ++magnitude;
  }
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  // Negating as unsigned lets the lowest value, -2^63, through without signed overflow.
  raw = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool TryStrToCurr(std::string_view s, Currency& value) {
  int64_t raw = 0;
  if (!ParseCurrency(s, raw)) return false;
  value = Currency::FromRaw(raw);
  return true;
}

Currency StrToCurr(std::string_view s) {
  Currency c;
  if (!TryStrToCurr(s, c)) {
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  }
  return c;
}

std::string CurrToStr(Currency c) {
  const bool negative = c.raw < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(c.raw) : static_cast<uint64_t>(c.raw);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  // Restores leading zeros: raw 120500 leaves 500, padded to "0500", which prints as 12.05.
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace corvinel::rtl
