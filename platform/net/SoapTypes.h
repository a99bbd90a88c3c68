#pragma once
// Remotable types: C++ classes whose members travel as SOAP values. Each class describes
// itself once in a member table (TClassInfo): its wire type name and namespace, and per member
// the name, the wire name and how to read and write it. Member kinds:
//   std::u16string (wide text, UTF-8 on the wire), std::string (8-bit text), std::int32_t,
//   std::int64_t, bool, double, enumerations (by value name, see TEnumInfo),
//   std::unique_ptr<T> of a remotable T (an owned object), arrays (TArrayInfo) of any of
//   these, and TOptional<...> of any of these (written only while its specified mark is set).
//
//   class SearchCriteria : public net::TRemotable {
//    public:
//     net::TOptional<std::u16string> firstName;
//     static const net::TClassInfo& SoapClass();
//     const net::TClassInfo& SoapType() const override { return SoapClass(); }
//   };
//   const net::TClassInfo& SearchCriteria::SoapClass() {
//     static const auto info = net::TClassInfo::Of<SearchCriteria>("SearchCriteria", kNs)
//         .Member("firstName", &SearchCriteria::firstName);
//     return info;
//   }
//
// Reading takes the member's declared type (never the xsi:type) and leaves a member that the
// message lacks empty: empty text, 0, false, no object, no items, specified mark clear.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/net/SoapValue.h"
#include "platform/rtl/Exception.h"

namespace corvinel::net {

class TClassInfo;

// Base of every remotable class.
class TRemotable {
 public:
  virtual ~TRemotable() = default;
  // The member table of the object's own class (what is written).
  virtual const TClassInfo& SoapType() const = 0;
};

// A member with a specified mark: assigning a value sets the mark; only marked members are
// written. Reading a message marks the members it carries.
template <class T>
class TOptional {
 public:
  TOptional() = default;
  template <class U>
  requires(!std::same_as<std::remove_cvref_t<U>, TOptional> &&
           std::assignable_from<T&, U&&>) TOptional&
  operator=(U&& value) {
    value_ = std::forward<U>(value);
    specified_ = true;
    return *this;
  }
  const T& Value() const { return value_; }
  T& Value() { return value_; }  // changing the value in place keeps the mark as it is
  bool Specified() const { return specified_; }
  void Clear() {
    value_ = T();
    specified_ = false;
  }

 private:
  T value_{};
  bool specified_ = false;
};

// An array of owned objects.
template <class T>
using TArray = std::vector<std::unique_ptr<T>>;

// An enumeration travels as the name of its value; Names[i] is the name of value i.
struct TEnumInfo {
  TQName Type;
  std::vector<std::string> Names;
};

// An array type. A SOAP-encoded array is one element with SOAP-ENC:arrayType and an "item"
// element per item; an inline array is the items as repeated elements of the member's name
// directly inside the parent, with no wrapping element.
struct TArrayInfo {
  TQName Type;
  bool Inline = false;
};

// ---- Values of each kind to and from TSoapValue ----

TSoapValue ToSoap(const std::u16string& value);
TSoapValue ToSoap(const char16_t* value);
TSoapValue ToSoap(const std::string& value);  // 8-bit text
TSoapValue ToSoap(const char* value);
TSoapValue ToSoap(std::int32_t value);
TSoapValue ToSoap(std::int64_t value);
TSoapValue ToSoap(bool value);
TSoapValue ToSoap(double value);

// Read a value into `out`; nil gives the empty value. Texts that are no number or Boolean
// throw EConvertError; a struct or array where a simple value belongs throws Exception.
void FromSoap(const TSoapValue& value, std::u16string& out);
void FromSoap(const TSoapValue& value, std::string& out);
void FromSoap(const TSoapValue& value, std::int32_t& out);
void FromSoap(const TSoapValue& value, std::int64_t& out);
void FromSoap(const TSoapValue& value, bool& out);
void FromSoap(const TSoapValue& value, double& out);

// The wire type of a simple C++ type.
template <class T>
TQName SoapTypeOf();
template <>
inline TQName SoapTypeOf<std::u16string>() {
  return XsdType("string");
}
template <>
inline TQName SoapTypeOf<std::string>() {
  return XsdType("string");
}
template <>
inline TQName SoapTypeOf<std::int32_t>() {
  return XsdType("int");
}
template <>
inline TQName SoapTypeOf<std::int64_t>() {
  return XsdType("long");
}
template <>
inline TQName SoapTypeOf<bool>() {
  return XsdType("boolean");
}
template <>
inline TQName SoapTypeOf<double>() {
  return XsdType("double");
}

template <class T>
concept Remotable = std::derived_from<T, TRemotable>;

// ---- The member table ----

// One member: how it goes into a struct value and comes out of one. Write adds the member's
// element(s) to the struct (nothing for an optional member that is not marked); Read takes
// them from a struct and leaves the member alone when the struct has none.
struct TMemberInfo {
  std::string Name;
  std::string WireName;
  std::function<void(const TRemotable& object, TSoapValue& parent, const std::string& wireName)>
      Write;
  std::function<void(TRemotable& object, const TSoapValue& parent, const std::string& wireName)>
      Read;
};

class TClassInfo {
 public:
  using TFactory = std::function<std::unique_ptr<TRemotable>()>;
  TClassInfo(std::string wireName, std::string wireNamespace, TFactory create);

