#include "platform/xml/Stream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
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

// Whether a byte of the eight in word is one that ByteClasses does not pass as it stands: below
// 0x20, or "&", "<", ">", a double quote, and (clean) an apostrophe.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
// The high bit of some byte set when a byte of word is below `below` (at most 0x80), exactly
// whether one is or not; no branch, so the tests below are or-ed and tested once.
constexpr uint64_t Below(uint64_t word, unsigned char below) {
  return (word - kOnes * below) & ~word;
}
constexpr uint64_t Is(uint64_t word, unsigned char c) { return Below(word ^ (kOnes * c), 1); }
constexpr bool NeedsEscape(uint64_t word, bool clean) {
  const uint64_t found = Below(word, 0x20) | Is(word, '&') | Is(word, '<') | Is(word, '>') |
                         Is(word, '"') | (clean ? Is(word, '\'') : 0);
  return (found & kHighs) != 0;
}

// The serialiser keeps indenting up to 30 levels; deeper elements stay at 30.
constexpr int kMaxIndent = 30;

}  // namespace

// ---- the plain reader ----

namespace {

enum TPlainClass : uint8_t { kNameStart = 1, kNameChar = 2, kBlank = 4, kValueStop = 8 };

constexpr std::array<uint8_t, 256> PlainClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kNameStart | kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kNameStart | kNameChar;
  classes['_'] = kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kNameChar;
  classes['.'] = kNameChar;
  classes['-'] = kNameChar;
  for (int c = 0; c < 0x20; ++c) classes[c] = kValueStop;
  // White space in a value is normalised by the parser: left to it.
  for (char c : {' ', '\t', '\r', '\n'}) classes[static_cast<unsigned char>(c)] |= kBlank;
  for (char c : {'&', '<', '"', '\''}) classes[static_cast<unsigned char>(c)] = kValueStop;
  return classes;
}

constexpr std::array<uint8_t, 256> kPlainBytes = PlainClasses();

// Far below libxml2's own limits (names of 50,000 bytes, values and lookahead of 10 MB, 256
// levels, 10 MB of distinct names), so that what is read here is never refused there.
constexpr size_t kPlainMaxName = 1000;
constexpr size_t kPlainMaxRun = size_t{1} << 20;
constexpr size_t kPlainMaxDepth = 200;
constexpr size_t kPlainMaxNames = 4096;

// Names are short: a loop beats a call to memcmp.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

class TPlainReader {
 public:
  TPlainReader(std::string_view text, TStreamHandler& handler)
      : p_(text.data()), end_(text.data() + text.size()), handler_(handler), names_(64) {}

  bool Read() {
    if (Ahead("<?xml") && !Declaration()) return false;
    if (!Blanks() || !At('<')) return false;
    for (;;) {
      // At a tag.
      if (p_ + 1 < end_ && p_[1] == '/') {
        if (open_.empty() || !EndTag()) return false;
        handler_.EndElement();
        open_.pop_back();
      } else {
        bool empty = false;
        if (!StartTag(empty)) return false;
        handler_.StartElement(name_, attributes_);
        if (empty) handler_.EndElement();
        else if (open_.size() < kPlainMaxDepth) open_.push_back(name_);
        else return false;
      }
      if (!Blanks()) return false;
      if (open_.empty()) return p_ == end_;  // the root is closed: nothing may follow
      if (!At('<')) return false;
    }
  }

 private:
  bool At(char c) const { return p_ < end_ && *p_ == c; }
  bool Ahead(std::string_view s) const {
    return static_cast<size_t>(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
  }
  bool Is(uint8_t cls) const {
    return p_ < end_ && (kPlainBytes[static_cast<unsigned char>(*p_)] & cls);
  }

  // Skips white space; false when there is too much of it.
  bool Blanks() {
    const char* start = p_;
    while (Is(kBlank)) ++p_;
    return static_cast<size_t>(p_ - start) <= kPlainMaxRun;
  }

  // A name without a prefix; empty when there is none (or it is too long, or has a prefix).
  std::string_view Name() {
    const char* start = p_;
    if (!Is(kNameStart)) return {};
    ++p_;
    while (Is(kNameChar)) ++p_;
    const std::string_view name(start, static_cast<size_t>(p_ - start));
    if (name.size() > kPlainMaxName || At(':') || !Counted(name)) return {};
    return name;
  }

  // Keeps the distinct names of the text, as the parser's dictionary does; false past the bound.
  bool Counted(std::string_view name) {
    for (size_t slot = Hash(name) & (names_.size() - 1);; slot = (slot + 1) & (names_.size() - 1)) {
      std::string_view& known = names_[slot];
      if (known.data() != nullptr && SameName(known, name)) return true;
      if (known.data() != nullptr) continue;
      if (++nameCount_ > kPlainMaxNames) return false;
      known = name;
      if (2 * nameCount_ > names_.size()) Grow();
      return true;
    }
  }

  static size_t Hash(std::string_view name) {
    uint32_t h = static_cast<uint32_t>(name.size()) * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(static_cast<unsigned char>(name.front())) << 8 ^
         static_cast<uint32_t>(static_cast<unsigned char>(name.back())) << 16 ^
         static_cast<unsigned char>(name[name.size() / 2]);
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 16);
  }

