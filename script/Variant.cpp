/*
 * Stores script values as a kind tag with a small payload, and converts, combines and compares
 * them. Long-lived text sits in counted blocks shared between copies, with a null pointer standing
 * for "". The operators settle Null first, then join or compare texts as they are, or reduce both
 * sides to a TNum, whose kind decides the type of the result. Reading text as a number goes
 * through TextToNumber, so conversions and operators accept the same spellings. Values that do not
 * convert end in CastError, while arithmetic failures raise a plain Exception.
 */
#include "script/Variant.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel {

// ---- shared text ----

Variant::TTextRep* Variant::MakeText(size_t size) {
  // The header and the bytes share one allocation, with the bytes starting right after the header,
  // where Data() points. No terminating zero is reserved, so readers must go by size.
  void* raw = ::operator new(sizeof(TTextRep) + size);
  auto* rep = new (raw) TTextRep;
  // The count starts at 1 for the value that receives the block, so the caller stores the pointer
  // without AddRef.
  rep->refs.store(1, std::memory_order_relaxed);
  rep->size = size;
  return rep;
}

// An empty text keeps the null pointer and allocates nothing, yet its kind is Text, so it stays
// distinct from Empty.
Variant::Variant(std::string_view text) : kind_(TVarKind::Text) {
  p_.text = nullptr;
  if (!text.empty()) {
    p_.text = MakeText(text.size());
    std::memcpy(p_.text->Data(), text.data(), text.size());
  }
}

Variant Variant::Concat(std::string_view a, std::string_view b) {
  // Starting from an empty text sets the kind to Text with a null pointer, so v is already valid
  // if MakeText throws.
  Variant v{std::string_view()};
  if (a.size() + b.size() > 0) {
    TTextRep* rep = MakeText(a.size() + b.size());
    if (!a.empty()) std::memcpy(rep->Data(), a.data(), a.size());
    if (!b.empty()) std::memcpy(rep->Data() + a.size(), b.data(), b.size());
    v.p_.text = rep;
  }
  return v;
}

Variant Variant::Null() noexcept {
  Variant v;
  v.kind_ = TVarKind::Null;
  return v;
}

Variant Variant::FromDate(rtl::TDateTime date) noexcept {
  // The double constructor puts the serial into p_.real, the member that Date shares with Double,
  // so only the tag has to change.
  Variant v(date);
  v.kind_ = TVarKind::Date;
  return v;
}

void Variant::Drop(TTextRep* rep) noexcept {
  // fetch_sub returns the count before the decrement, so 1 means this was the last owner. The
  // acquire-release order makes other threads' earlier uses of the block happen before it is
  // destroyed.
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep->~TTextRep();
    ::operator delete(rep);
  }
}

bool operator==(const Variant& a, const Variant& b) {
  // Kinds are not reconciled here: Integer 1 and Double 1.0 differ, although VarCompare finds them
  // equal.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case TVarKind::Empty:
    case TVarKind::Null: return true;
    case TVarKind::Integer: return a.p_.integer == b.p_.integer;
    case TVarKind::Double:
    case TVarKind::Date: return a.p_.real == b.p_.real;
    case TVarKind::Currency: return a.p_.currency == b.p_.currency;
    case TVarKind::Boolean: return a.p_.boolean == b.p_.boolean;
    case TVarKind::Text: return a.AsText() == b.AsText();
  }
  return false;
}

// ---- conversions ----

const char* VarKindName(TVarKind kind) {
  switch (kind) {
    case TVarKind::Empty: return "Empty";
    case TVarKind::Null: return "Null";
    case TVarKind::Integer: return "Integer";
    case TVarKind::Double: return "Double";
    case TVarKind::Currency: return "Currency";
    case TVarKind::Date: return "Date";
    case TVarKind::Text: return "String";
    case TVarKind::Boolean: return "Boolean";
  }
  return "Unknown";
}

