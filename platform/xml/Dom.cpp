#include "platform/xml/Dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace corvinel::xml {

namespace {

// Bytes XML 1.0 cannot carry even as character references: NUL and the C0 controls other
// than tab, LF and CR. They travel as private-use code points U+E000 + byte.
constexpr char32_t kControlBase = 0xE000;

bool IsForbiddenByte(unsigned char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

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

std::string CheckedName(std::string_view name, const char* what) {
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
  static const char* const kEightBit[] = {"", "iso-8859-1", "iso_8859-1", "latin1", "l1",
                                          "windows-1252", "cp1252", "us-ascii", "ascii"};
  for (const char* e : kEightBit)
    if (enc == e) return "ISO-8859-1";
  return nullptr;
}

struct ParseState {
  bool doctype = false;
  std::string firstError;  // the first error explains best; later ones follow from it
};

void CaptureError(void* userData, xmlErrorPtr err) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (state->firstError.empty() && err != nullptr && err->level >= XML_ERR_ERROR)
    state->firstError = ErrorText(err);
}

// Record and SOAP documents never carry a DTD; refusing it shuts out entity expansion
// attacks and external subsets before they are read.
void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<ParseState*>(ctxt->_private)->doctype = true;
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
class QuietErrors {
 public:
  QuietErrors() : handler_((EnsureInit(), xmlGenericError)), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreError);
  }
  ~QuietErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

struct SaveBuffer {
  xmlBufferPtr buf = xmlBufferCreate();
  ~SaveBuffer() {
    if (buf) xmlBufferFree(buf);
  }
};

}  // namespace

// ---- byte mapping ----

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (IsForbiddenByte(c)) {
      char32_t cp = kControlBase + c;
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {
// XML text mode: what the bytes cannot hold becomes a character reference, not "?", and
// control bytes stay references, so the result is still well-formed XML.
std::string DecodeUtf8(std::string_view utf8, bool xmlText) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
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
    if (cp <= 0xFF)
      out += static_cast<char>(cp);
    else if (xmlText)
      out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
    else if (cp >= kControlBase && cp < kControlBase + 0x20 && IsForbiddenByte(cp - kControlBase))
      out += static_cast<char>(cp - kControlBase);
    else
      out += '?';
  }
  return out;
}

std::string Utf8ToLatin1Xml(std::string_view utf8) { return DecodeUtf8(utf8, true); }
}  // namespace

std::string Utf8ToLatin1(std::string_view utf8) { return DecodeUtf8(utf8, false); }

// ---- Node ----

NodeType Node::Type() const {
  if (node_ == nullptr) return NodeType::None;
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      return NodeType::Element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      return NodeType::Text;
    default:
      return NodeType::Other;
  }
}

std::string Node::Name() const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return {};
  return Utf8ToLatin1(QualifiedName(node_));
}

std::string Node::Text() const {
  if (node_ == nullptr) return {};
  return TakeXmlString(xmlNodeGetContent(node_));
}

void Node::SetText(std::string_view text) {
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
  if (!utf8.empty()) xmlAddChild(node_, xmlNewDocTextLen(node_->doc, X(utf8), static_cast<int>(utf8.size())));
}

Node Node::FirstChild() const { return Node(node_ ? node_->children : nullptr); }
Node Node::LastChild() const { return Node(node_ ? node_->last : nullptr); }
Node Node::NextSibling() const { return Node(node_ ? node_->next : nullptr); }
Node Node::Parent() const {
  if (node_ == nullptr || node_->parent == nullptr) return Node();
  if (node_->parent->type == XML_DOCUMENT_NODE) return Node();
  return Node(node_->parent);
}
bool Node::HasChildNodes() const { return node_ != nullptr && node_->children != nullptr; }
_xmlDoc* Node::OwnerDocument() const { return node_ ? node_->doc : nullptr; }

namespace {
void CheckInsert(xmlNodePtr parent, xmlNodePtr child) {
  Require(parent);
  Require(child);
  if (parent->type != XML_ELEMENT_NODE) throw Exception("Only elements can hold child nodes.");
  if (child->type == XML_DOCUMENT_NODE || child->type == XML_ATTRIBUTE_NODE)
    throw Exception("This XML node cannot be a child.");
  for (xmlNodePtr p = parent; p != nullptr; p = p->parent)
    if (p == child) throw Exception("An XML node cannot hold itself or its ancestor.");
}
}  // namespace

Node Node::AppendChild(Node child) {
  CheckInsert(node_, child.node_);
  if (child.node_->parent != nullptr || child.node_->prev != nullptr) xmlUnlinkNode(child.node_);
  return Node(xmlAddChild(node_, child.node_));
}

Node Node::InsertBefore(Node newChild, Node refChild) {
  if (!refChild) return AppendChild(newChild);
  CheckInsert(node_, newChild.node_);
  if (refChild.node_->parent != node_) throw Exception("The reference node is not a child of this node.");
  if (newChild == refChild) return newChild;
  if (newChild.node_->parent != nullptr) xmlUnlinkNode(newChild.node_);
  return Node(xmlAddPrevSibling(refChild.node_, newChild.node_));
}

void Node::Remove() {
  if (node_ == nullptr) return;
  xmlUnlinkNode(node_);
  xmlFreeNode(node_);
  node_ = nullptr;
}

std::string Node::GetAttribute(std::string_view name) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return {};
  std::string n = Latin1ToUtf8(name);
  return TakeXmlString(xmlGetProp(node_, X(n)));
}