  void Grow() {
    std::vector<std::string_view> old(2 * names_.size());
    old.swap(names_);
    for (std::string_view name : old) {
      if (name.data() == nullptr) continue;
      size_t slot = Hash(name) & (names_.size() - 1);
      while (names_[slot].data() != nullptr) slot = (slot + 1) & (names_.size() - 1);
      names_[slot] = name;
    }
  }

  // S? '=' S?
  bool Equals() {
    Blanks();
    if (!At('=')) return false;
    ++p_;
    Blanks();
    return p_ < end_;
  }

  // <?xml version="1.0" [encoding="an 8-bit name"] [standalone="yes|no"] ?>
  bool Declaration() {
    p_ += 5;
    std::string_view value;
    if (!Is(kBlank) || !Blanks() || Name() != "version" || !Quoted(value) || value != "1.0")
      return false;
    for (std::string_view next : {"encoding", "standalone"}) {
      const char* before = p_;
      if (!Is(kBlank)) break;
      if (!Blanks()) return false;
      if (!Ahead(next)) {
        p_ = before;
        continue;
      }
      if (Name() != next || !Quoted(value)) return false;
      if (next == "standalone" ? value != "yes" && value != "no" : !EightBit(value)) return false;
    }
    Blanks();
    if (!Ahead("?>")) return false;
    p_ += 2;
    return true;
  }

  // A declaration's quoted value, plain letters, digits and ".-_".
  bool Quoted(std::string_view& value) {
    if (!Equals() || (*p_ != '"' && *p_ != '\'')) return false;
    const char quote = *p_++;
    const char* start = p_;
    while (Is(kNameChar)) ++p_;
    if (!At(quote)) return false;
    value = std::string_view(start, static_cast<size_t>(p_++ - start));
    return true;
  }