namespace {

// Being noreturn, it lets the Null cases in the conversions below end without a return and not
// fall into the next case.
[[noreturn]] void CastError(TVarKind from, const char* to) {
  throw EConvertError(std::string("Could not convert variant of type (") + VarKindName(from) +
                      ") into type (" + to + ")");
}

// Serials of 1 January 0001 and of the day after 31 December 9999.
constexpr double kFirstDay = -693593.0;
constexpr double kPastLastDay = 2958466.0;
// Both bounds are exclusive and leave room for a time of day: -693593.75 and 2958465.99 pass,
// -693594 and 2958466 do not. NaN fails the comparisons and is rejected as well.
bool IsValidDate(double d) { return d > kFirstDay - 1 && d < kPastLastDay; }

// The largest 64-bit integer divided by 10000, because currency is held as a 64-bit count of
// ten-thousandths.
constexpr long double kCurrencyLimit = 922337203685477.5807L;

// Banker's rounding of a finite value into 32 bits; false when it does not fit.
bool RoundToInt32(long double v, int32_t& out) {
  // The range is checked before rounding so that rtl::Round gets a value that fits its 64-bit
  // result. The half-unit margins are for values that may still round into range: -2147483648.5
  // goes to the even -2147483648 and fits, while 2147483647.5 goes to 2147483648 and is turned
  // down by the second check.
  if (!std::isfinite(v) || v < -2147483648.5L || v > 2147483647.5L) return false;
  const int64_t r = rtl::Round(v);
  if (r < INT32_MIN || r > INT32_MAX) return false;
  out = static_cast<int32_t>(r);
  return true;
}

// Banker's rounding of a currency value to whole units.
int64_t RoundCurrency(int64_t raw) {
  // Integer division cuts toward zero, and the remainder then decides whether to step away from
  // zero. 25000 (2.5) gives q 2 with an exact half and stays 2, as 2 is even; 35000 (3.5) gives 3
  // and becomes 4. The direction comes from raw because q may be 0: -7000 gives q 0 and must
  // become -1.
  int64_t q = raw / 10000;
  const int64_t r = raw % 10000;
  const int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > 10000 || (twice == 10000 && (q & 1) != 0)) q += raw < 0 ? -1 : 1;
  return q;
}

// A text as a number: an integer when it reads as one, else a finite double.
bool TextToNumber(std::string_view s, Variant& out) {
  int32_t i = 0;
  // The integer reading comes first so that "5" stays an Integer and takes part in integer
  // arithmetic instead of turning the result into a double.
  if (rtl::TryStrToInt(s, i)) {
    out = Variant(i);
    return true;
  }
  long double d = 0;
  // Finiteness is tested after narrowing, since a long double can hold a value that becomes
  // infinite as a double.
  if (rtl::TryStrToFloat(s, d) && std::isfinite(static_cast<double>(d))) {
    out = Variant(static_cast<double>(d));
    return true;
  }
  return false;
}

// The two words are matched before any number is tried. Other text counts as True when its number
// is not 0, and text that is no number returns false with out unchanged.
bool TextToBoolean(std::string_view s, bool& out) {
  if (text::SameText(s, "TRUE")) {
    out = true;
    return true;
  }
  if (text::SameText(s, "FALSE")) {
    out = false;
    return true;
  }
  Variant n;
  if (!TextToNumber(s, n)) return false;
  out = n.Kind() == TVarKind::Integer ? n.AsInteger() != 0 : n.AsDouble() != 0;
  return true;
}

}  // namespace

std::string FloatToStr(double value) {
  // Negative zero also compares equal to 0, so it prints as "0" and never reaches the format call,
  // which would give "-0".
  if (value == 0) return "0";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s(buf);
  const size_t e = s.find('E');
  if (e == std::string::npos) return s;
  // "1.5E-07" -> "1.5E-7", "1E+20" -> "1E20"
  std::string mantissa = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool negative = false;
  size_t i = 0;
  // The sign is consumed here, a plus is dropped, and the loop below strips leading zeros but
  // keeps the last digit, so the exponent cannot come out empty. For "-07", i moves past the sign
  // and the 0, leaving "7".
  if (i < exp.size() && (exp[i] == '+' || exp[i] == '-')) negative = exp[i++] == '-';
  while (i + 1 < exp.size() && exp[i] == '0') ++i;
  return mantissa + "E" + (negative ? "-" : "") + exp.substr(i);
}

std::string Variant::ToText() const {
  switch (kind_) {
    case TVarKind::Empty:
    case TVarKind::Null: return {};
    case TVarKind::Integer: return std::to_string(p_.integer);
    case TVarKind::Double: return FloatToStr(p_.real);
    case TVarKind::Currency: return rtl::CurrToStr(rtl::Currency{p_.currency});
    case TVarKind::Date:
      // FromDate and date arithmetic do not check the calendar range, so a serial outside it is
      // caught here, before formatting.
      if (!IsValidDate(p_.real)) CastError(kind_, "String");
      return rtl::DateTimeToStr(p_.real);
    case TVarKind::Text: return std::string(AsText());
    case TVarKind::Boolean: return p_.boolean ? "True" : "False";
  }
  return {};
}