bool Node::HasAttribute(std::string_view name) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return false;
  std::string n = Latin1ToUtf8(name);
  return xmlHasProp(node_, X(n)) != nullptr;
}

void Node::SetAttribute(std::string_view name, std::string_view value) {
  Require(node_);
  if (node_->type != XML_ELEMENT_NODE) throw Exception("Only elements carry attributes.");
  std::string n = CheckedName(name, "attribute");
  std::string v = Latin1ToUtf8(value);
  // xmlSetProp stores the text as it stands (no entity parsing); the serialiser escapes it.
  if (xmlSetProp(node_, X(n), X(v)) == nullptr) throw Exception("Cannot set XML attribute.");
}

static std::string UnescapeXml(std::string_view escaped) {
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

void Node::SetAttributeEscaped(std::string_view name, std::string_view escapedValue) {
  SetAttribute(name, UnescapeXml(escapedValue));
}

Node Node::FirstChildElement(std::string_view name) const {
  if (node_ == nullptr) return Node();
  for (xmlNodePtr c = node_->children; c != nullptr; c = c->next)
    if (NameIs(c, name)) return Node(c);
  return Node();
}

Node Node::NextSiblingElement(std::string_view name) const {
  if (node_ == nullptr) return Node();
  for (xmlNodePtr c = node_->next; c != nullptr; c = c->next)
    if (NameIs(c, name)) return Node(c);
  return Node();
}

Node Node::FirstChildElement() const {
  if (node_ == nullptr) return Node();
  for (xmlNodePtr c = node_->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return Node(c);
  return Node();
}

Node Node::NextSiblingElement() const {
  if (node_ == nullptr) return Node();
  for (xmlNodePtr c = node_->next; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return Node(c);
  return Node();
}

Node Node::NewElement(std::string_view name) const {
  Require(node_);
  std::string n = CheckedName(name, "element");
  xmlNodePtr e = xmlNewDocNode(node_->doc, nullptr, X(n), nullptr);
  if (e == nullptr) throw Exception("Cannot create XML element.");
  return Node(e);
}

Node Node::NewText(std::string_view text) const {
  Require(node_);
  std::string utf8 = Latin1ToUtf8(text);
  xmlNodePtr t = xmlNewDocTextLen(node_->doc, X(utf8), static_cast<int>(utf8.size()));
  if (t == nullptr) throw Exception("Cannot create XML text.");
  return Node(t);
}

Node Node::AppendElement(std::string_view name) { return AppendChild(NewElement(name)); }

std::string Node::Xml() const {
  if (node_ == nullptr) return {};
  QuietErrors quiet;
  SaveBuffer out;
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

std::unique_ptr<Document> Document::Create(std::string_view rootName) {
  EnsureInit();
  std::string n = CheckedName(rootName, "element");
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (doc == nullptr) throw Exception("Cannot create XML document.");
  auto result = std::make_unique<Document>(doc);
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(n), nullptr);
  if (root == nullptr) throw Exception("Cannot create XML document.");
  xmlDocSetRootElement(doc, root);
  return result;
}

std::unique_ptr<Document> Document::Parse(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) throw Exception("XML document too large.");
  QuietErrors quiet;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw Exception("Cannot create XML parser.");
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->internalSubset = RefuseDoctype;
  ctxt->sax->serror = CaptureError;
  // No network, no entity substitution, no DTD loading, no error printing; libxml2's default
  // limits on depth and node size stay on (no XML_PARSE_HUGE).
  const int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr,
                                    ParseEncoding(text), options);
  std::string message;
  bool failed = doc == nullptr || !ctxt->wellFormed || state.doctype;
  if (state.doctype)
    message = "XML documents with a document type declaration are not accepted.";
  else if (failed)
    message = state.firstError.empty() ? ErrorText(xmlCtxtGetLastError(ctxt)) : state.firstError;
  xmlFreeParserCtxt(ctxt);
  if (failed) {
    if (doc != nullptr) xmlFreeDoc(doc);
    throw Exception(message);
  }
  auto result = std::make_unique<Document>(doc);
  if (xmlDocGetRootElement(doc) == nullptr) throw Exception("XML document has no root element.");
  return result;
}

Document::~Document() {
  if (doc_ != nullptr) xmlFreeDoc(doc_);
}

Node Document::Root() const { return Node(xmlDocGetRootElement(doc_)); }

Node Document::CreateElement(std::string_view name) {
  std::string n = CheckedName(name, "element");
  xmlNodePtr e = xmlNewDocNode(doc_, nullptr, X(n), nullptr);
  if (e == nullptr) throw Exception("Cannot create XML element.");
  return Node(e);
}

Node Document::CreateTextNode(std::string_view text) {
  std::string utf8 = Latin1ToUtf8(text);
  xmlNodePtr t = xmlNewDocTextLen(doc_, X(utf8), static_cast<int>(utf8.size()));
  if (t == nullptr) throw Exception("Cannot create XML text.");
  return Node(t);
}

std::string Document::Serialize(std::string_view encoding) const {
  std::string enc(encoding);
  QuietErrors quiet;
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, enc.c_str(), 0);
  if (mem == nullptr) throw Exception("Cannot write the XML document in encoding \"" + enc + "\".");
  std::string out(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
  xmlFree(mem);
  return out;
}

}  // namespace corvinel::xml
