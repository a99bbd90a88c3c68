#pragma once
// One value of a SOAP 1.1 RPC/encoded message, as it stands on the wire: a simple value (its
// text), a struct (named members in order, a name may repeat for inline arrays), an array
// (items in order) or nil. Each carries its xsi:type when it has one. Simple text is UTF-8;
// the typed accessors convert (wide text as UTF-16, 8-bit text through Windows-1252).
// The typed layer (SoapTypes.h) maps remotable classes to and from these values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::net {

inline constexpr char kSoapEnvNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char kSoapEncNs[] = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";
inline constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";

// A qualified name: a wire type such as {http://www.w3.org/2001/XMLSchema}string.
struct TQName {
  std::string Namespace;
  std::string Name;
  bool Empty() const { return Name.empty(); }
  bool operator==(const TQName&) const = default;
};

// XML Schema type names of the simple values.
TQName XsdType(std::string_view name);

struct TSoapMember;

class TSoapValue {
 public:
  enum class TKind { Nil, Simple, Struct, Array };

  TSoapValue();  // nil
  ~TSoapValue();
  TSoapValue(const TSoapValue&);
  TSoapValue(TSoapValue&&) noexcept;
  TSoapValue& operator=(const TSoapValue&);
  TSoapValue& operator=(TSoapValue&&) noexcept;

  // A simple value from its wire text (UTF-8) with its type (may be empty: untyped).
  static TSoapValue Simple(std::string utf8Text, TQName type = {});
  static TSoapValue String(std::u16string_view wide);   // xsd:string, wide text
  static TSoapValue AnsiString(std::string_view ansi);  // xsd:string, 8-bit Windows-1252 text
  static TSoapValue Int(std::int32_t value);            // xsd:int
  static TSoapValue Long(std::int64_t value);           // xsd:long
  static TSoapValue Boolean(bool value);                // xsd:boolean: "true" / "false"
  static TSoapValue Double(double value);               // xsd:double, shortest exact text
  static TSoapValue Struct(TQName type = {});
  // An array; itemType is what SOAP-ENC:arrayType names (empty: xsd:anyType).
  static TSoapValue Array(TQName itemType = {});

  TKind Kind() const { return kind_; }
  bool IsNil() const { return kind_ == TKind::Nil; }
  const TQName& Type() const { return type_; }  // the xsi:type, empty when none
  void SetType(TQName type) { type_ = std::move(type); }

  // Simple values. Text() is the wire text (UTF-8); a nil value reads as "". The number and
  // Boolean readers trim blanks and throw EConvertError on text that is not one; any accessor
  // used on a struct or array throws Exception.
  const std::string& Text() const;
  // The text as characters. A value typed xsd:base64Binary (or SOAP-ENC:base64), which some
  // peers send for text that is not ASCII, is decoded and its bytes read as UTF-8.
  std::string TextUtf8() const;
  std::u16string AsWide() const;
  std::string AsAnsi() const;  // a character Windows-1252 lacks becomes "?"
  std::int32_t AsInt() const;
  std::int64_t AsLong() const;
  bool AsBoolean() const;   // "true"/"1" or "false"/"0"
  double AsDouble() const;  // also "INF", "-INF", "NaN"

  // Struct members, in order. Add appends (a repeated name is an inline array) and returns
  // the stored value.
  TSoapValue& Add(std::string name, TSoapValue value);
  const std::vector<TSoapMember>& Members() const { return members_; }
  const TSoapValue* Find(std::string_view name) const;  // first member of that name, or null
  std::vector<const TSoapValue*> FindAll(std::string_view name) const;

  // Array items, in order; ItemType() is the arrayType's element type (empty when unknown).
  TSoapValue& Append(TSoapValue item);
  const std::vector<TSoapValue>& Items() const { return items_; }
  const TQName& ItemType() const { return itemType_; }

 private:
  TKind kind_ = TKind::Nil;
  TQName type_;
  std::string text_;
  std::vector<TSoapMember> members_;
  std::vector<TSoapValue> items_;
  TQName itemType_;
};

struct TSoapMember {
  std::string Name;  // the element's local name
  TSoapValue Value;
};

}  // namespace corvinel::net
