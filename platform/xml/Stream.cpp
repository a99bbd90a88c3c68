#include "platform/xml/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvinel::xml {

namespace {

// How the serialiser writes each byte of an attribute value of our 8-bit text: 0 as it stands,
// 1 an entity, 2 dropped (clean text only), 3 a control byte, which travels as a private-use
// character that ISO-8859-1 cannot hold and so goes out as a character reference.
enum TByteClass : uint8_t { kPlain, kEntity, kDropped, kControl };

constexpr std::array<uint8_t, 256> ByteClasses(bool clean) {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = kControl;
  classes['\t'] = kEntity;
  classes['\n'] = clean ? kDropped : kEntity;
  classes['\r'] = clean ? kDropped : kEntity;
  classes['&'] = kEntity;
  classes['<'] = kEntity;
  classes['>'] = kEntity;
  classes['"'] = kEntity;
  if (clean) classes['\''] = kEntity;
  return classes;
}

constexpr std::array<uint8_t, 256> kPlainClasses = ByteClasses(false);
constexpr std::array<uint8_t, 256> kCleanClasses = ByteClasses(true);

std::string_view EntityOf(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    default: return "&#13;";  // '\r'
  }
}

// The serialiser keeps indenting up to 30 levels; deeper elements stay at 30.
constexpr int kMaxIndent = 30;

void Indent(std::string& out, size_t level) {
  out.append(2 * std::min(level, static_cast<size_t>(kMaxIndent)), ' ');
}

}  // namespace

TStreamWriter::TStreamWriter() { out_ = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"; }

void TStreamWriter::CloseStartTag() {
  if (open_.empty() || open_.back().hasChildren) return;
  open_.back().hasChildren = true;
  out_ += '>';
}

void TStreamWriter::StartElement(std::string_view name) {
  CheckXMLName(name, "element");
  if (!open_.empty()) {
    CloseStartTag();
    out_ += '\n';
    Indent(out_, open_.size());
  }
  out_ += '<';
  open_.push_back({out_.size(), name.size(), false});
  out_ += name;
  attributes_.clear();
}

void TStreamWriter::AppendValue(std::string_view value, bool clean) {
  const std::array<uint8_t, 256>& classes = clean ? kCleanClasses : kPlainClasses;
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end) {
    const char* run = p;
    while (p < end && classes[static_cast<unsigned char>(*p)] == kPlain) ++p;
    out_.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const char c = *p++;
    switch (classes[static_cast<unsigned char>(c)]) {
      case kEntity:
        out_ += EntityOf(c);
        break;
      case kControl:
        out_ += "&#" + std::to_string(0xE000 + static_cast<unsigned char>(c)) + ";";
        break;
      default:
        break;  // dropped
    }
  }
}

void TStreamWriter::Attribute(std::string_view name, std::string_view value, bool clean) {
  CheckXMLName(name, "attribute");
  out_ += ' ';
  const size_t nameAt = out_.size();
  out_ += name;
  out_ += "=\"";
  const size_t valueAt = out_.size();
  AppendValue(value, clean);
  attributes_.push_back({nameAt, name.size(), valueAt, out_.size()});
  out_ += '"';
}

void TStreamWriter::SetAttribute(std::string_view name, std::string_view value, bool clean) {
  for (TWritten& a : attributes_) {
    if (std::string_view(out_).substr(a.name, a.nameLength) != name) continue;
    // Written again at the end, then moved into the old value's place.
    const size_t at = out_.size();
    AppendValue(value, clean);
    const std::string text = out_.substr(at);
    out_.resize(at);
    out_.replace(a.value, a.valueEnd - a.value, text);
    const ptrdiff_t shift = static_cast<ptrdiff_t>(text.size()) -
                            static_cast<ptrdiff_t>(a.valueEnd - a.value);
    a.valueEnd = a.value + text.size();
    for (TWritten& later : attributes_) {
      if (later.name <= a.name) continue;
      later.name += shift;
      later.value += shift;
      later.valueEnd += shift;
    }
    return;
  }
  Attribute(name, value, clean);
}

void TStreamWriter::EndElement() {
  const TOpen element = open_.back();
  open_.pop_back();
  attributes_.clear();
  if (!element.hasChildren) {
    out_ += "/>";
    return;
  }
  out_ += '\n';
  Indent(out_, open_.size());
  const std::string name = out_.substr(element.name, element.nameLength);
  out_ += "</";
  out_ += name;
  out_ += '>';
}

std::string TStreamWriter::Finish() {
  while (!open_.empty()) EndElement();
  out_ += '\n';
  return std::move(out_);
}

}  // namespace corvinel::xml