  // The names ISO-8859-1 text goes by (ParseEncoding's).
  static bool EightBit(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "iso-8859-1", "iso_8859-1", "latin1", "l1", "windows-1252", "cp1252", "us-ascii", "ascii"};
    for (std::string_view known : kNames) {
      if (known.size() != name.size()) continue;
      size_t i = 0;
      while (i < name.size() && std::tolower(static_cast<unsigned char>(name[i])) == known[i]) ++i;
      if (i == name.size()) return true;
    }
    return false;
  }

  // '</' Name S? '>', closing the innermost element.
  bool EndTag() {
    p_ += 2;
    const char* start = p_;
    while (Is(kNameChar)) ++p_;
    if (!SameName(std::string_view(start, static_cast<size_t>(p_ - start)), open_.back()))
      return false;
    Blanks();
    if (!At('>')) return false;
    ++p_;
    return true;
  }

  // '<' Name (S Attribute)* S? ('>' | '/>'), into name_ and attributes_.
  bool StartTag(bool& empty) {
    const char* const tag = p_++;
    name_ = Name();
    if (name_.empty()) return false;
    attributes_.clear();
    decoded_.clear();
    decodedAt_.clear();
    uint64_t seen = 0;  // the attribute names met, by a hash of a few of their bytes
    for (;;) {
      const char* before = p_;
      Blanks();
      if (p_ >= end_) return false;
      if (*p_ == '>' || *p_ == '/') {
        empty = *p_ == '/';
        if (empty && !(p_ + 1 < end_ && p_[1] == '>')) return false;
        p_ += empty ? 2 : 1;
        break;
      }
      if (p_ == before) return false;  // attributes stand apart
      const std::string_view attrName = Name();
      if (attrName.empty() || attrName == "xmlns" || !Equals()) return false;
      const uint64_t bit =
          uint64_t{1} << ((attrName.size() * 7 + static_cast<unsigned char>(attrName.back())) & 63);
      if (seen & bit)
        for (const TAttribute& a : attributes_)
          if (a.first == attrName) return false;  // redefined
      seen |= bit;
      std::string_view value;
      if (!Value(value)) return false;
      attributes_.emplace_back(attrName, value);
      if (static_cast<size_t>(p_ - tag) > kPlainMaxRun) return false;
    }
    // Decoded values lie in decoded_, which may have moved while it grew.
    for (const auto& [index, at] : decodedAt_)
      attributes_[index].second = std::string_view(decoded_).substr(at.first, at.second);
    return true;
  }

  // A quoted value: as it stands when it holds no reference, else decoded into decoded_.
  bool Value(std::string_view& value) {
    const char quote = *p_;
    if (quote != '"' && quote != '\'') return false;
    const char* const start = ++p_;
    size_t decodedStart = std::string::npos;
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && !(kPlainBytes[static_cast<unsigned char>(*p_)] & kValueStop)) ++p_;
      if (decodedStart != std::string::npos) decoded_.append(run, static_cast<size_t>(p_ - run));
      if (p_ >= end_) return false;
      const char c = *p_;
      if (c == quote) break;
      if (c == '"' || c == '\'') {  // the other quote
        if (decodedStart != std::string::npos) decoded_ += c;
        ++p_;
        continue;
      }
      if (c != '&') return false;  // '<' or a control byte: left to libxml2
      if (decodedStart == std::string::npos) {
        decodedStart = decoded_.size();
        decoded_.append(start, static_cast<size_t>(p_ - start));
      }
      if (!Reference()) return false;
    }
    const size_t length = static_cast<size_t>(p_ - start);
    ++p_;
    if (length > kPlainMaxRun) return false;
    if (decodedStart == std::string::npos) {
      value = std::string_view(start, length);
    } else {
      decodedAt_.emplace_back(attributes_.size(),
                              std::make_pair(decodedStart, decoded_.size() - decodedStart));
    }
    return true;
  }

  // At '&': a predefined entity, or a character reference to a character of our 8-bit text
  // that XML allows, appended to decoded_.
  bool Reference() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, c] : kEntities) {
      if (Ahead(entity)) {
        p_ += entity.size();
        decoded_ += c;
        return true;
      }
    }
    if (!Ahead("&#")) return false;
    p_ += 2;
    const bool hex = At('x');
    if (hex) ++p_;
    uint32_t code = 0;
    int digits = 0;
    for (; p_ < end_ && digits < 8; ++p_, ++digits) {
      const char c = *p_;
      if (c >= '0' && c <= '9') code = code * (hex ? 16 : 10) + static_cast<uint32_t>(c - '0');
      else if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'))
        code = code * 16 + static_cast<uint32_t>((c | 0x20) - 'a' + 10);
      else break;
    }
    if (digits == 0 || digits >= 8 || !At(';')) return false;
    ++p_;
    if (code > 0xFF || (code < 0x20 && code != '\t' && code != '\n' && code != '\r')) return false;
    decoded_ += static_cast<char>(code);
    return true;
  }

  const char* p_;
  const char* const end_;
  TStreamHandler& handler_;
  std::vector<std::string_view> names_;  // open addressing, half full at most
  size_t nameCount_ = 0;
  std::vector<std::string_view> open_;  // the names of the open elements
  std::string_view name_;
  std::vector<TAttribute> attributes_;
  std::string decoded_;
  std::vector<std::pair<size_t, std::pair<size_t, size_t>>> decodedAt_;  // attribute, (at, length)
};

}  // namespace

bool ReadPlain(std::string_view text, TStreamHandler& handler) {
  return TPlainReader(text, handler).Read();
}

TAttributeName::TAttributeName(std::string_view name) {
  CheckXMLName(name, "attribute");
  opening_.reserve(name.size() + 3);
  opening_ += ' ';
  opening_ += name;
  opening_ += "=\"";
}

namespace {
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
// Zeros laid ahead of the text at a time: small enough to cost nothing, large enough that
// growing is rare.
constexpr size_t kAhead = 64 * 1024;
// The longest a value's byte gets: a control byte's character reference, "&#57375;".
constexpr size_t kLongestEscape = 8;
}  // namespace

TStreamWriter::TStreamWriter() { Put(kDeclaration); }

void TStreamWriter::Reserve(size_t bytes) { out_.reserve(bytes); }

void TStreamWriter::Grow(size_t n) {
  const size_t want = used_ + n;
  // The text moves only when the room reserved is used up, and then to twice the room.
  if (want > out_.capacity()) out_.reserve(std::max(want, 2 * out_.capacity()));
  out_.resize(std::min(out_.capacity(), std::max(want, used_ + kAhead)));
}

