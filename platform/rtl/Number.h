#pragma once
// The runtime's number readers (Val) and number texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvinel::rtl {

// Val: leading blanks skipped, optional sign, decimal digits or hexadecimal after "$", "x", "X",
// "0x", "0X". code = 0 on success, else the 1-based position of the first character that does
// not fit or where the value would overflow. On error the result is 0.
int32_t ValInt(std::string_view s, int& code);
int64_t ValInt64(std::string_view s, int& code);
// Decimal number with "." and an optional exponent (no hexadecimal).
long double ValFloat(std::string_view s, int& code);

// StrToInt and friends: throw EConvertError("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
// StrToFloat: the fixed locale's "." decimal separator; EConvertError("'<s>' is not a valid
// floating point value").
long double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, long double& value);

std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);   // upper-case, at least `digits` digits

// printf-style formatting into 8-bit text ("%10.2f", "%2.2d", ...).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Banker's rounding of the runtime's Round: halves go to the even neighbour.
int64_t Round(long double v);
int64_t Trunc(long double v);
long double Frac(long double v);

}  // namespace corvinel::rtl
