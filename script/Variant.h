#pragma once
// The tagged value that the rule scripts compute on (and the analysis keeps land fields in): one of
// Empty, Null, 32-bit integer, double, currency, date, 8-bit text and Boolean, with the runtime's
// conversion and arithmetic rules. Texts are shared and immutable, so copying a value is cheap.
//
// The rules, in short:
// - Texts: Empty and Null read as ""; integers plainly; doubles with 15 significant digits
//   ("0.1", "1E20"); currency shortest ("12.5"); dates in the locale ("1/15/2005",
//   "1/15/2005 10:30:00 AM"); Booleans "True"/"False".
// - Numbers from texts: an integer when the text reads as one, else a double; anything else is
//   an EConvertError "Could not convert variant of type (String) into type (Double)".
//   Booleans count -1 (True) and 0 (False); Empty counts 0; Null converts to nothing.
// - + - *: Null on either side gives Null; two Empties give Empty; two texts are joined by "+"
//   (Empty joins as ""). Otherwise both sides become numbers (a text beside a date may also read
//   as a date) and: a date with a number gives a date (date - date gives a double); else a double
//   on either side gives a double; else currency with currency or integer gives currency; else
//   integer. Integer or currency results that overflow become doubles; a double that overflows
//   raises "Floating point overflow".
// - /: always divides doubles; by zero raises "Floating point division by zero" (0/0 "Invalid
//   floating point operation"); Null gives Null.
// - AND OR: Null gives Null; with a Boolean on either side logical (the other side converted to
//   a Boolean: "TRUE"/"FALSE" in any case, a number is True when not 0, Empty is False); else
//   bitwise on integers. NOT: logical for a Boolean (or a text "TRUE"/"FALSE"), else bitwise.
// - Comparisons: Null equals only Null and is below everything; Empty compares as the other
//   side's zero ("" for a text); two texts compare byte by byte; a text beside a date reads as a
//   number or else a date, beside a Boolean as a Boolean, beside a number as a number; Booleans
//   compare as -1 and 0; numbers and dates compare by value.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {

enum class TVarKind : uint8_t { Empty, Null, Integer, Double, Currency, Date, Text, Boolean };

// "Empty", "Null", "Integer", "Double", "Currency", "Date", "String", "Boolean".
const char* VarKindName(TVarKind kind);

class Variant {
 public:
  Variant() noexcept { p_.currency = 0; }
  Variant(int32_t value) noexcept : kind_(TVarKind::Integer) { p_.integer = value; }
  Variant(double value) noexcept : kind_(TVarKind::Double) { p_.real = value; }
  Variant(bool value) noexcept : kind_(TVarKind::Boolean) {
    p_.currency = 0;
    p_.boolean = value;
  }
  Variant(rtl::Currency value) noexcept : kind_(TVarKind::Currency) { p_.currency = value.raw; }
  Variant(std::string_view text);
  Variant(const char* text) : Variant(std::string_view(text)) {}
  Variant(const std::string& text) : Variant(std::string_view(text)) {}
  static Variant Null() noexcept;
  static Variant FromDate(rtl::TDateTime date) noexcept;

  Variant(const Variant& other) noexcept : kind_(other.kind_), p_(other.p_) { AddRef(); }
  Variant(Variant&& other) noexcept : kind_(other.kind_), p_(other.p_) {
    other.kind_ = TVarKind::Empty;
    other.p_.currency = 0;
  }
  Variant& operator=(const Variant& other) noexcept {
    other.AddRef();  // before Release: other may be this
    Release();
    kind_ = other.kind_;
    p_ = other.p_;
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      Release();
      kind_ = other.kind_;
      p_ = other.p_;
      other.kind_ = TVarKind::Empty;
      other.p_.currency = 0;
    }
    return *this;
  }
  ~Variant() { Release(); }

  TVarKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == TVarKind::Empty; }
  bool IsNull() const { return kind_ == TVarKind::Null; }
  // True only for the Boolean True: the one value that makes IF, WHILE and a rule fire.
  bool IsTrue() const { return kind_ == TVarKind::Boolean && p_.boolean; }
  void Clear() noexcept { *this = Variant(); }

  // The stored payload of each kind (0, "" or false when the value is of another kind).
  int32_t AsInteger() const { return kind_ == TVarKind::Integer ? p_.integer : 0; }
  double AsDouble() const { return kind_ == TVarKind::Double ? p_.real : 0; }
  rtl::Currency AsCurrency() const {
    return rtl::Currency{kind_ == TVarKind::Currency ? p_.currency : 0};
  }
  rtl::TDateTime AsDate() const { return kind_ == TVarKind::Date ? p_.real : 0; }
  bool AsBoolean() const { return kind_ == TVarKind::Boolean && p_.boolean; }
  std::string_view AsText() const {
    if (kind_ != TVarKind::Text || !p_.text) return {};
    return {p_.text->Data(), p_.text->size};
  }

  // Conversions; each throws EConvertError when the value does not convert.
  std::string ToText() const;
  double ToDouble() const;
  int32_t ToInteger() const;  // fractions rounded, halves to the even neighbour
  rtl::Currency ToCurrency() const;
  rtl::TDateTime ToDate() const;
  bool ToBoolean() const;

  // Kind and payload identical (not the script's "="; that is VarCompare). For tests and caches.
  friend bool operator==(const Variant& a, const Variant& b);
  // "Integer 5", "String \"ABC\"", ... for test output and traces.
  std::string Describe() const;

  // Joins two texts into one new text.
  static Variant Concat(std::string_view a, std::string_view b);

 private:
  // Shared text: a reference count, the length, then the bytes.
  struct TTextRep {
    std::atomic<int32_t> refs;
    size_t size;
    char* Data() { return reinterpret_cast<char*>(this + 1); }
  };
  union Payload {
    int32_t integer;
    double real;  // Double and Date
    int64_t currency;
    bool boolean;
    TTextRep* text;  // nullptr for ""
  };
  TVarKind kind_ = TVarKind::Empty;
  Payload p_;

  void AddRef() const noexcept {
    if (kind_ == TVarKind::Text && p_.text) AddRef(p_.text);
  }
  void Release() noexcept {
    if (kind_ == TVarKind::Text && p_.text) Drop(p_.text);
  }
  static void AddRef(TTextRep* rep) noexcept { rep->refs.fetch_add(1, std::memory_order_relaxed); }
  static void Drop(TTextRep* rep) noexcept;
  static TTextRep* MakeText(size_t size);
};

Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSubtract(const Variant& a, const Variant& b);
Variant VarMultiply(const Variant& a, const Variant& b);
Variant VarDivide(const Variant& a, const Variant& b);
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
// -1, 0 or 1 by the comparison rules above.
int VarCompare(const Variant& a, const Variant& b);

// The runtime's general float text: 15 significant digits, "1E20" and "1E-5" beyond the fixed range.
std::string FloatToStr(double value);

}  // namespace corvinel
