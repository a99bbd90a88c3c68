/*
 * Converts the value held in a variant to the type a caller asks for, following COM's coercion
 * habits. An integer request returns a stored value of that exact type directly; otherwise it goes
 * through double, then rounding and a range check. Strings become numbers through one strict
 * parser that ignores the user's locale. Failures are thrown as EVariantError, with a type
 * mismatch for values that have no such form and an overflow for numbers out of range.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/com/Dispatch.h"
#include "platform/com/Status.h"
#include "platform/text/Text.h"

namespace corvinel::com {

namespace {

[[noreturn]] void Mismatch() {
  throw EVariantError(DISP_E_TYPEMISMATCH, StatusText(DISP_E_TYPEMISMATCH));
}
[[noreturn]] void Overflow() { throw EVariantError(DISP_E_OVERFLOW, StatusText(DISP_E_OVERFLOW)); }

std::string TrimmedAnsi(const std::u16string& s) { return text::Trim(text::WideToAnsi(s)); }

// A decimal number in the fixed locale ("." separator, optional sign and exponent, blanks
// around it); "inf", "nan" and characters outside the code page are no numbers.
double ParseNumber(const std::u16string& s) {
  const std::string ansi = text::WideToAnsi(s);
  // Converting back exposes characters that the code page cannot hold, which might otherwise turn
  // into something that parses.
  if (text::AnsiToWide(ansi) != s) Mismatch();
  const std::string t = text::Trim(ansi);
  std::string_view v = t;
  // std::from_chars accepts no leading plus, so it is removed here. The second sign check stops
  // "+-5" from being read as -5.
  if (!v.empty() && v[0] == '+') {
    v.remove_prefix(1);
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) Mismatch();
  }
  double d = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) Overflow();
  // The whole text must be used up: "1,5" stops at the comma and is a mismatch. The finite check
  // rejects "inf" and "nan", which from_chars itself accepts.
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d)) {
    Mismatch();
  }
  return d;
}

bool SameWord(const std::u16string& s, std::string_view word) {
  return text::SameText(TrimmedAnsi(s), word);
}

// Rounds half to even, as the platform's coercion does, within [lo, hi].
std::int64_t RoundChecked(double d, std::int64_t lo, std::int64_t hi) {
  // NaN must be caught here, because both range comparisons below are false for it.
  if (!std::isfinite(d)) Overflow();
  // Rounding comes before the range check: 2.5 gives 2 and 3.5 gives 4, while 32767.5 becomes
  // 32768 and overflows a 16-bit target.
  const double r = std::nearbyint(d);  // the default rounding mode is to nearest even
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) Overflow();
  return static_cast<std::int64_t>(r);
}

std::int64_t ToInteger(const Variant& v, std::int64_t lo, std::int64_t hi) {
  switch (v.Type()) {
    case VarType::Empty: return 0;
    // True converts to -1, the COM value with all bits set, not to 1.
    case VarType::Bool: return FromVariantBool(v.RawBool()) ? -1 : 0;
    case VarType::String: return RoundChecked(ParseNumber(v.ToWide()), lo, hi);
    case VarType::Dispatch: Mismatch();
    default: return RoundChecked(v.ToDouble(), lo, hi);
  }
}

}  // namespace

Variant::Variant(std::shared_ptr<IDispatch> v) : value_(std::move(v)) {}

Variant Variant::FromAnsi(std::string_view ansi) { return Variant(text::AnsiToWide(ansi)); }

// Throws a mismatch for a variant that holds no boolean, so callers check Type() first.
VariantBool Variant::RawBool() const {
  if (const auto* b = std::get_if<TBoolBox>(&value_)) return b->raw;
  Mismatch();
}

std::int16_t Variant::ToInt16() const {
  // Other types take the checked path: an Int32 of 40000 exceeds 32767 and throws an overflow
  // instead of being cut to 16 bits.
  if (const auto* i = std::get_if<std::int16_t>(&value_)) return *i;
  return static_cast<std::int16_t>(ToInteger(*this, std::numeric_limits<std::int16_t>::min(),
                                             std::numeric_limits<std::int16_t>::max()));
}

std::int32_t Variant::ToInt32() const {
  if (const auto* i = std::get_if<std::int32_t>(&value_)) return *i;
  return static_cast<std::int32_t>(ToInteger(*this, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Int16: return std::get<std::int16_t>(value_);
    case VarType::Int32: return std::get<std::int32_t>(value_);
    case VarType::Double: return std::get<double>(value_);
    case VarType::Bool: return FromVariantBool(RawBool()) ? -1 : 0;
    case VarType::String: return ParseNumber(std::get<std::u16string>(value_));
    case VarType::Dispatch: break;
  }
  // Reached for an object reference, which has no numeric value here.
  Mismatch();
}

bool Variant::ToBool() const {
  switch (Type()) {
    case VarType::Bool: return FromVariantBool(RawBool());
    case VarType::String: {
      const auto& s = std::get<std::u16string>(value_);
      // The words are tried first because ParseNumber would throw on them. Other text must be a
      // number: "0" is false, "2.5" is true and "yes" is a mismatch.
      if (SameWord(s, "True")) return true;
      if (SameWord(s, "False")) return false;
      return ParseNumber(s) != 0;
    }
    default: return ToDouble() != 0;
  }
}

std::u16string Variant::ToWide() const {
  switch (Type()) {
    case VarType::Empty: return {};
    case VarType::Int16: return text::AnsiToWide(std::to_string(std::get<std::int16_t>(value_)));
    case VarType::Int32: return text::AnsiToWide(std::to_string(std::get<std::int32_t>(value_)));
    case VarType::Double: {
      char buf[64];
      // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Large values
      // switch to an exponent, so 1e20 gives "1E+20" once the letter is raised below.
      const auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(value_),
                                   std::chars_format::general, 15);
      std::string s(buf, r.ptr);
      for (char& c : s) c = c == 'e' ? 'E' : c;
      return text::AnsiToWide(s);
    }
    case VarType::Bool: return FromVariantBool(RawBool()) ? u"True" : u"False";
    case VarType::String: return std::get<std::u16string>(value_);
    case VarType::Dispatch: break;
  }
  Mismatch();
}

std::string Variant::ToAnsi() const { return text::WideToAnsi(ToWide()); }

std::shared_ptr<IDispatch> Variant::ToDispatch() const {
  // Empty stands for "no object" and gives null, while any other type that is not an object
  // reference is a mismatch.
  if (IsEmpty()) return nullptr;
  if (const auto* d = std::get_if<std::shared_ptr<IDispatch>>(&value_)) return *d;
  Mismatch();
}

bool operator==(const Variant& a, const Variant& b) {
  // No coercion takes place: an Int16 of 1 and an Int32 of 1 are unequal.
  if (a.Type() != b.Type()) return false;
  if (a.Type() == VarType::Bool) {
    // Booleans compare by truth value, so raw values that differ but read the same are equal.
    return FromVariantBool(a.RawBool()) == FromVariantBool(b.RawBool());
  }
  // Object references compare by pointer, so two are equal only if they refer to the same object
  // or are both null.
  return a.value_ == b.value_;
}

}  // namespace corvinel::com
