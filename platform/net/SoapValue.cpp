/*
 * Builds and reads the values of a SOAP message. The static factories set a value's kind; the
 * scalar ones turn their argument into UTF-8 wire text and end in Simple(), so text_ holds wire
 * text whatever the C++ type was. The typed readers go back through Text(), which refuses structs
 * and arrays. Character readers first pass TextUtf8(), which undoes base64, while number and
 * Boolean readers parse the wire text as it stands. Add() and Append() grow the tree and demand
 * the matching kind.
 */
#include "platform/net/SoapValue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/xml/DataBinding.h"

namespace corvinel::net {

TQName XsdType(std::string_view name) { return TQName{kXsdNs, std::string(name)}; }

// Defaulted here, where TSoapMember is complete; inside the class it is just declared. Copies are
// deep, since members and items are held by value.
TSoapValue::TSoapValue() = default;
TSoapValue::~TSoapValue() = default;
TSoapValue::TSoapValue(const TSoapValue&) = default;
TSoapValue::TSoapValue(TSoapValue&&) noexcept = default;
TSoapValue& TSoapValue::operator=(const TSoapValue&) = default;
TSoapValue& TSoapValue::operator=(TSoapValue&&) noexcept = default;

TSoapValue TSoapValue::Simple(std::string utf8Text, TQName type) {
  TSoapValue v;
  v.kind_ = TKind::Simple;
  v.text_ = std::move(utf8Text);
  v.type_ = std::move(type);
  return v;
}

TSoapValue TSoapValue::String(std::u16string_view wide) {
  return Simple(xml::WideToUtf8(wide), XsdType("string"));
}

TSoapValue TSoapValue::AnsiString(std::string_view ansi) {
  return Simple(text::AnsiToUtf8(ansi), XsdType("string"));
}

TSoapValue TSoapValue::Int(std::int32_t value) {
  return Simple(std::to_string(value), XsdType("int"));
}

TSoapValue TSoapValue::Long(std::int64_t value) {
  return Simple(std::to_string(value), XsdType("long"));
}

TSoapValue TSoapValue::Boolean(bool value) {
  return Simple(value ? "true" : "false", XsdType("boolean"));
}

TSoapValue TSoapValue::Double(double value) {
  std::string text;
  // XML Schema spells these values NaN, INF and -INF, while to_chars would write nan and inf, so
  // they are set by hand.
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value > 0 ? "INF" : "-INF";
  } else {
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double
    // (0.1 as "0.1"), whatever the locale.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    text.assign(buf, ec == std::errc() ? end : buf);
  }
  return Simple(std::move(text), XsdType("double"));
}

TSoapValue TSoapValue::Struct(TQName type) {
  TSoapValue v;
  v.kind_ = TKind::Struct;
  v.type_ = std::move(type);
  return v;
}

TSoapValue TSoapValue::Array(TQName itemType) {
  TSoapValue v;
  v.kind_ = TKind::Array;
  v.type_ = TQName{kSoapEncNs, "Array"};
  v.itemType_ = std::move(itemType);
  return v;
}