double Variant::ToDouble() const {
  switch (kind_) {
    case TVarKind::Empty: return 0;
    case TVarKind::Null: CastError(kind_, "Double");
    case TVarKind::Integer: return p_.integer;
    case TVarKind::Double:
    case TVarKind::Date: return p_.real;
    case TVarKind::Currency:
      return static_cast<double>(static_cast<long double>(p_.currency) / 10000);
    case TVarKind::Boolean: return p_.boolean ? -1 : 0;
    case TVarKind::Text: {
      Variant n;
      if (!TextToNumber(AsText(), n)) CastError(kind_, "Double");
      // n is an Integer or a Double at this point, so the nested call goes one level deep and
      // cannot fail.
      return n.ToDouble();
    }
  }
  return 0;
}

int32_t Variant::ToInteger() const {
  int32_t out = 0;
  switch (kind_) {
    case TVarKind::Empty: return 0;
    case TVarKind::Null: CastError(kind_, "Integer");
    case TVarKind::Integer: return p_.integer;
    case TVarKind::Boolean: return p_.boolean ? -1 : 0;
    case TVarKind::Double:
    case TVarKind::Date:
      // Dates round like doubles instead of losing their time: 38000.75 becomes 38001.
      if (!RoundToInt32(p_.real, out)) CastError(kind_, "Integer");
      return out;
    case TVarKind::Currency: {
      const int64_t r = RoundCurrency(p_.currency);
      if (r < INT32_MIN || r > INT32_MAX) CastError(kind_, "Integer");
      return static_cast<int32_t>(r);
    }
    case TVarKind::Text: {
      Variant n;
      if (!TextToNumber(AsText(), n)) CastError(kind_, "Integer");
      // An integer text is returned directly; a fractional one is rounded, so "2.5" gives 2 and
      // "3.5" gives 4.
      if (n.Kind() == TVarKind::Integer) return n.AsInteger();
      if (!RoundToInt32(n.AsDouble(), out)) CastError(kind_, "Integer");
      return out;
    }
  }
  return 0;
}

rtl::Currency Variant::ToCurrency() const {
  // The range is checked before scaling to ten-thousandths. Capturing this makes the error name
  // the original kind, so the text "1E30" is reported as a String and not as the Double it was
  // read as.
  auto fromDouble = [this](long double v) {
    if (!std::isfinite(v) || v > kCurrencyLimit || v < -kCurrencyLimit)
      CastError(kind_, "Currency");
    return rtl::Currency::FromDouble(v);
  };
  switch (kind_) {
    case TVarKind::Empty: return rtl::Currency{0};
    case TVarKind::Null: CastError(kind_, "Currency");
    // Widening must come before the multiplication, as 2147483647 * 10000 does not fit into 32
    // bits.
    case TVarKind::Integer: return rtl::Currency{static_cast<int64_t>(p_.integer) * 10000};
    case TVarKind::Boolean: return rtl::Currency{p_.boolean ? -10000 : 0};
    case TVarKind::Currency: return rtl::Currency{p_.currency};
    case TVarKind::Double:
    case TVarKind::Date: return fromDouble(p_.real);
    case TVarKind::Text: {
      Variant n;
      if (!TextToNumber(AsText(), n)) CastError(kind_, "Currency");
      if (n.Kind() == TVarKind::Integer)
        return rtl::Currency{static_cast<int64_t>(n.AsInteger()) * 10000};
      return fromDouble(n.AsDouble());
    }
  }
  return rtl::Currency{0};
}

rtl::TDateTime Variant::ToDate() const {
  switch (kind_) {
    case TVarKind::Empty: return 0;
    case TVarKind::Null: CastError(kind_, "Date");
    case TVarKind::Integer: return p_.integer;
    case TVarKind::Boolean: return p_.boolean ? -1 : 0;
    case TVarKind::Double:
    case TVarKind::Date: return p_.real;
    case TVarKind::Currency: return ToDouble();
    case TVarKind::Text: {
      rtl::TDateTime d = 0;
      // The date reading has priority here, whereas ToNum tries a number first. Swapping the order
      // would change the result for a text that both readers accept.
      if (rtl::TryStrToDateTime(AsText(), d)) return d;
      Variant n;
      if (!TextToNumber(AsText(), n)) CastError(kind_, "Date");
      return n.ToDouble();
    }
  }
  return 0;
}

