#include "platform/xml/Dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/xml/Stream.h"

namespace corvinel::xml {

namespace {

// Bytes XML 1.0 cannot carry even as character references: NUL and the C0 controls other
// than tab, LF and CR. They travel as private-use code points U+E000 + byte.
constexpr char32_t kControlBase = 0xE000;

bool IsForbiddenByte(unsigned char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

// A byte that is the same in our 8-bit text and in UTF-8.
bool IsPlainAscii(unsigned char c) { return c < 0x80 && !IsForbiddenByte(c); }

bool IsPlainAscii(std::string_view bytes) {
  for (char c : bytes)
    if (!IsPlainAscii(static_cast<unsigned char>(c))) return false;
  return true;
}

// Most text is plain ASCII: such runs are copied in one piece.
void AppendLatin1AsUtf8(std::string& out, std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* run = p;
    while (p < end && IsPlainAscii(static_cast<unsigned char>(*p))) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    auto c = static_cast<unsigned char>(*p++);
    if (IsForbiddenByte(c)) {
      char32_t cp = kControlBase + c;
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// XML text mode: what the bytes cannot hold becomes a character reference, not "?", and
// control bytes stay references, so the result is still well-formed XML.
void AppendUtf8AsLatin1(std::string& out, std::string_view utf8, bool xmlText) {
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const size_t run = i;
    while (i < n && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
    out.append(utf8.data() + run, i - run);
    if (i == n) break;
    auto c = static_cast<unsigned char>(utf8[i]);
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out += '?';
      ++i;
      continue;
    }
    char32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp <= 0xFF) out += static_cast<char>(cp);
    else if (xmlText) out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
    else if (cp >= kControlBase && cp < kControlBase + 0x20 && IsForbiddenByte(cp - kControlBase))
      out += static_cast<char>(cp - kControlBase);
    else out += '?';
  }
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Owns a string libxml2 allocated.
std::string TakeXmlString(xmlChar* s) {
  if (s == nullptr) return {};
  std::string result = Utf8ToLatin1(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return result;
}

std::string QualifiedName(const xmlNode* n) {
  std::string name = reinterpret_cast<const char*>(n->name);
  if (n->ns != nullptr && n->ns->prefix != nullptr)
    name = std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + name;
  return name;
}

bool NameIs(const xmlNode* n, std::string_view name) {
  if (n->type != XML_ELEMENT_NODE) return false;
  if (n->ns == nullptr || n->ns->prefix == nullptr)
    return name == reinterpret_cast<const char*>(n->name);
  return name == QualifiedName(n);
}

// The ASCII names xmlValidateName accepts at once; anything else goes to it. Names are checked
// for every element and attribute written: a table lookup per letter.
enum TNameChar : uint8_t { kNotInName = 0, kNameStart = 1, kNameRest = 2 };
constexpr std::array<uint8_t, 256> NameChars() {
  std::array<uint8_t, 256> chars{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':')
      chars[c] = kNameStart | kNameRest;
    else if ((c >= '0' && c <= '9') || c == '-' || c == '.') chars[c] = kNameRest;
  }
  return chars;
}
constexpr std::array<uint8_t, 256> kNameChars = NameChars();

bool IsSimpleName(std::string_view name) {
  if (name.empty() || !(kNameChars[static_cast<unsigned char>(name[0])] & kNameStart)) return false;
  for (char c : name.substr(1))
    if (!(kNameChars[static_cast<unsigned char>(c)] & kNameRest)) return false;
  return true;
}

std::string CheckedName(std::string_view name, const char* what) {
  if (IsSimpleName(name)) return std::string(name);
  std::string utf8 = Latin1ToUtf8(name);
  if (name.empty() || xmlValidateName(X(utf8), 0) != 0)
    throw Exception(std::string("Invalid XML ") + what + " name: \"" + std::string(name) + "\"");
  return utf8;
}

_xmlNode* Require(_xmlNode* n) {
  if (n == nullptr) throw Exception("XML node is not assigned.");
  return n;
}

// The encoding named in an XML declaration, or "" when there is none.
std::string DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return {};
  size_t end = text.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = text.substr(0, end);
  size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return {};
  p = decl.find_first_of("\"'", p);
  if (p == std::string_view::npos) return {};
  size_t q = decl.find(decl[p], p + 1);
  if (q == std::string_view::npos) return {};
  std::string enc(decl.substr(p + 1, q - p - 1));
  for (char& c : enc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return enc;
}

std::string ErrorText(const xmlError* err) {
  if (err == nullptr || err->message == nullptr) return "Invalid XML document.";
  std::string msg = err->message;
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  if (err->line > 0) msg += " (line " + std::to_string(err->line) + ")";
  return msg;
}

// Our text is 8-bit: undeclared and 8-bit encodings read byte for byte as ISO-8859-1, so
// Windows-1252 bytes come back unchanged. Other declared encodings (UTF-8...) are honoured.
const char* ParseEncoding(std::string_view text) {
  // A byte order mark names a Unicode encoding; libxml2 detects it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF" || text.substr(0, 2) == "\xFF\xFE" ||
      text.substr(0, 2) == "\xFE\xFF")
    return nullptr;
  std::string enc = DeclaredEncoding(text);
  static const char* const kEightBit[] = {"",       "iso-8859-1", "iso_8859-1",
                                          "latin1", "l1",         "windows-1252",
                                          "cp1252", "us-ascii",   "ascii"};
  for (const char* e : kEightBit)
    if (enc == e) return "ISO-8859-1";
  return nullptr;
}

// libxml2 checks for the blank before "standalone" only when it has switched encodings, which
// the pulled readers and a UTF-8 text never make it do: the line of a declaration whose
// standalone part follows a quote with no blank between, 0 when it stands apart. Meant for
// text the parser has accepted, where "standalone" can only be that part.
int StandaloneWithoutBlank(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.substr(0, 5) != "<?xml") return 0;
  const std::string_view decl = text.substr(0, text.find("?>"));
  const size_t at = decl.find("standalone");
  if (at == std::string_view::npos || at == 0 || (decl[at - 1] != '"' && decl[at - 1] != '\''))
    return 0;
  int line = 1;
  for (size_t i = 0; i < at; ++i)
    if (decl[i] == '\n' || (decl[i] == '\r' && decl[i + 1] != '\n')) ++line;
  return line;
}

struct TParseState {
  bool doctype = false;
  std::string firstError;  // the first error explains best; later ones follow from it
  void* reader = nullptr;  // the streamed reader's own state, when there is one
};

void CaptureError(void* userData, xmlErrorPtr err) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* state = static_cast<TParseState*>(ctxt->_private);
  if (state->firstError.empty() && err != nullptr && err->level >= XML_ERR_ERROR)
    state->firstError = ErrorText(err);
}

// Record and SOAP documents never carry a DTD; refusing it shuts out entity expansion
// attacks and external subsets before they are read.
void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<TParseState*>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

// libxml2 wants its one-time set-up done before threads share it.
void EnsureInit() {
  static const bool done = (xmlInitParser(), true);
  (void)done;
}

void IgnoreError(void*, const char*, ...) {}

// libxml2 reports some errors (encoding conversion) through its generic channel, which prints
// to stderr; we raise our own exceptions instead. The channel is per thread.
class TQuietErrors {
 public:
  TQuietErrors() : handler_((EnsureInit(), xmlGenericError)), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreError);
  }
  ~TQuietErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  TQuietErrors(const TQuietErrors&) = delete;
  TQuietErrors& operator=(const TQuietErrors&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

struct TSaveBuffer {
  xmlBufferPtr buf = xmlBufferCreate();
  ~TSaveBuffer() {
    if (buf) xmlBufferFree(buf);
  }
};

}  // namespace

