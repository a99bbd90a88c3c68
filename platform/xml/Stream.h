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

class TStreamWriter {
 public:
  TStreamWriter();  // the XML declaration

  // Opens an element below the open one (the first: the root).
  void StartElement(std::string_view name);
  // An attribute of the element opened last, before any child of it. Plain: the text as
  // TNode::SetAttribute keeps it; clean: as SetAttributeEscaped keeps CleanXMLValue's text
  // (apostrophes as "&apos;", CR and LF dropped).
  void Attribute(std::string_view name, std::string_view value, bool clean);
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
  struct TWritten {  // an attribute of the element opened last, by its offsets in out_
    size_t name, nameLength, value, valueEnd;
  };
  void CloseStartTag();
  void AppendValue(std::string_view value, bool clean);

  std::string out_;
  std::vector<TOpen> open_;
  std::vector<TWritten> attributes_;
};

}  // namespace corvinel::xml