bool Variant::ToBoolean() const {
  switch (kind_) {
    case TVarKind::Empty: return false;
    case TVarKind::Null: CastError(kind_, "Boolean");
    case TVarKind::Integer: return p_.integer != 0;
    case TVarKind::Boolean: return p_.boolean;
    case TVarKind::Double:
    case TVarKind::Date: return p_.real != 0;
    case TVarKind::Currency: return p_.currency != 0;
    case TVarKind::Text: {
      bool b = false;
      if (!TextToBoolean(AsText(), b)) CastError(kind_, "Boolean");
      return b;
    }
  }
  return false;
}

std::string Variant::Describe() const {
  std::string kind = VarKindName(kind_);
  switch (kind_) {
    case TVarKind::Empty:
    case TVarKind::Null: return kind;
    case TVarKind::Text: return kind + " \"" + std::string(AsText()) + "\"";
    case TVarKind::Date:
      // ToText would throw for such a date, so the bare serial is shown and traces keep working.
      if (!IsValidDate(p_.real)) return kind + " " + FloatToStr(p_.real);
      [[fallthrough]];
    default: return kind + " " + ToText();
  }
}

// ---- operators ----

namespace {

// One operand of an arithmetic operator or comparison, as a number.
struct TNum {
  // Int also carries Booleans and Empty, and its value stays within 32 bits; the overflow
  // reasoning in CurrencyRaw and Arithmetic rests on that.
  enum Kind { Int, Curr, Dbl, Dat } kind = Int;
  int64_t i = 0;  // Int: the value; Curr: ten-thousandths
  double d = 0;   // Dbl, Dat

  double Real() const {
    switch (kind) {
      case Int: return static_cast<double>(i);
      case Curr: return static_cast<double>(static_cast<long double>(i) / 10000);
      default: return d;
    }
  }
  long double Precise() const {
    switch (kind) {
      case Int: return static_cast<long double>(i);
      case Curr: return static_cast<long double>(i) / 10000;
      default: return d;
    }
  }
  // Meaningful for Int and Curr only, since Dbl and Dat leave i at 0. A 32-bit value times 10000
  // fits easily into 64 bits.
  int64_t CurrencyRaw() const { return kind == Curr ? i : i * 10000; }
};

TNum FromNumberVariant(const Variant& v) {
  TNum n;
  switch (v.Kind()) {
    case TVarKind::Integer: n.i = v.AsInteger(); break;
    case TVarKind::Boolean: n.i = v.AsBoolean() ? -1 : 0; break;
    case TVarKind::Double:
      n.kind = TNum::Dbl;
      n.d = v.AsDouble();
      break;
    case TVarKind::Date:
      n.kind = TNum::Dat;
      n.d = v.AsDate();
      break;
    case TVarKind::Currency:
      n.kind = TNum::Curr;
      n.i = v.AsCurrency().raw;
      break;
    // Null and Text would land here as 0 too, so callers must deal with both before calling.
    default: break;  // Empty counts 0
  }
  return n;
}

// A text read as a number; beside a date a text that is no number may read as a date.
TNum ToNum(const Variant& v, bool partnerIsDate) {
  if (v.Kind() != TVarKind::Text) return FromNumberVariant(v);
  Variant n;
  // A number wins even beside a date, so a date plus the text "5" moves five days on. The date
  // reading is a second attempt, open only when the other operand is a Date.
  if (TextToNumber(v.AsText(), n)) return FromNumberVariant(n);
  rtl::TDateTime d = 0;
  if (partnerIsDate && rtl::TryStrToDateTime(v.AsText(), d)) {
    TNum r;
    r.kind = TNum::Dat;
    r.d = d;
    return r;
  }
  CastError(TVarKind::Text, partnerIsDate ? "Date" : "Double");
}

Variant CheckedDouble(double v) {
  if (!std::isfinite(v)) throw Exception("Floating point overflow");
  return Variant(v);
}

enum class Op { Add, Subtract, Multiply };

double ApplyReal(Op op, double x, double y) {
  switch (op) {
    case Op::Add: return x + y;
    case Op::Subtract: return x - y;
    case Op::Multiply: return x * y;
  }
  return 0;
}

__extension__ typedef __int128 Int128;

// Currency product: ten-thousandths times ten-thousandths, rounded half to even.
bool MultiplyCurrency(int64_t a, int64_t b, int64_t& out) {
  // The product of two 64-bit counts needs up to 127 bits and carries the factor 10000 twice, so
  // one is divided out: 1.5 * 2.5 is 15000 * 25000 = 375000000, giving 37500, or 3.75. An exact
  // half goes to the even neighbour: 3 * 5000 = 15000 gives 1 with half left over and becomes 2.
  const Int128 p = static_cast<Int128>(a) * b;
  Int128 q = p / 10000;
  const Int128 r = p % 10000;
  const Int128 twice = 2 * (r < 0 ? -r : r);
  if (twice > 10000 || (twice == 10000 && (q & 1) != 0)) q += p < 0 ? -1 : 1;
  if (q < INT64_MIN || q > INT64_MAX) return false;
  out = static_cast<int64_t>(q);
  return true;
}

Variant Arithmetic(Op op, const Variant& a, const Variant& b) {
  // Null must be settled before the Empty and text cases, or Null + "A" would fail in conversion
  // instead of giving Null.
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.IsEmpty() && b.IsEmpty()) return Variant();
  // Empty counts as text here only to choose joining. "2" + "3" gives "23", while "2" * "3" goes
  // on to the numbers and gives 6; Empty + 3 does so too and gives 3.
  const bool aText = a.Kind() == TVarKind::Text || a.IsEmpty();
  const bool bText = b.Kind() == TVarKind::Text || b.IsEmpty();
  if (op == Op::Add && aText && bText) {
    // Handing back an operand shares its block instead of copying bytes. When a is Empty, b must
    // be a Text, as two Empties have already returned.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty() || b.AsText().empty()) return a;
    if (a.AsText().empty()) return b;
    return Variant::Concat(a.AsText(), b.AsText());
  }
  const TNum x = ToNum(a, b.Kind() == TVarKind::Date);
  const TNum y = ToNum(b, a.Kind() == TVarKind::Date);

