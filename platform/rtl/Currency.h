#pragma once
// Currency: a 64-bit count of ten-thousandths, as the runtime keeps money.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvinel::rtl {

struct Currency {
  int64_t raw = 0;  // value x 10,000

  static Currency FromRaw(int64_t r) { return Currency{r}; }
  // Rounds to four decimals with banker's rounding.
  static Currency FromDouble(long double v);
  long double ToDouble() const { return static_cast<long double>(raw) / 10000.0L; }
  friend bool operator==(Currency a, Currency b) = default;
  friend auto operator<=>(Currency a, Currency b) = default;
};

// StrToCurr: decimal text with "." (sign, digits, at most the digits that fit); extra decimals
// round (banker's). Throws EConvertError("'<s>' is not a valid floating point value").
Currency StrToCurr(std::string_view s);
bool TryStrToCurr(std::string_view s, Currency& value);
// CurrToStr: shortest text ("12.5", "3", "-0.0001").
std::string CurrToStr(Currency c);

}  // namespace corvinel::rtl