// ---- byte mapping ----

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  AppendLatin1AsUtf8(out, bytes);
  return out;
}

namespace {
std::string Utf8ToLatin1Xml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendUtf8AsLatin1(out, utf8, true);
  return out;
}
}  // namespace

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendUtf8AsLatin1(out, utf8, false);
  return out;
}

// ---- Node ----

TDomNodeType TNode::Type() const {
  if (node_ == nullptr) return TDomNodeType::None;
  switch (node_->type) {
    case XML_ELEMENT_NODE: return TDomNodeType::Element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: return TDomNodeType::Text;
    default: return TDomNodeType::Other;
  }
}

std::string TNode::Name() const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return {};
  return Utf8ToLatin1(QualifiedName(node_));
}

std::string TNode::Text() const {
  if (node_ == nullptr) return {};
  return TakeXmlString(xmlNodeGetContent(node_));
}

void TNode::SetText(std::string_view text) {
  Require(node_);
  std::string utf8 = Latin1ToUtf8(text);
  if (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE) {
    // Plain copy for text nodes; no entity parsing.
    xmlNodeSetContent(node_, X(utf8));
    return;
  }
  if (node_->type != XML_ELEMENT_NODE) throw Exception("Cannot set the text of this XML node.");
  // xmlNodeSetContent would parse entity references in the text; build the child ourselves.
  while (node_->children != nullptr) {
    xmlNodePtr c = node_->children;
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  if (!utf8.empty())
    xmlAddChild(node_, xmlNewDocTextLen(node_->doc, X(utf8), static_cast<int>(utf8.size())));
}

TNode TNode::FirstChild() const { return TNode(node_ ? node_->children : nullptr); }
TNode TNode::LastChild() const { return TNode(node_ ? node_->last : nullptr); }
TNode TNode::NextSibling() const { return TNode(node_ ? node_->next : nullptr); }
TNode TNode::Parent() const {
  if (node_ == nullptr || node_->parent == nullptr) return TNode();
  if (node_->parent->type == XML_DOCUMENT_NODE) return TNode();
  return TNode(node_->parent);
}
bool TNode::HasChildNodes() const { return node_ != nullptr && node_->children != nullptr; }
_xmlDoc* TNode::OwnerDocument() const { return node_ ? node_->doc : nullptr; }

namespace {
void CheckInsert(xmlNodePtr parent, xmlNodePtr child) {
  Require(parent);
  Require(child);
  if (parent->type != XML_ELEMENT_NODE) throw Exception("Only elements can hold child nodes.");
  if (child->type == XML_DOCUMENT_NODE || child->type == XML_ATTRIBUTE_NODE)
    throw Exception("This XML node cannot be a child.");
  for (xmlNodePtr p = parent; p != nullptr; p = p->parent)
    if (p == child) throw Exception("An XML node cannot hold itself or its ancestor.");
  // Names of an output document live in its dictionary and die with it; libxml2 would not
  // copy them for the new document.
  if (child->doc != parent->doc && child->doc != nullptr && child->doc->dict != nullptr)
    throw Exception("An XML node cannot move out of its document.");
}
}  // namespace

TNode TNode::AppendChild(TNode child) {
  CheckInsert(node_, child.node_);
  if (child.node_->parent != nullptr || child.node_->prev != nullptr) xmlUnlinkNode(child.node_);
  return TNode(xmlAddChild(node_, child.node_));
}

TNode TNode::InsertBefore(TNode newChild, TNode refChild) {
  if (!refChild) return AppendChild(newChild);
  CheckInsert(node_, newChild.node_);
  if (refChild.node_->parent != node_)
    throw Exception("The reference node is not a child of this node.");
  if (newChild == refChild) return newChild;
  if (newChild.node_->parent != nullptr) xmlUnlinkNode(newChild.node_);
  return TNode(xmlAddPrevSibling(refChild.node_, newChild.node_));
}

void TNode::Remove() {
  if (node_ == nullptr) return;
  xmlUnlinkNode(node_);
  xmlFreeNode(node_);
  node_ = nullptr;
}

namespace {

// The first attribute of an element with this local name, whatever its namespace: what
// xmlHasProp finds, without copying the name. Null when absent or when a DTD could supply a
// default (the caller then asks libxml2).
xmlAttrPtr FindAttribute(const xmlNode* element, std::string_view name, bool& askLibxml) {
  askLibxml = false;
  std::string converted;
  if (!IsPlainAscii(name)) {
    converted = Latin1ToUtf8(name);
    name = converted;
  }
  for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next)
    if (name == reinterpret_cast<const char*>(a->name)) return a;
  askLibxml = element->doc != nullptr && element->doc->intSubset != nullptr;
  return nullptr;
}

bool IsTextNode(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

// A reference to a predefined entity that SetAttributeEscaped keeps: its content is the
// character it stands for.
bool IsKeptReference(const xmlNode* n) {
  return n->type == XML_ENTITY_REF_NODE && n->children == nullptr && n->content != nullptr;
}

// Appends the attribute's value as 8-bit text: what xmlGetProp gives, without its copy.
void AppendAttributeValue(std::string& out, const xmlAttr* a) {
  const xmlNode* c = a->children;
  if (c == nullptr) return;
  if (c->next == nullptr && IsTextNode(c)) {
    if (c->content != nullptr)
      AppendUtf8AsLatin1(out, reinterpret_cast<const char*>(c->content), false);
    return;
  }
  bool ownPieces = true;
  for (const xmlNode* n = c; n != nullptr && ownPieces; n = n->next)
    ownPieces = IsTextNode(n) || IsKeptReference(n);
  if (ownPieces) {
    for (const xmlNode* n = c; n != nullptr; n = n->next)
      if (n->content != nullptr)
        AppendUtf8AsLatin1(out, reinterpret_cast<const char*>(n->content), false);
    return;
  }
  xmlChar* s = xmlNodeListGetString(a->doc, c, 1);
  if (s == nullptr) return;
  AppendUtf8AsLatin1(out, reinterpret_cast<const char*>(s), false);
  xmlFree(s);
}

}  // namespace

std::string TNode::GetAttribute(std::string_view name) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return {};
  bool askLibxml = false;
  if (xmlAttrPtr a = FindAttribute(node_, name, askLibxml)) {
    std::string value;
    AppendAttributeValue(value, a);
    return value;
  }
  if (!askLibxml) return {};
  std::string n = Latin1ToUtf8(name);
  return TakeXmlString(xmlGetProp(node_, X(n)));
}