  if (x.kind == TNum::Dat || y.kind == TNum::Dat) {
    // Dates are computed on their serials. Adding gives a date, even for two dates, and so does
    // subtracting when one side is a plain number; 38010 - 38000 as two dates gives the double 10,
    // and a product is a double as well.
    const double r = ApplyReal(op, x.Real(), y.Real());
    const bool dateResult =
        op == Op::Add || (op == Op::Subtract && !(x.kind == TNum::Dat && y.kind == TNum::Dat));
    if (!std::isfinite(r)) throw Exception("Floating point overflow");
    return dateResult ? Variant::FromDate(r) : Variant(r);
  }
  if (x.kind == TNum::Dbl || y.kind == TNum::Dbl)
    return CheckedDouble(ApplyReal(op, x.Real(), y.Real()));
  if (x.kind == TNum::Curr || y.kind == TNum::Curr) {
    int64_t r = 0;
    bool overflow = false;
    switch (op) {
      case Op::Add: overflow = __builtin_add_overflow(x.CurrencyRaw(), y.CurrencyRaw(), &r); break;
      case Op::Subtract:
        overflow = __builtin_sub_overflow(x.CurrencyRaw(), y.CurrencyRaw(), &r);
        break;
      case Op::Multiply:
        // With one currency side the factor 10000 occurs once, so the plain product is already in
        // ten-thousandths: 2.5 * 3 is 25000 * 3 = 75000, or 7.5. Only two currencies need the
        // scaling in MultiplyCurrency.
        if (x.kind == TNum::Curr && y.kind == TNum::Curr) overflow = !MultiplyCurrency(x.i, y.i, r);
        else
          overflow = __builtin_mul_overflow(x.i, y.i, &r);  // ten-thousandths times a whole number
        break;
    }
    // The wrapped r is discarded and the operation is repeated on the operands as doubles.
    if (overflow) return CheckedDouble(ApplyReal(op, x.Real(), y.Real()));
    return Variant(rtl::Currency{r});
  }
  // Both sides are 32-bit values, so even the largest product, 2 to the power 62, fits into r.
  // 2147483647 + 1 therefore arrives intact and leaves as the double 2147483648.
  int64_t r = 0;
  switch (op) {
    case Op::Add: r = x.i + y.i; break;
    case Op::Subtract: r = x.i - y.i; break;
    case Op::Multiply: r = x.i * y.i; break;
  }
  if (r < INT32_MIN || r > INT32_MAX) return Variant(static_cast<double>(r));
  return Variant(static_cast<int32_t>(r));
}

// The other side of a logical operator: Empty is False, texts read "TRUE"/"FALSE" or a number.
bool LogicalOperand(const Variant& v) { return v.ToBoolean(); }

}  // namespace