void TStreamWriter::Put(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void TStreamWriter::CloseStartTag() {
  if (open_.empty() || open_.back().hasChildren) return;
  open_.back().hasChildren = true;
  *Room(1) = '>';
  ++used_;
}

namespace {
// A line break and the indent of an element at level.
size_t IndentLength(size_t level) {
  return 1 + 2 * std::min(level, static_cast<size_t>(kMaxIndent));
}
char* PutIndent(char* at, size_t level) {
  *at = '\n';
  std::memset(at + 1, ' ', IndentLength(level) - 1);
  return at + IndentLength(level);
}
}  // namespace

void TStreamWriter::StartElement(std::string_view name) {
  CheckXMLName(name, "element");
  if (!open_.empty()) CloseStartTag();
  const size_t indent = open_.empty() ? 0 : IndentLength(open_.size());
  char* at = Room(indent + 1 + name.size());
  if (indent > 0) at = PutIndent(at, open_.size());
  *at++ = '<';
  std::memcpy(at, name.data(), name.size());
  used_ += indent + 1;
  open_.push_back({used_, name.size(), false});
  used_ += name.size();
}

void TStreamWriter::AppendValue(std::string_view value, bool clean, std::string_view lineBreak) {
  const std::array<uint8_t, 256>& classes = clean ? kCleanClasses : kPlainClasses;
  const char* p = value.data();
  const char* const end = p + value.size();
  // Room for the rest as it stands and one escape: most values need no more.
  char* o = Room(value.size() + kLongestEscape);
  char* limit = out_.data() + out_.size();
  while (true) {
    // Eight bytes at a time while none of them needs an escape, then byte by byte.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (NeedsEscape(word, clean)) break;
      std::memcpy(o, &word, 8);
      p += 8;
      o += 8;
    }
    while (p < end && classes[static_cast<unsigned char>(*p)] == kPlain) *o++ = *p++;
    if (p == end) break;
    const char c = *p++;
    std::string_view escape;
    char reference[kLongestEscape + 2];
    if (c == '\r' && !lineBreak.empty() && p < end && *p == '\n') {
      ++p;
      used_ = static_cast<size_t>(o - out_.data());
      AppendValue(lineBreak, clean, {});
      o = out_.data() + used_;
      limit = out_.data() + out_.size();
    } else {
      switch (classes[static_cast<unsigned char>(c)]) {
        case kEntity: escape = EntityOf(c); break;
        case kControl: {
          const int length = std::snprintf(reference, sizeof reference, "&#%d;",
                                           0xE000 + static_cast<unsigned char>(c));
          escape = std::string_view(reference, static_cast<size_t>(length));
          break;
        }
        default: break;  // dropped
      }
      if (!escape.empty()) std::memcpy(o, escape.data(), escape.size());
      o += escape.size();
    }
    const size_t rest = static_cast<size_t>(end - p) + kLongestEscape;
    if (rest > static_cast<size_t>(limit - o)) {
      used_ = static_cast<size_t>(o - out_.data());
      o = Room(rest);
      limit = out_.data() + out_.size();
    }
  }
  used_ = static_cast<size_t>(o - out_.data());
}

void TStreamWriter::Attribute(std::string_view name, std::string_view value, bool clean) {
  Attribute(TAttributeName(name), value, clean);
}

void TStreamWriter::Attribute(const TAttributeName& name, std::string_view value, bool clean,
                              std::string_view lineBreak) {
  Put(name.Opening());
  AppendValue(value, clean, lineBreak);
  *Room(1) = '"';
  ++used_;
}

bool TStreamWriter::FindAttribute(std::string_view name, size_t& begin, size_t& end) const {
  if (open_.empty() || open_.back().hasChildren) return false;
  // The start tag as written: ` name="value"` after the element's name, and no value holds a
  // double quote of its own (it goes out as "&quot;").
  const std::string_view text(out_.data(), used_);
  size_t at = open_.back().name + open_.back().nameLength;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) return false;
    const size_t close = text.find('"', equals + 2);
    if (close == std::string_view::npos) return false;
    if (text.substr(at + 1, equals - at - 1) == name) {
      begin = equals + 2;
      end = close;
      return true;
    }
    at = close + 1;
  }
  return false;
}

void TStreamWriter::SetAttribute(std::string_view name, std::string_view value, bool clean) {
  size_t begin = 0;
  size_t end = 0;
  if (!FindAttribute(name, begin, end)) {
    Attribute(name, value, clean);
    return;
  }
  // Written again at the end, then moved into the old value's place.
  const size_t at = used_;
  AppendValue(value, clean, {});
  const std::string text(out_.data() + at, used_ - at);
  used_ = at;
  std::string rest(out_.data() + end, used_ - end);
  used_ = begin;
  Put(text);
  Put(rest);
}

void TStreamWriter::EndElement() {
  const TOpen element = open_.back();
  open_.pop_back();
  if (!element.hasChildren) {
    std::memcpy(Room(2), "/>", 2);
    used_ += 2;
    return;
  }
  const size_t indent = IndentLength(open_.size());
  char* at = PutIndent(Room(indent + 3 + element.nameLength), open_.size());
  *at++ = '<';
  *at++ = '/';
  std::memcpy(at, out_.data() + element.name, element.nameLength);
  at[element.nameLength] = '>';
  used_ += indent + 3 + element.nameLength;
}

std::string TStreamWriter::Finish() {
  while (!open_.empty()) EndElement();
  Put("\n");
  out_.resize(used_);
  used_ = 0;
  return std::move(out_);
}

}  // namespace corvinel::xml