bool TNode::HasAttribute(std::string_view name) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return false;
  bool askLibxml = false;
  if (FindAttribute(node_, name, askLibxml) != nullptr) return true;
  if (!askLibxml) return false;
  std::string n = Latin1ToUtf8(name);
  return xmlHasProp(node_, X(n)) != nullptr;
}

void TNode::ForEachAttribute(TAttributeVisitor visit, void* context) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return;
  std::string name;
  std::string value;
  for (xmlAttrPtr a = node_->properties; a != nullptr; a = a->next) {
    std::string_view n = reinterpret_cast<const char*>(a->name);
    if (!IsPlainAscii(n)) {
      name.clear();
      AppendUtf8AsLatin1(name, n, false);
      n = name;
    }
    value.clear();
    AppendAttributeValue(value, a);
    visit(context, n, value);
  }
}

void TNode::SetAttribute(std::string_view name, std::string_view value) {
  Require(node_);
  if (node_->type != XML_ELEMENT_NODE) throw Exception("Only elements carry attributes.");
  std::string n = CheckedName(name, "attribute");
  // Record writers set attributes by the million: keep one conversion buffer per thread.
  thread_local std::string v;
  v.clear();
  AppendLatin1AsUtf8(v, value);
  // xmlSetProp stores the text as it stands (no entity parsing); the serialiser escapes it.
  if (xmlSetProp(node_, X(n), X(v)) == nullptr) throw Exception("Cannot set XML attribute.");
}

