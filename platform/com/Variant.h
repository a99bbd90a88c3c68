#pragma once
// The value that dispatch calls and events pass: empty, 16/32-bit integer, double, COM Boolean,
// wide string or a dispatch object. Conversions follow the platform's coercion rules and throw
// EVariantError (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW) when a value does not fit.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace corvinel::com {

class IDispatch;

// COM Boolean: true is -1, false 0; any non-zero value reads as true.
using VariantBool = std::int16_t;
constexpr VariantBool VARIANT_TRUE = -1;
constexpr VariantBool VARIANT_FALSE = 0;
constexpr VariantBool ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
constexpr bool FromVariantBool(VariantBool v) { return v != 0; }

enum class VarType { Empty, Int16, Int32, Double, Bool, String, Dispatch };

class Variant {
 public:
  Variant() = default;
  Variant(std::int16_t v) : value_(v) {}
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(TBoolBox{ToVariantBool(v)}) {}
  Variant(std::u16string v) : value_(std::move(v)) {}
  Variant(const char16_t* v) : value_(std::u16string(v)) {}
  Variant(std::shared_ptr<IDispatch> v);
  // 8-bit text becomes a wide string through the system code page.
  static Variant FromAnsi(std::string_view ansi);
  // A COM Boolean as the caller passed it (non-zero values other than -1 are kept).
  static Variant FromRawBool(VariantBool raw) {
    Variant v;
    v.value_ = TBoolBox{raw};
    return v;
  }

  VarType Type() const { return static_cast<VarType>(value_.index()); }
  bool IsEmpty() const { return Type() == VarType::Empty; }
  // The raw COM Boolean of a Bool value (EVariantError for another type).
  VariantBool RawBool() const;

  std::int16_t ToInt16() const;
  std::int32_t ToInt32() const;
  double ToDouble() const;
  bool ToBool() const;
  // Numbers in plain decimal ("." as separator), Booleans "True"/"False", empty "".
  std::u16string ToWide() const;
  std::string ToAnsi() const;  // ToWide through the system code page; "?" for what it lacks
  std::shared_ptr<IDispatch> ToDispatch() const;  // null for Empty

  // Same type and value (Booleans compare by truth).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct TBoolBox {
    VariantBool raw;
    friend bool operator==(const TBoolBox&, const TBoolBox&) = default;
  };
  std::variant<std::monostate, std::int16_t, std::int32_t, double, TBoolBox, std::u16string,
               std::shared_ptr<IDispatch>>
      value_;
};

}  // namespace corvinel::com
