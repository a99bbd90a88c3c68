#pragma once
// The runtime's number readers (Val) and number texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvinel::rtl {

// Val: leading blanks (' ' only) skipped, optional sign, decimal digits or hexadecimal after "$",
// "x", "X", "0x", "0X". code = 0 on success, else the 1-based position of the first character
// that does not fit or of the digit that would overflow; the end of the text counts as
// length + 1 ("12abc" -> 3, " -7 days" -> 4, "0x" -> 3, "" -> 1, "2147483648" -> 10).
// Hexadecimal may fill all 32 (64) bits and is two's complement ("$FFFFFFFF" = -1). On error
// the result is 0.
int32_t ValInt(std::string_view s, int& code);
int64_t ValInt64(std::string_view s, int& code);
// Decimal number with "." and an optional exponent (no hexadecimal), "." whatever the process
// locale; a value beyond the range of long double is an error.
long double ValFloat(std::string_view s, int& code);
// The value of the longest readable beginning of s by one of the Val readers: on an error at
// position p > 1 the first p - 1 characters are read again, each retry shorter ("12abc" -> 12,
// "$1F" -> 31, "abc" -> 0).
template <class T, class Reader>
T ValLoose(std::string_view s, Reader val) {
  int code = 0;
  T value = val(s, code);
  while (code > 1) {
    const auto keep = static_cast<size_t>(code - 1);
    if (keep >= s.size()) return T{};  // the error is at the end ("$", "0x"): nothing to keep
    s = s.substr(0, keep);
    value = val(s, code);
  }
  return code == 0 ? value : T{};
}

// StrToInt and friends: throw EConvertError("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
// StrToFloat: the fixed locale's "." decimal separator; EConvertError("'<s>' is not a valid
// floating point value").
long double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, long double& value);

// StrToBool: "True"/"False" in any case, or a number (non-zero = true); EConvertError("'<s>' is
// not a valid boolean value"). BoolToStr gives "True"/"False", or "-1"/"0" without useBoolStrs.
bool StrToBool(std::string_view s);
bool TryStrToBool(std::string_view s, bool& value);
std::string BoolToStr(bool b, bool useBoolStrs = false);

// FloatToStr: at most 15 significant digits, fixed notation unless the exponent is 15 or more or
// below -4 ("1E20", "1.5E-7"), "." as decimal point.
std::string FloatToStr(long double v);
// FloatToStrF with the currency format of the fixed locale: the value rounded to `precision`
// significant digits and then to `digits` decimals (halves away from zero), thousands grouped,
// "$" in front, a negative amount in parentheses: "$1,234.50", "($0.13)".
std::string FloatToStrCurrency(long double v, int precision, int digits);

std::string IntToStr(int64_t v);
// Upper-case, at least `digits` digits. Pass a 32-bit value as uint32_t to get 8 digits for a
// negative number (IntToHex(uint32_t(-1), 8) = "FFFFFFFF").
std::string IntToHex(uint64_t v, int digits);

// printf-style formatting into 8-bit text ("%10.2f", "%2.2d", ...), always with "." decimals.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Banker's rounding of the runtime's Round: halves go to the even neighbour. Round and Trunc
// throw Exception("Invalid floating point operation") for NaN or a value beyond 64 bits.
int64_t Round(long double v);
int64_t Trunc(long double v);
long double Frac(long double v);

}  // namespace corvinel::rtl
