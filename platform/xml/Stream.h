#pragma once
// Record documents read and written without a tree in between. ParseStreamed refuses exactly
// the text TDocument::Parse refuses, with the same messages; TStreamWriter writes exactly what
// TDocument::SerializeIndented writes in ISO-8859-1 for a tree of elements.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvinel::xml {

// (name, value): the name as TNode::ForEachAttribute gives it, the value as 8-bit text.
using TAttribute = std::pair<std::string_view, std::string_view>;

class TStreamHandler {
 public:
  virtual ~TStreamHandler() = default;
  // An element opens. Its name is qualified as TNode::FirstChildElement matches it; the
  // attributes come in document order. The views live only during the call.
  virtual void StartElement(std::string_view name, std::span<const TAttribute> attributes) = 0;
  virtual void EndElement() = 0;
  // True when the handler can forget every element it has seen (Restart): then a text in the
  // plain form of our record documents is read without libxml2 (ReadPlain), and a text found
  // to hold more than that is read again from the start by libxml2.
  virtual bool Restartable() const { return false; }
  virtual void Restart() {}
};

// Parses 8-bit text as TDocument::Parse does and hands its elements to handler in document
// order. Throws Exception with the parser's message; a handler's exception stops the parse and
// passes on. On malformed text the handler may have seen the elements before the fault.
void ParseStreamed(std::string_view text, TStreamHandler& handler);

// Reads text that keeps to the plain form of our record documents, handing its elements to
// handler exactly as ParseStreamed would: elements and attributes with plain ASCII names and
// no prefixes, values with the predefined entities and character references below 256, only
// white space between the tags, at most an XML declaration naming an 8-bit encoding before
// them, nothing near libxml2's limits. False as soon as the text holds anything else (a
// comment, text, any fault...): the handler may have seen elements by then. What it accepts,
// libxml2 accepts too.
bool ReadPlain(std::string_view text, TStreamHandler& handler);

// Throws Exception as TNode::NewElement (what = "element") or TNode::SetAttribute
// (what = "attribute") do when name is no XML name.
void CheckXMLName(std::string_view name, const char* what);

// An attribute name checked once for many writes, with the text that opens its value.
class TAttributeName {
 public:
  // Throws as TStreamWriter::Attribute does when name is no XML name.
  explicit TAttributeName(std::string_view name);
  std::string_view Name() const {
    return std::string_view(opening_).substr(1, opening_.size() - 3);
  }
  std::string_view Opening() const { return opening_; }  // ` name="`

 private:
  std::string opening_;
};

class TStreamWriter {
 public:
  TStreamWriter();  // the XML declaration

  // Room for about this many bytes of text in all: a text that fits is never moved as it grows.
  void Reserve(size_t bytes);
  // Opens an element below the open one (the first: the root).
  void StartElement(std::string_view name);
  // An attribute of the element opened last, before any child of it. Plain: the text as
  // TNode::SetAttribute keeps it; clean: as SetAttributeEscaped keeps CleanXMLValue's text
  // (apostrophes as "&apos;", CR and LF dropped).
  void Attribute(std::string_view name, std::string_view value, bool clean);
  // The same for a name checked before. With lineBreak, each CR LF of the value is written as
  // lineBreak's text first, as if the value held that text in its place.
  void Attribute(const TAttributeName& name, std::string_view value, bool clean,
                 std::string_view lineBreak = {});
  // As Attribute, but a name the element has already replaces that attribute's value in its
  // place, as setting an attribute twice on a tree does.
  void SetAttribute(std::string_view name, std::string_view value, bool clean);
  void EndElement();
  // Open elements (1 while only the root is open).
  int Depth() const { return static_cast<int>(open_.size()); }
  // The text once every element is closed.
  std::string Finish();

 private:
  struct TOpen {  // an open element, its name by its offsets in out_
    size_t name, nameLength;
    bool hasChildren;
  };
  // Where n more bytes go: out_ holds the text in [0, used_) and zeros after it, so that the
  // text is written through a pointer rather than appended piece by piece.
  char* Room(size_t n) {
    if (n > out_.size() - used_) Grow(n);
    return out_.data() + used_;
  }
  void Grow(size_t n);
  void Put(std::string_view text);
  void CloseStartTag();
  void AppendValue(std::string_view value, bool clean, std::string_view lineBreak);
  // The written value of the open element's attribute `name`, as [begin, end) in out_; false
  // when the element has none of that name.
  bool FindAttribute(std::string_view name, size_t& begin, size_t& end) const;

  std::string out_;
  size_t used_ = 0;
  std::vector<TOpen> open_;
};

}  // namespace corvinel::xml