namespace {

const char* KindName(TSoapValue::TKind kind) {
  switch (kind) {
    case TSoapValue::TKind::Struct: return "a struct";
    case TSoapValue::TKind::Array: return "an array";
    default: return "a simple value";
  }
}

std::string_view Trimmed(std::string_view s) {
  // XML Schema's whitespace collapse for numbers and Booleans: blanks, tabs and line ends.
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The value's text in the message, for error messages (8-bit, cut short).
std::string Shown(const std::string& utf8) {
  std::string s = text::Utf8ToAnsi(utf8.substr(0, 64));
  return utf8.size() > 64 ? s + "..." : s;
}

// Reads the whole trimmed text as one decimal number or throws. " +42 " gives 42; "12x" fails
// because reading stops before the end, "2147483648" is out of range for 32 bits, and empty text
// fails too, so a nil value never reads as 0.
template <class Int>
Int ParseInteger(const std::string& text, const char* typeName) {
  std::string_view s = Trimmed(text);
  // from_chars takes a minus but no plus sign, which XML Schema allows.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  Int value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    throw EConvertError("'" + Shown(text) + "' is not a valid " + typeName + " value");
  return value;
}

}  // namespace

const std::string& TSoapValue::Text() const {
  if (kind_ == TKind::Struct || kind_ == TKind::Array)
    throw Exception(std::string("SOAP value is ") + KindName(kind_) +
                    " where a simple value was expected");
  return text_;
}

namespace {

// Gathers six bits per character and writes a byte once eight are there. "TWE=" gives 19, 22 and
// 4: at 12 bits the byte 77 (M) goes out and 4 bits stay, at 10 bits 97 (a) goes out and the last
// 2 bits are dropped.
std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') {
      ++padding;
      continue;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    else v = -1;
    if (v < 0 || padding > 0) throw EConvertError("Invalid base64 text in a SOAP value");
    // Bits already written are not cleared: they move up and fall off the unsigned buffer, and the
    // 0xFF mask keeps them out of the next byte.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  if (padding > 2) throw EConvertError("Invalid base64 text in a SOAP value");
  return out;
}

bool IsBase64Type(const TQName& type) {
  return (type.Namespace == kXsdNs && type.Name == "base64Binary") ||
         (type.Namespace == kSoapEncNs && type.Name == "base64");
}

}  // namespace

std::string TSoapValue::TextUtf8() const {
  return IsBase64Type(type_) ? DecodeBase64(Text()) : Text();
}

std::u16string TSoapValue::AsWide() const { return xml::Utf8ToWide(TextUtf8()); }

std::string TSoapValue::AsAnsi() const { return text::Utf8ToAnsi(TextUtf8()); }

std::int32_t TSoapValue::AsInt() const { return ParseInteger<std::int32_t>(Text(), "integer"); }

std::int64_t TSoapValue::AsLong() const { return ParseInteger<std::int64_t>(Text(), "integer"); }

bool TSoapValue::AsBoolean() const {
  // The view stays valid because Text() returns a reference to text_, not a copy.
  std::string_view s = Trimmed(Text());
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw EConvertError("'" + Shown(text_) + "' is not a valid boolean value");
}

double TSoapValue::AsDouble() const {
  std::string_view s = Trimmed(Text());
  if (s == "INF" || s == "+INF") return std::numeric_limits<double>::infinity();
  if (s == "-INF") return -std::numeric_limits<double>::infinity();
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars also takes "inf" and "nan", which XML Schema does not.
  bool letters = s.find_first_of("iInN") != std::string_view::npos;
  // An overflow such as "1e999" is refused through ec, and "0x10" because reading stops at the x.
  if (s.empty() || letters || ec != std::errc() || end != s.data() + s.size())
    throw EConvertError("'" + Shown(text_) + "' is not a valid floating point value");
  return value;
}

// The returned reference lets a caller fill a nested value in place. It holds until the next Add,
// which may move the members to new storage; pointers from Find and FindAll end the same way.
TSoapValue& TSoapValue::Add(std::string name, TSoapValue value) {
  if (kind_ != TKind::Struct) throw Exception("SOAP value is no struct: cannot add a member");
  members_.push_back(TSoapMember{std::move(name), std::move(value)});
  return members_.back().Value;
}

// Needs no kind check: only Add fills members_, and it demands a struct, so other kinds give null.
const TSoapValue* TSoapValue::Find(std::string_view name) const {
  for (const TSoapMember& m : members_)
    if (m.Name == name) return &m.Value;
  return nullptr;
}

std::vector<const TSoapValue*> TSoapValue::FindAll(std::string_view name) const {
  std::vector<const TSoapValue*> found;
  for (const TSoapMember& m : members_)
    if (m.Name == name) found.push_back(&m.Value);
  return found;
}

TSoapValue& TSoapValue::Append(TSoapValue item) {
  if (kind_ != TKind::Array) throw Exception("SOAP value is no array: cannot append an item");
  items_.push_back(std::move(item));
  return items_.back();
}

}  // namespace corvinel::net
