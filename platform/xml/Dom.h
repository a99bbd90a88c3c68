#pragma once
// A small DOM over libxml2 with the operations the record classes need.
// Text crosses as 8-bit bytes that map 1:1 to ISO-8859-1 characters, so every byte of a value
// round-trips through parse and serialise. Node is a non-owning handle; the Document owns the tree.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

struct _xmlNode;
struct _xmlDoc;

namespace corvinel::xml {

class TDocument;

enum class TDomNodeType { None, Element, Text, Other };

class TNode {
 public:
  TNode() = default;
  explicit TNode(_xmlNode* n) : node_(n) {}
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const TNode& o) const { return node_ == o.node_; }

  TDomNodeType Type() const;
  std::string Name() const;             // element name; empty for other nodes
  std::string Text() const;             // text content of the node and its descendants
  void SetText(std::string_view text);  // replaces the children with one text node

  TNode FirstChild() const;
  TNode LastChild() const;
  TNode NextSibling() const;
  TNode Parent() const;
  bool HasChildNodes() const;
  _xmlDoc* OwnerDocument() const;

  // Appends `child` (detached first when it sits elsewhere) and returns it. As in libxml2, a
  // text node placed next to another text node merges into it: use the returned node.
  // Throws Exception when the child is null, an ancestor of this node, or a node that would
  // leave a document made by CreateForOutput or ParseForInput.
  TNode AppendChild(TNode child);
  TNode InsertBefore(TNode newChild, TNode refChild);  // null refChild appends
  // A new, unattached node in this node's document (append it, or it is never freed).
  TNode NewElement(std::string_view name) const;
  TNode NewText(std::string_view text) const;
  // NewElement appended as the last child.
  TNode AppendElement(std::string_view name);
  void Remove();  // unlinks and frees the node and its subtree

  // Attribute text exactly as the caller gave it: the value is stored unescaped and the
  // serialiser escapes it once. GetAttribute gives "" when absent.
  std::string GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  void SetAttribute(std::string_view name, std::string_view value);
  // Takes text that is already escaped ("&amp;", "&apos;"...; what CleanXMLValue gives): the
  // five entities are decoded, so GetAttribute gives the original text, and the serialised
  // attribute shows each escape once: &amp; &lt; &gt; &quot; as the serialiser writes them,
  // and &apos; where the text has it (kept as a reference in the tree; a plain apostrophe
  // stays plain). Element and attribute names that are not XML names throw Exception.
  void SetAttributeEscaped(std::string_view name, std::string_view escapedValue);

  // Calls visit(name, value) for every attribute of an element in document order, both as
  // 8-bit text (the name is the local name, as GetAttribute matches it). The views live only
  // during the call, and the visitor must not change this node's attributes. One pass over
  // the attributes, for readers that want many of them.
  using TAttributeVisitor = void (*)(void* context, std::string_view name, std::string_view value);
  void ForEachAttribute(TAttributeVisitor visit, void* context) const;
  template <class F>
  void ForEachAttribute(F&& visit) const {
    using Fn = std::remove_reference_t<F>;
    ForEachAttribute(
        [](void* c, std::string_view n, std::string_view v) { (*static_cast<Fn*>(c))(n, v); },
        const_cast<void*>(static_cast<const void*>(&visit)));
  }

  // First direct child element with this name (exact); next sibling element with this name.
  TNode FirstChildElement(std::string_view name) const;
  TNode NextSiblingElement(std::string_view name) const;
  TNode FirstChildElement() const;   // any name
  TNode NextSiblingElement() const;  // any name

  // The node serialised without an XML declaration.
  std::string Xml() const;

  _xmlNode* raw() const { return node_; }

 private:
  _xmlNode* node_ = nullptr;
};

class TDocument {
 public:
  // A new document whose root element has the given name.
  static std::unique_ptr<TDocument> Create(std::string_view rootName);
  // As Create, for a document that is built, written out and dropped (record text): element
  // and attribute names are kept once in a dictionary rather than copied into every node.
  // Its nodes cannot move to another document (AppendChild and InsertBefore throw).
  static std::unique_ptr<TDocument> CreateForOutput(std::string_view rootName);
  // Parses 8-bit text. Throws corvinel::Exception with the parser's message on text that is
  // not well-formed XML (and on documents nested or sized beyond the parser's limits, and on
  // any document type declaration). Text without an encoding declaration, or declaring an
  // 8-bit one (ISO-8859-1, windows-1252, ASCII), is read byte for byte; other declared
  // encodings (UTF-8...) are honoured. No network access, no entity substitution.
  static std::unique_ptr<TDocument> Parse(std::string_view text);
  // As Parse, for text whose size the caller has bounded already (an answer read under a
  // limit of its own): a text or attribute value may pass the parser's 10 MB limit, and
  // elements nest up to 2048 deep.
  static std::unique_ptr<TDocument> ParseBounded(std::string_view text);
  // As Parse, for a document that is read and dropped (record text): names and short
  // whitespace are kept once in a dictionary. Its nodes cannot move to another document.
  static std::unique_ptr<TDocument> ParseForInput(std::string_view text);
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  TNode Root() const;
  TNode CreateElement(std::string_view name);
  TNode CreateTextNode(std::string_view text);
  // Serialises with an XML declaration naming the encoding (default "ISO-8859-1").
  // Throws corvinel::Exception when libxml2 cannot write it.
  std::string Serialize(std::string_view encoding = "ISO-8859-1") const;
  // As Serialize, laid out by the serialiser: an element whose children are all elements gets
  // each child on a line of its own, indented two spaces a level (deeper than 30 levels stays
  // at 30); an element holding text is written as it stands. Adds no nodes to the tree.
  std::string SerializeIndented(std::string_view encoding = "ISO-8859-1") const;

  _xmlDoc* raw() const { return doc_; }
  explicit TDocument(_xmlDoc* doc) : doc_(doc) {}

 private:
  _xmlDoc* doc_ = nullptr;
};

// The 1:1 byte mapping used at the libxml2 boundary. Bytes that XML 1.0 forbids (NUL and the
// C0 controls other than tab, LF, CR) map to the private-use code points U+E000 + byte, which
// the serialiser writes as character references and which read back as the same byte.
std::string Latin1ToUtf8(std::string_view bytes);
std::string Utf8ToLatin1(std::string_view utf8);  // other code points above 255 become "?"

}  // namespace corvinel::xml