namespace {
xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text) {
  if (IsPlainAscii(text)) {  // the bytes are their own UTF-8
    const char* bytes = text.empty() ? "" : text.data();
    return xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(bytes),
                            static_cast<int>(text.size()));
  }
  std::string utf8 = Latin1ToUtf8(text);
  return xmlNewDocTextLen(doc, X(utf8), static_cast<int>(utf8.size()));
}
}  // namespace

static std::string UnescapeXml(std::string_view escaped) {
  if (escaped.find('&') == std::string_view::npos) return std::string(escaped);
  static const struct {
    std::string_view entity;
    char ch;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size();) {
    if (escaped[i] == '&') {
      bool matched = false;
      for (const auto& e : kEntities) {
        if (escaped.substr(i, e.entity.size()) == e.entity) {
          out += e.ch;
          i += e.entity.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += escaped[i++];
  }
  return out;
}

void TNode::SetAttributeEscaped(std::string_view name, std::string_view escapedValue) {
  // The serialiser escapes & < > " by itself but writes an apostrophe plain: each &apos; of
  // the text becomes a reference node between the text pieces, which it writes as "&apos;".
  static constexpr std::string_view kApos = "&apos;";
  if (escapedValue.find(kApos) == std::string_view::npos) {
    SetAttribute(name, UnescapeXml(escapedValue));
    return;
  }
  Require(node_);
  if (node_->type != XML_ELEMENT_NODE) throw Exception("Only elements carry attributes.");
  std::string n = CheckedName(name, "attribute");
  // Built apart and put in place whole, so a failure leaves the element as it was.
  xmlNodePtr first = nullptr;
  xmlNodePtr last = nullptr;
  auto append = [&](xmlNodePtr piece) {
    if (piece == nullptr) {
      xmlFreeNodeList(first);
      throw Exception("Cannot set XML attribute.");
    }
    if (last == nullptr) {
      first = piece;
    } else {
      last->next = piece;
      piece->prev = last;
    }
    last = piece;
  };
  for (size_t start = 0;;) {
    const size_t at = escapedValue.find(kApos, start);
    const std::string_view piece = escapedValue.substr(
        start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (!piece.empty()) append(NewTextNode(node_->doc, UnescapeXml(piece)));
    if (at == std::string_view::npos) break;
    xmlNodePtr ref = xmlNewReference(node_->doc, reinterpret_cast<const xmlChar*>("&apos;"));
    // The predefined entity is found by its name when needed; no node points at it, so moving
    // the element to another document never touches the shared entity.
    if (ref != nullptr) ref->children = ref->last = nullptr;
    append(ref);
    start = at + kApos.size();
  }
  xmlAttrPtr attr = xmlSetProp(node_, X(n), nullptr);  // an old value goes; no children yet
  if (attr == nullptr) {
    xmlFreeNodeList(first);
    throw Exception("Cannot set XML attribute.");
  }
  attr->children = first;
  attr->last = last;
  for (xmlNodePtr p = first; p != nullptr; p = p->next)
    p->parent = reinterpret_cast<xmlNodePtr>(attr);
}

TNode TNode::FirstChildElement(std::string_view name) const {
  if (node_ == nullptr) return TNode();
  for (xmlNodePtr c = node_->children; c != nullptr; c = c->next)
    if (NameIs(c, name)) return TNode(c);
  return TNode();
}

TNode TNode::NextSiblingElement(std::string_view name) const {
  if (node_ == nullptr) return TNode();
  for (xmlNodePtr c = node_->next; c != nullptr; c = c->next)
    if (NameIs(c, name)) return TNode(c);
  return TNode();
}

TNode TNode::FirstChildElement() const {
  if (node_ == nullptr) return TNode();
  for (xmlNodePtr c = node_->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return TNode(c);
  return TNode();
}

TNode TNode::NextSiblingElement() const {
  if (node_ == nullptr) return TNode();
  for (xmlNodePtr c = node_->next; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return TNode(c);
  return TNode();
}

TNode TNode::NewElement(std::string_view name) const {
  Require(node_);
  std::string n = CheckedName(name, "element");
  xmlNodePtr e = xmlNewDocNode(node_->doc, nullptr, X(n), nullptr);
  if (e == nullptr) throw Exception("Cannot create XML element.");
  return TNode(e);
}

TNode TNode::NewText(std::string_view text) const {
  Require(node_);
  xmlNodePtr t = NewTextNode(node_->doc, text);
  if (t == nullptr) throw Exception("Cannot create XML text.");
  return TNode(t);
}

TNode TNode::AppendElement(std::string_view name) { return AppendChild(NewElement(name)); }

std::string TNode::Xml() const {
  if (node_ == nullptr) return {};
  TQuietErrors quiet;
  TSaveBuffer out;
  if (out.buf == nullptr) throw Exception("Error creating XML.");
  // Without a document encoding libxml2 writes attribute characters above ASCII as references;
  // name one for the dump so the bytes come out plain and convert like the rest.
  xmlDocPtr doc = node_->doc;
  const bool tempEncoding = doc != nullptr && doc->encoding == nullptr;
  if (tempEncoding) doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
  int rc = xmlNodeDump(out.buf, doc, node_, 0, 0);
  if (tempEncoding) {
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = nullptr;
  }
  if (rc < 0) throw Exception("Error creating XML.");
  return Utf8ToLatin1Xml(std::string_view(reinterpret_cast<const char*>(xmlBufferContent(out.buf)),
                                          static_cast<size_t>(xmlBufferLength(out.buf))));
}

// ---- Document ----

namespace {
std::unique_ptr<TDocument> NewDocument(std::string_view rootName, bool dictionary) {
  EnsureInit();
  std::string n = CheckedName(rootName, "element");
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (doc == nullptr) throw Exception("Cannot create XML document.");
  auto result = std::make_unique<TDocument>(doc);
  if (dictionary && (doc->dict = xmlDictCreate()) == nullptr)
    throw Exception("Cannot create XML document.");
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(n), nullptr);
  if (root == nullptr) throw Exception("Cannot create XML document.");
  xmlDocSetRootElement(doc, root);
  return result;
}
}  // namespace

std::unique_ptr<TDocument> TDocument::Create(std::string_view rootName) {
  return NewDocument(rootName, false);
}

std::unique_ptr<TDocument> TDocument::CreateForOutput(std::string_view rootName) {
  return NewDocument(rootName, true);
}

namespace {

// Hands libxml2 the text a piece at a time: it then keeps only a window of it (and of its
// conversion to UTF-8) instead of a copy of the whole and a conversion twice its size.
struct TPulledText {
  std::string_view rest;
  static int Read(void* context, char* buffer, int length) {
    auto* text = static_cast<TPulledText*>(context);
    const size_t n = std::min(text->rest.size(), static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, text->rest.data(), n);
    text->rest.remove_prefix(n);
    return static_cast<int>(n);
  }
};

// As TPulledText, but ISO-8859-1 text goes over as the UTF-8 that libxml2's own ISO-8859-1
// decoder would make of it, byte for byte: every byte below 0x80 as it stands (control bytes
// too, which the parser then refuses as it does today), every other as two bytes. The parser
// sees the very same characters and makes no conversion pass of its own.
struct TPulledLatin1 {
  std::string_view rest;
  int pending = -1;  // the second byte of a character the last piece had no room for

  static int Read(void* context, char* buffer, int length) {
    auto* text = static_cast<TPulledLatin1*>(context);
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    auto* const outEnd = out + std::max(length, 0);
    if (text->pending >= 0 && out < outEnd) {
      *out++ = static_cast<unsigned char>(text->pending);
      text->pending = -1;
    }
    const auto* const inBegin = reinterpret_cast<const unsigned char*>(text->rest.data());
    const auto* in = inBegin;
    const auto* const inEnd = in + text->rest.size();
    while (in < inEnd && out < outEnd) {
      // ASCII runs are copied whole; they are found eight bytes at a time.
      const auto room = static_cast<size_t>(std::min(inEnd - in, outEnd - out));
      size_t run = 0;
      for (uint64_t word; run + 8 <= room; run += 8) {
        std::memcpy(&word, in + run, 8);
        if (word & 0x8080808080808080ull) break;
      }
      while (run < room && in[run] < 0x80) ++run;
      std::memcpy(out, in, run);
      in += run;
      out += run;
      if (in == inEnd || out == outEnd) break;
      const unsigned char c = *in++;  // a byte above ASCII
      *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      const auto second = static_cast<unsigned char>(0x80 | (c & 0x3F));
      if (out == outEnd) text->pending = second;
      else *out++ = second;
    }
    text->rest.remove_prefix(static_cast<size_t>(in - inBegin));
    return static_cast<int>(out - reinterpret_cast<unsigned char*>(buffer));
  }
};

// Runs libxml2 over text with the checks and messages every reader here shares. Without `sax`
// it builds and returns the tree from the text in memory; with it, the handler's callbacks get
// `reader` through TParseState, nothing is built, and the text is pulled piece by piece.
// Throws Exception with the parser's message.
xmlDocPtr RunParser(std::string_view text, bool dictionary, const xmlSAXHandler* sax, void* reader,
                    bool bounded = false) {
  if (text.size() > static_cast<size_t>(INT_MAX)) throw Exception("XML document too large.");
  TQuietErrors quiet;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw Exception("Cannot create XML parser.");
  TParseState state;
  state.reader = reader;
  ctxt->_private = &state;
  if (sax != nullptr) *ctxt->sax = *sax;
  ctxt->sax->internalSubset = RefuseDoctype;
  ctxt->sax->serror = CaptureError;
  // No network, no entity substitution, no DTD loading, no error printing; libxml2's default
  // limits on depth and node size stay on (no XML_PARSE_HUGE) unless the caller bounds the size.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                      XML_PARSE_NOCDATA | (dictionary ? 0 : XML_PARSE_NODICT) |
                      (bounded ? XML_PARSE_HUGE : 0);
  const char* encoding = ParseEncoding(text);
  xmlDocPtr doc = nullptr;
  if (sax == nullptr) {
    doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, encoding,
                            options);
  } else if (encoding != nullptr && text.substr(0, 4).find('\0') == std::string_view::npos) {
    // The UTF-8 it gets is read as it stands: the declared name is ignored (it is one of the
    // names read as ISO-8859-1), and the first bytes, holding no NUL, cannot look like UTF-16
    // or UCS-4 to the parser's guess.
    TPulledLatin1 pulled{text};
    xmlCtxtReadIO(ctxt, TPulledLatin1::Read, nullptr, &pulled, nullptr, nullptr,
                  options | XML_PARSE_IGNORE_ENC);
  } else {
    TPulledText pulled{text};
    xmlCtxtReadIO(ctxt, TPulledText::Read, nullptr, &pulled, nullptr, encoding, options);
  }
  std::string message;
  // A text past the parser's limit stops it as if out of memory, leaving the document cut
  // short but well-formed: that is a failure too.
  bool failed = (sax == nullptr && doc == nullptr) || !ctxt->wellFormed || state.doctype ||
                ctxt->errNo == XML_ERR_NO_MEMORY;
  if (state.doctype) message = "XML documents with a document type declaration are not accepted.";
  else if (failed)
    message = state.firstError.empty() ? ErrorText(xmlCtxtGetLastError(ctxt)) : state.firstError;
  else if (const int line = StandaloneWithoutBlank(text); line > 0) {
    failed = true;
    message = "Blank needed here (line " + std::to_string(line) + ")";
  }
  xmlFreeParserCtxt(ctxt);
  if (failed) {
    if (doc != nullptr) xmlFreeDoc(doc);
    throw Exception(message);
  }
  return doc;
}

constexpr const char* kNoRootMessage = "XML document has no root element.";

std::unique_ptr<TDocument> ParseDocument(std::string_view text, bool dictionary,
                                         bool bounded = false) {
  auto result = std::make_unique<TDocument>(RunParser(text, dictionary, nullptr, nullptr, bounded));
  if (xmlDocGetRootElement(result->raw()) == nullptr) throw Exception(kNoRootMessage);
  return result;
}
}  // namespace

std::unique_ptr<TDocument> TDocument::Parse(std::string_view text) {
  return ParseDocument(text, false);
}

std::unique_ptr<TDocument> TDocument::ParseBounded(std::string_view text) {
  return ParseDocument(text, false, true);
}

std::unique_ptr<TDocument> TDocument::ParseForInput(std::string_view text) {
  return ParseDocument(text, true);
}

TDocument::~TDocument() {
  if (doc_ != nullptr) xmlFreeDoc(doc_);
}

TNode TDocument::Root() const { return TNode(xmlDocGetRootElement(doc_)); }

TNode TDocument::CreateElement(std::string_view name) {
  std::string n = CheckedName(name, "element");
  xmlNodePtr e = xmlNewDocNode(doc_, nullptr, X(n), nullptr);
  if (e == nullptr) throw Exception("Cannot create XML element.");
  return TNode(e);
}

TNode TDocument::CreateTextNode(std::string_view text) {
  xmlNodePtr t = NewTextNode(doc_, text);
  if (t == nullptr) throw Exception("Cannot create XML text.");
  return TNode(t);
}

namespace {

// The serialiser's indentation settings are per-thread globals: pin them for one call.
class TTwoSpaceIndent {
 public:
  TTwoSpaceIndent() : string_(xmlTreeIndentString), output_(xmlIndentTreeOutput) {
    xmlTreeIndentString = "  ";
    xmlIndentTreeOutput = 1;
  }
  ~TTwoSpaceIndent() {
    xmlTreeIndentString = string_;
    xmlIndentTreeOutput = output_;
  }
  TTwoSpaceIndent(const TTwoSpaceIndent&) = delete;
  TTwoSpaceIndent& operator=(const TTwoSpaceIndent&) = delete;

 private:
  const char* string_;
  int output_;
};

std::string DumpDocument(xmlDocPtr doc, std::string_view encoding, bool indent) {
  std::string enc(encoding);
  TQuietErrors quiet;
  xmlChar* mem = nullptr;
  int size = 0;
  if (indent) {
    TTwoSpaceIndent layout;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, enc.c_str(), 1);
  } else {
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, enc.c_str(), 0);
  }
  if (mem == nullptr) throw Exception("Cannot write the XML document in encoding \"" + enc + "\".");
  std::string out(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
  xmlFree(mem);
  return out;
}

}  // namespace

std::string TDocument::Serialize(std::string_view encoding) const {
  return DumpDocument(doc_, encoding, false);
}

std::string TDocument::SerializeIndented(std::string_view encoding) const {
  return DumpDocument(doc_, encoding, true);
}

}  // namespace corvinel::xml

// ---- streamed reading ----

namespace corvinel::xml {

namespace {

// The state of one ParseStreamed call, reached from libxml2's callbacks.
struct TStreamState {
  TStreamHandler* handler = nullptr;
  bool rootSeen = false;
  std::exception_ptr failure;  // the handler's exception; the parse stops at it
  std::string name;            // reused buffers: no allocation per element once warm
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::vector<TAttribute> attributes;
};

TStreamState& StateOf(void* ctx) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  return *static_cast<TStreamState*>(static_cast<TParseState*>(ctxt->_private)->reader);
}

std::string_view View(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// An attribute value as the tree's reader gives it. Without entity substitution libxml2 hands
// "&" over as "&#38;" (the tree builder parses it again); nothing else in a value starts with "&".
// Most values are plain ASCII: they are handed on where libxml2 keeps them, `out` unused.
std::string_view AttributeValue(std::string& out, const xmlChar* begin, const xmlChar* end) {
  const std::string_view utf8(reinterpret_cast<const char*>(begin),
                              static_cast<size_t>(end - begin));
  unsigned high = 0;
  for (const xmlChar* p = begin; p < end; ++p) high |= *p;  // vectorised
  if (high < 0x80 && utf8.find('&') == std::string_view::npos) return utf8;
  out.clear();
  static constexpr std::string_view kAmp = "&#38;";
  size_t start = 0;
  for (size_t at; (at = utf8.find(kAmp, start)) != std::string_view::npos;
       start = at + kAmp.size()) {
    AppendUtf8AsLatin1(out, utf8.substr(start, at - start), false);
    out += '&';
  }
  AppendUtf8AsLatin1(out, utf8.substr(start), false);
  return out;
}

void StreamStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                 const xmlChar**, int count, int, const xmlChar** attributes) {
  TStreamState& state = StateOf(ctx);
  if (state.failure) return;
  try {
    state.rootSeen = true;
    // The tree names an element prefix:local whether or not its prefix is bound, and matches
    // that name byte for byte.
    std::string_view name = View(localname);
    if (prefix != nullptr) {
      state.name.assign(View(prefix)).append(":").append(name);
      name = state.name;
    }
    const auto n = static_cast<size_t>(count);
    if (state.values.size() < n) {
      state.values.resize(n);
      state.names.resize(n);
    }
    state.attributes.clear();
    for (size_t i = 0; i < n; ++i) {
      const xmlChar* const* a = attributes + 5 * i;  // local, prefix, URI, value, end
      // An attribute whose prefix is bound goes by its local name; an unbound prefix stays
      // part of the name. Names are 8-bit text, as ForEachAttribute gives them.
      std::string_view attrName = View(a[0]);
      // Names hold no control bytes: only bytes above ASCII need the conversion.
      unsigned high = 0;
      for (char c : attrName) high |= static_cast<unsigned char>(c);
      if ((a[1] != nullptr && a[2] == nullptr) || high >= 0x80) {
        std::string utf8 = a[1] != nullptr && a[2] == nullptr
                               ? std::string(View(a[1])) + ":" + std::string(attrName)
                               : std::string(attrName);
        state.names[i].clear();
        AppendUtf8AsLatin1(state.names[i], utf8, false);
        attrName = state.names[i];
      }
      state.attributes.emplace_back(attrName, AttributeValue(state.values[i], a[3], a[4]));
    }
    state.handler->StartElement(name, state.attributes);
  } catch (...) {
    state.failure = std::current_exception();
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
  }
}

void StreamEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  TStreamState& state = StateOf(ctx);
  if (state.failure) return;
  try {
    state.handler->EndElement();
  } catch (...) {
    state.failure = std::current_exception();
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
  }
}

}  // namespace

void ParseStreamed(std::string_view text, TStreamHandler& handler) {
  // Record documents as we write them need none of libxml2's work beyond its checks, which
  // the plain reader makes for the little they may hold; anything more goes to libxml2.
  if (handler.Restartable() && text.size() <= static_cast<size_t>(INT_MAX)) {
    if (ReadPlain(text, handler)) return;
    handler.Restart();
  }
  EnsureInit();
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = StreamStart;
  sax.endElementNs = StreamEnd;
  TStreamState state;
  state.handler = &handler;
  try {
    RunParser(text, true, &sax, &state);
  } catch (const Exception&) {
    if (state.failure) std::rethrow_exception(state.failure);
    // Some messages quote the text around the fault as libxml2 holds it, which differs when the
    // text comes in pieces, and the tree builder adds its own (xml:id checks): the message is
    // the one the tree's reader gives. Only refused text pays for the second parse.
    ParseDocument(text, true);
    throw;
  }
  if (state.failure) std::rethrow_exception(state.failure);
  if (!state.rootSeen) throw Exception(kNoRootMessage);
}

void CheckXMLName(std::string_view name, const char* what) {
  if (!IsSimpleName(name)) CheckedName(name, what);
}

}  // namespace corvinel::xml
