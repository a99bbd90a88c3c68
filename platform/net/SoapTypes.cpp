/*
 * Converts C++ values to TSoapValue trees and back, as the non-template half of the member tables.
 * TClassInfo drives it: writing and reading walk the same member list, and each entry's Write or
 * Read function handles its own wire name. Those functions lead back to the simple, enumeration
 * and array conversions here, or to another class's table for an owned object, so nested data is
 * handled by recursion. A table is built by chained calls, each working on the members listed so
 * far, which makes their order matter.
 */
#include "platform/net/SoapTypes.h"

#include "platform/text/Text.h"

namespace corvinel::net {

// ---- Simple values ----

TSoapValue ToSoap(const std::u16string& value) { return TSoapValue::String(value); }
// A null pointer becomes empty text, not nil. The check is needed because a string view cannot be
// built from a null pointer.
TSoapValue ToSoap(const char16_t* value) {
  return TSoapValue::String(value ? std::u16string_view(value) : std::u16string_view());
}
TSoapValue ToSoap(const std::string& value) { return TSoapValue::AnsiString(value); }
// Without this overload a string literal would go to the bool one, since pointer to bool is a
// standard conversion and beats the user-defined one to std::string.
TSoapValue ToSoap(const char* value) {
  return TSoapValue::AnsiString(value ? std::string_view(value) : std::string_view());
}
TSoapValue ToSoap(std::int32_t value) { return TSoapValue::Int(value); }
TSoapValue ToSoap(std::int64_t value) { return TSoapValue::Long(value); }
TSoapValue ToSoap(bool value) { return TSoapValue::Boolean(value); }
TSoapValue ToSoap(double value) { return TSoapValue::Double(value); }

// Here and in the overloads below, nil overwrites out with the empty value instead of leaving what
// it held.
void FromSoap(const TSoapValue& value, std::u16string& out) {
  out = value.IsNil() ? std::u16string() : value.AsWide();
}
void FromSoap(const TSoapValue& value, std::string& out) {
  out = value.IsNil() ? std::string() : value.AsAnsi();
}
void FromSoap(const TSoapValue& value, std::int32_t& out) {
  out = value.IsNil() ? 0 : value.AsInt();
}
void FromSoap(const TSoapValue& value, std::int64_t& out) {
  out = value.IsNil() ? 0 : value.AsLong();
}
void FromSoap(const TSoapValue& value, bool& out) {
  out = value.IsNil() ? false : value.AsBoolean();
}
void FromSoap(const TSoapValue& value, double& out) {
  out = value.IsNil() ? 0.0 : value.AsDouble();
}

// ---- Enumerations ----

TSoapValue EnumToSoap(int value, const TEnumInfo& type) {
  // The value is an index into Names, so enumerators must run from 0 without gaps: with three
  // names, 0 to 2 pass and 3 throws. Testing for negatives first keeps the cast from turning them
  // into huge indexes.
  if (value < 0 || static_cast<size_t>(value) >= type.Names.size())
    throw Exception("Invalid value " + std::to_string(value) + " of enumeration " + type.Type.Name);
  return TSoapValue::Simple(type.Names[static_cast<size_t>(value)], type.Type);
}

int EnumFromSoap(const TSoapValue& value, const TEnumInfo& type) {
  // The text must match a name exactly, including case and blanks. If a name is listed twice, the
  // lower value is returned.
  const std::string& text = value.Text();
  for (size_t i = 0; i < type.Names.size(); ++i)
    if (type.Names[i] == text) return static_cast<int>(i);
  // At most 64 bytes of the peer's text go into the message.
  throw EConvertError("'" + text::Utf8ToAnsi(text.substr(0, 64)) + "' is not a valid " +
                      type.Type.Name + " value");
}

// ---- Arrays ----

void CollectItems(const TSoapValue& value, std::vector<const TSoapValue*>& out) {
  // Appends to out without clearing it. The pointers refer into value, so they are good only while
  // it lives unchanged.
  switch (value.Kind()) {
    case TSoapValue::TKind::Nil: return;
    case TSoapValue::TKind::Array:
      for (const TSoapValue& item : value.Items()) out.push_back(&item);
      return;
    case TSoapValue::TKind::Struct:
      // A peer that writes an array without SOAP-ENC markup: its elements are the items.
      for (const TSoapMember& m : value.Members()) out.push_back(&m.Value);
      return;
    case TSoapValue::TKind::Simple:
      // An empty element is an empty array; other text is one item.
      if (text::Trim(value.Text()).empty()) return;
      out.push_back(&value);
      return;
  }
}

// ---- Classes ----

TClassInfo::TClassInfo(std::string wireName, std::string wireNamespace, TFactory create)
    : type_{std::move(wireNamespace), std::move(wireName)}, create_(std::move(create)) {}

TClassInfo& TClassInfo::Inherit(const TClassInfo& base) {
  // The base's members are copied to the front, wherever in the chain the call stands: c with base
  // a, b gives a, b, c. Members added to the base later are not picked up.
  members_.insert(members_.begin(), base.members_.begin(), base.members_.end());
  return *this;
}

TClassInfo& TClassInfo::Add(TMemberInfo member) {
  members_.push_back(std::move(member));
  return *this;
}

// Must follow the call that lists the member. It matches Name, which stays as it is, so a member
// can be renamed again. Renaming an inherited member leaves the base's table alone, as Inherit
// copied it.
TClassInfo& TClassInfo::ExternalName(std::string_view memberName, std::string wireName) {
  for (TMemberInfo& m : members_) {
    if (m.Name == memberName) {
      m.WireName = std::move(wireName);
      return *this;
    }
  }
  throw Exception("Remotable type " + type_.Name + " has no member " + std::string(memberName));
}

TSoapValue TClassInfo::ToSoap(const TRemotable& object) const {
  TSoapValue value = TSoapValue::Struct(type_);
  // Elements are written in table order. The entries cast object to their class unchecked, so it
  // must be an instance of the class this table describes.
  for (const TMemberInfo& m : members_) m.Write(object, value, m.WireName);
  return value;
}

void TClassInfo::FromSoap(const TSoapValue& value, TRemotable& object) const {
  switch (value.Kind()) {
    case TSoapValue::TKind::Nil: return;
    case TSoapValue::TKind::Simple:
      // An empty element stands for an object without members.
      if (text::Trim(value.Text()).empty()) return;
      throw Exception("SOAP text where an object of type " + type_.Name + " was expected");
    case TSoapValue::TKind::Array:
      throw Exception("SOAP array where an object of type " + type_.Name + " was expected");
    case TSoapValue::TKind::Struct:
      // The table is walked, not the message, so elements it does not list are ignored. If a Read
      // throws, the members before it are already filled.
      for (const TMemberInfo& m : members_) m.Read(object, value, m.WireName);
      return;
  }
}

// ---- Parts ----

const TSoapValue& TSoapParts::Return() const {
  // The static gives the returned reference something to refer to when there are no parts.
  // Otherwise it points into this object and must not outlive it.
  static const TSoapValue kNil;
  return values_.Members().empty() ? kNil : values_.Members().front().Value;
}

const std::string& TSoapParts::ReturnName() const {
  static const std::string kNone;
  // ReturnAs for arrays looks the parts up by this name, so an answer without parts gives an empty
  // array.
  return values_.Members().empty() ? kNone : values_.Members().front().Name;
}

}  // namespace corvinel::net