  template <Remotable C>
  static TClassInfo Of(std::string wireName, std::string wireNamespace) {
    return TClassInfo(std::move(wireName), std::move(wireNamespace),
                      [] { return std::unique_ptr<TRemotable>(new C()); });
  }

  // Takes over the members of a base class (they come first, as declared there).
  TClassInfo& Inherit(const TClassInfo& base);
  // A field: text, number, Boolean, owned object, or TOptional of these.
  template <class C, class F>
  TClassInfo& Member(std::string name, F C::*field);
  // An enumeration field (E or TOptional<E>).
  template <class C, class F>
  TClassInfo& Member(std::string name, F C::*field, const TEnumInfo& type);
  // An array field (std::vector of values or objects, or TOptional of one).
  template <class C, class F>
  TClassInfo& Member(std::string name, F C::*field, const TArrayInfo& type);
  // A member read and written through functions: V getter(const C&) and setter(C&, V), each a
  // member function pointer or a callable: .Property<cResponse, std::string>("mUID",
  // &cResponse::GetmUID, &cResponse::SetmUID). V is a simple type.
  template <class C, class V, class Getter, class Setter>
  TClassInfo& Property(std::string name, Getter getter, Setter setter);
  TClassInfo& Add(TMemberInfo member);
  // A different name on the wire for a member already listed ("file" for file_).
  TClassInfo& ExternalName(std::string_view memberName, std::string wireName);

  const TQName& Type() const { return type_; }
  const std::vector<TMemberInfo>& Members() const { return members_; }
  std::unique_ptr<TRemotable> Create() const { return create_(); }

  TSoapValue ToSoap(const TRemotable& object) const;  // a struct typed with Type()
  // Fills the members from a struct; a nil or empty simple value fills nothing; an array or
  // other simple text throws Exception.
  void FromSoap(const TSoapValue& value, TRemotable& object) const;