Variant VarAdd(const Variant& a, const Variant& b) { return Arithmetic(Op::Add, a, b); }
Variant VarSubtract(const Variant& a, const Variant& b) { return Arithmetic(Op::Subtract, a, b); }
Variant VarMultiply(const Variant& a, const Variant& b) { return Arithmetic(Op::Multiply, a, b); }

Variant VarDivide(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  // No partner date is announced, so a text must read as a number even when the other side is a
  // Date. Two integers still divide as doubles: 7 / 2 gives 3.5.
  const double x = ToNum(a, false).Real();
  const double y = ToNum(b, false).Real();
  if (y == 0) {
    if (x == 0) throw Exception("Invalid floating point operation");
    throw Exception("Floating point division by zero");
  }
  return CheckedDouble(x / y);
}

Variant VarAnd(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.Kind() == TVarKind::Boolean || b.Kind() == TVarKind::Boolean) {
    // Both sides are converted before they are combined, so a text that does not convert raises an
    // error even when the left side is already False.
    const bool x = LogicalOperand(a);
    const bool y = LogicalOperand(b);
    return Variant(x && y);
  }
  // Without a Boolean the result is an Integer built bit by bit, 6 and 3 giving 2. Such a result
  // does not satisfy IsTrue, even when it is not 0.
  return Variant(a.ToInteger() & b.ToInteger());
}

Variant VarOr(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.Kind() == TVarKind::Boolean || b.Kind() == TVarKind::Boolean) {
    const bool x = LogicalOperand(a);
    const bool y = LogicalOperand(b);
    return Variant(x || y);
  }
  return Variant(a.ToInteger() | b.ToInteger());
}

Variant VarNot(const Variant& a) {
  switch (a.Kind()) {
    case TVarKind::Null: return a;
    case TVarKind::Boolean: return Variant(!a.AsBoolean());
    case TVarKind::Text: {
      const std::string_view s = a.AsText();
      // Only the two words are negated logically. A numeric text is inverted bitwise, so "5" gives
      // -6, and Empty, through the default case, gives -1.
      if (text::SameText(s, "TRUE") || text::SameText(s, "FALSE")) return Variant(!a.ToBoolean());
      return Variant(~a.ToInteger());
    }
    default: return Variant(~a.ToInteger());
  }
}

int VarCompare(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return 0;
    return a.IsNull() ? -1 : 1;
  }
  if (a.IsEmpty() && b.IsEmpty()) return 0;
  // Empty takes the text side only beside a Text, where AsText yields "" for it; beside a number
  // it goes on and counts as 0.
  const bool aText = a.Kind() == TVarKind::Text || (a.IsEmpty() && b.Kind() == TVarKind::Text);
  const bool bText = b.Kind() == TVarKind::Text || (b.IsEmpty() && a.Kind() == TVarKind::Text);
  if (aText && bText) {
    // Numeric texts are not converted when both sides are texts, so "10" is below "9". compare
    // promises only a sign, hence the reduction to -1, 0 or 1.
    const int c = a.AsText().compare(b.AsText());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  TNum x, y;
  // This must come before ToNum, which would raise an error for the text "TRUE". A numeric text is
  // reduced to a Boolean too, so "5" equals True, while the Integer 5 keeps its value and does
  // not.
  if (a.Kind() == TVarKind::Boolean || b.Kind() == TVarKind::Boolean) {
    // Booleans count -1 and 0; a text beside one reads as a Boolean.
    auto asNum = [](const Variant& v) {
      if (v.Kind() == TVarKind::Text) {
        TNum n;
        n.i = v.ToBoolean() ? -1 : 0;
        return n;
      }
      return FromNumberVariant(v);
    };
    x = asNum(a);
    y = asNum(b);
  } else {
    x = ToNum(a, b.Kind() == TVarKind::Date);
    y = ToNum(b, a.Kind() == TVarKind::Date);
  }
  if (x.kind == TNum::Int && y.kind == TNum::Int) return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
  if ((x.kind == TNum::Int || x.kind == TNum::Curr) &&
      (y.kind == TNum::Int || y.kind == TNum::Curr)) {
    // Counting both sides in ten-thousandths keeps the comparison exact, with no floating-point
    // rounding: 12.5 against 12 is 125000 against 120000.
    const int64_t p = x.CurrencyRaw(), q = y.CurrencyRaw();
    return p < q ? -1 : (p > q ? 1 : 0);
  }
  const long double p = x.Precise(), q = y.Precise();
  return p < q ? -1 : (p > q ? 1 : 0);
}

}  // namespace corvinel