 private:
  TQName type_;
  TFactory create_;
  std::vector<TMemberInfo> members_;
};

// ---- Owned objects ----

template <Remotable T>
TSoapValue ToSoap(const std::unique_ptr<T>& object) {
  if (!object) return TSoapValue();
  return object->SoapType().ToSoap(*object);
}
template <Remotable T>
TSoapValue ToSoap(const T& object) {
  return object.SoapType().ToSoap(object);
}
template <Remotable T>
void FromSoap(const TSoapValue& value, std::unique_ptr<T>& out) {
  out.reset();
  if (value.IsNil()) return;
  auto object = std::make_unique<T>();
  T::SoapClass().FromSoap(value, *object);
  out = std::move(object);
}
template <class T>
requires Remotable<typename T::element_type> TQName SoapTypeOfObject() {
  return T::element_type::SoapClass().Type();
}

// ---- Enumerations ----

// Throws Exception for a value outside the names; reading an unknown name throws EConvertError.
TSoapValue EnumToSoap(int value, const TEnumInfo& type);
int EnumFromSoap(const TSoapValue& value, const TEnumInfo& type);
template <class E>
requires std::is_enum_v<E> TSoapValue ToSoap(E value, const TEnumInfo& type) {
  return EnumToSoap(static_cast<int>(value), type);
}
template <class E>
requires std::is_enum_v<E>
void FromSoap(const TSoapValue& value, E& out, const TEnumInfo& type) {
  out = value.IsNil() ? E{} : static_cast<E>(EnumFromSoap(value, type));
}

// ---- Arrays ----

namespace detail {
template <class T>
TQName ItemType() {
  if constexpr (requires { typename T::element_type; }) return SoapTypeOfObject<T>();
  else return SoapTypeOf<T>();
}
}  // namespace detail

// A SOAP-encoded array value (Inline is the caller's business: see AddArray below).
template <class T>
TSoapValue ToSoap(const std::vector<T>& items, const TArrayInfo& type) {
  TSoapValue array = TSoapValue::Array(detail::ItemType<T>());
  for (const T& item : items) array.Append(ToSoap(item));
  return array;
}
// Items of an array value; a struct counts as its members, one simple value as one item.
void CollectItems(const TSoapValue& value, std::vector<const TSoapValue*>& out);
template <class T>
void FromSoap(const TSoapValue& value, std::vector<T>& out, const TArrayInfo&) {
  out.clear();
  std::vector<const TSoapValue*> items;
  CollectItems(value, items);
  for (const TSoapValue* item : items) {
    T v{};
    FromSoap(*item, v);
    out.push_back(std::move(v));
  }
}

// Adds an array under `name` to a struct: one element, or for an inline array one element
// per item.
template <class T>
void AddArray(TSoapValue& parent, const std::string& name, const std::vector<T>& items,
              const TArrayInfo& type) {
  if (!type.Inline) {
    parent.Add(name, ToSoap(items, type));
    return;
  }
  for (const T& item : items) parent.Add(name, ToSoap(item));
}
// Reads an array named `name` from a struct; false when the struct has none.
template <class T>
bool ReadArray(const TSoapValue& parent, std::string_view name, std::vector<T>& out,
               const TArrayInfo& type) {
  out.clear();
  if (!type.Inline) {
    const TSoapValue* value = parent.Find(name);
    if (value == nullptr) return false;
    FromSoap(*value, out, type);
    return true;
  }
  std::vector<const TSoapValue*> elements = parent.FindAll(name);
  // A peer may send an inline array as one SOAP-encoded array all the same.
  if (elements.size() == 1 && elements[0]->Kind() == TSoapValue::TKind::Array) {
    FromSoap(*elements[0], out, type);
    return true;
  }
  for (const TSoapValue* element : elements) {
    T v{};
    FromSoap(*element, v);
    out.push_back(std::move(v));
  }
  return !elements.empty();
}

// ---- Member table templates ----

namespace detail {
template <class F>
struct OptionalOf {
  using type = void;
};
template <class F>
struct OptionalOf<TOptional<F>> {
  using type = F;
};
template <class F>
constexpr bool kIsOptional = !std::is_void_v<typename OptionalOf<F>::type>;

// How a value of one kind goes into a struct under a wire name and comes out of it
// (Get: false when the struct has no such member).
template <class V>
struct TPlainCodec {
  void Put(TSoapValue& parent, const std::string& wire, const V& v) const {
    parent.Add(wire, net::ToSoap(v));
  }
  bool Get(const TSoapValue& parent, const std::string& wire, V& v) const {
    const TSoapValue* value = parent.Find(wire);
    if (value == nullptr) return false;
    net::FromSoap(*value, v);
    return true;
  }
};
template <class V>
struct TEnumCodec {
  TEnumInfo type;
  void Put(TSoapValue& parent, const std::string& wire, const V& v) const {
    parent.Add(wire, net::ToSoap(v, type));
  }
  bool Get(const TSoapValue& parent, const std::string& wire, V& v) const {
    const TSoapValue* value = parent.Find(wire);
    if (value == nullptr) return false;
    net::FromSoap(*value, v, type);
    return true;
  }
};
template <class V>
struct TArrayCodec {
  TArrayInfo type;
  void Put(TSoapValue& parent, const std::string& wire, const V& v) const {
    net::AddArray(parent, wire, v, type);
  }
  bool Get(const TSoapValue& parent, const std::string& wire, V& v) const {
    return net::ReadArray(parent, wire, v, type);
  }
};

template <class F>
using ValueOf = std::conditional_t<kIsOptional<F>, typename OptionalOf<F>::type, F>;

template <class C, class F, class Codec>
TMemberInfo FieldMember(std::string name, F C::*field, Codec codec) {
  TMemberInfo m;
  m.WireName = name;
  m.Name = std::move(name);
  m.Write = [field, codec](const TRemotable& object, TSoapValue& parent, const std::string& wire) {
    const F& f = static_cast<const C&>(object).*field;
    if constexpr (kIsOptional<F>) {
      if (f.Specified()) codec.Put(parent, wire, f.Value());
    } else {
      codec.Put(parent, wire, f);
    }
  };
  m.Read = [field, codec](TRemotable& object, const TSoapValue& parent, const std::string& wire) {
    F& f = static_cast<C&>(object).*field;
    if constexpr (kIsOptional<F>) {
      ValueOf<F> v{};
      if (codec.Get(parent, wire, v)) f = std::move(v);
    } else {
      codec.Get(parent, wire, f);
    }
  };
  return m;
}
}  // namespace detail

template <class C, class F>
TClassInfo& TClassInfo::Member(std::string name, F C::*field) {
  return Add(
      detail::FieldMember(std::move(name), field, detail::TPlainCodec<detail::ValueOf<F>>{}));
}

template <class C, class F>
TClassInfo& TClassInfo::Member(std::string name, F C::*field, const TEnumInfo& type) {
  return Add(
      detail::FieldMember(std::move(name), field, detail::TEnumCodec<detail::ValueOf<F>>{type}));
}

template <class C, class F>
TClassInfo& TClassInfo::Member(std::string name, F C::*field, const TArrayInfo& type) {
  return Add(
      detail::FieldMember(std::move(name), field, detail::TArrayCodec<detail::ValueOf<F>>{type}));
}

template <class C, class V, class Getter, class Setter>
TClassInfo& TClassInfo::Property(std::string name, Getter getter, Setter setter) {
  TMemberInfo m;
  m.WireName = name;
  m.Name = std::move(name);
  m.Write = [getter](const TRemotable& object, TSoapValue& parent, const std::string& wire) {
    V v = std::invoke(getter, static_cast<const C&>(object));
    parent.Add(wire, net::ToSoap(v));
  };
  m.Read = [setter](TRemotable& object, const TSoapValue& parent, const std::string& wire) {
    const TSoapValue* value = parent.Find(wire);
    if (value == nullptr) return;
    V v{};
    net::FromSoap(*value, v);
    std::invoke(setter, static_cast<C&>(object), std::move(v));
  };
  return Add(std::move(m));
}

// ---- The parts of an RPC message ----

// The named values of a request (the parameters, in declaration order) or of an answer (the
// return value first, then out parameters). Absent parts read as empty values.
class TSoapParts {
 public:
  TSoapParts() : values_(TSoapValue::Struct()) {}
  explicit TSoapParts(TSoapValue structValue) : values_(std::move(structValue)) {}

  template <class T>
  TSoapParts& Add(const std::string& name, const T& value) {
    values_.Add(name, net::ToSoap(value));
    return *this;
  }
  template <class E>
  requires std::is_enum_v<E> TSoapParts& Add(const std::string& name, E value,
                                             const TEnumInfo& type) {
    values_.Add(name, net::ToSoap(value, type));
    return *this;
  }
  template <class T>
  TSoapParts& Add(const std::string& name, const std::vector<T>& items, const TArrayInfo& type) {
    net::AddArray(values_, name, items, type);
    return *this;
  }
  TSoapParts& AddValue(const std::string& name, TSoapValue value) {
    values_.Add(name, std::move(value));
    return *this;
  }

  const TSoapValue& Values() const { return values_; }  // a struct
  bool Empty() const { return values_.Members().empty(); }
  const TSoapValue* Find(std::string_view name) const { return values_.Find(name); }
  // The first part (an answer's return value), nil when there is none.
  const TSoapValue& Return() const;
  const std::string& ReturnName() const;  // its element name, "" when none

  template <class T>
  T Get(std::string_view name) const {
    T v{};
    if (const TSoapValue* value = Find(name)) net::FromSoap(*value, v);
    return v;
  }
  template <class E>
  requires std::is_enum_v<E> E Get(std::string_view name, const TEnumInfo& type)
  const {
    E v{};
    if (const TSoapValue* value = Find(name)) net::FromSoap(*value, v, type);
    return v;
  }
  template <class T>
  std::vector<T> Get(const std::string& name, const TArrayInfo& type) const {
    std::vector<T> v;
    net::ReadArray(values_, name, v, type);
    return v;
  }

  template <class T>
  T ReturnAs() const {
    T v{};
    net::FromSoap(Return(), v);
    return v;
  }
  template <class E>
  requires std::is_enum_v<E> E ReturnAs(const TEnumInfo& type)
  const {
    E v{};
    net::FromSoap(Return(), v, type);
    return v;
  }
  // An array result: for an inline array every part named like the first one.
  template <class T>
  std::vector<T> ReturnAs(const TArrayInfo& type) const {
    return Get<T>(ReturnName(), type);
  }

 private:
  TSoapValue values_;
};

}  // namespace corvinel::net
