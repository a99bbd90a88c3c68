#pragma once
// XML data bindings: typed node classes over a DOM document. A binding class derives from
// TXMLNode (or TXMLNodeCollection), registers in AfterConstruction which class binds which
// child element, and offers one getter/setter per attribute or child element through the
// protected-looking but public helpers below. Node objects are made by the document on first
// lookup of their element and kept; a handle (std::shared_ptr) to any node keeps the whole
// document alive.
//
//   class TXMLMatches : public xml::TXMLNodeCollection {
//    public:
//     void AfterConstruction() override {
//       RegisterChildNode<TXMLMatch>("Match");
//       SetItemTag("Match");
//       TXMLNodeCollection::AfterConstruction();
//     }
//     std::shared_ptr<TXMLMatch> Match(int i) { return ItemAs<TXMLMatch>(i); }
//     std::shared_ptr<TXMLMatch> Add() { return AddItemAs<TXMLMatch>(); }
//   };
//   std::shared_ptr<TXMLIdentityReport> NewIdentityReport() {
//     return xml::TXMLDocument::New()->GetDocBinding<TXMLIdentityReport>("IdentityReport");
//   }
//
// Text values are wide (UTF-16); the document keeps UTF-8 inside. Failures raise Exception with
// the binding layer's messages:
//   "Element does not contain a single text node", "Node \"name\" not found",
//   "List index out of bounds (5)", "Interface not supported";
// number and Boolean getters on a value that is none raise EConvertError:
//   "Could not convert variant of type (Null) into type (Integer)" (empty text),
//   "Could not convert variant of type (String) into type (Integer)" (other text).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

struct _xmlNode;

namespace corvinel::xml {

class TDocument;
class TXMLDocument;
class TXMLNode;
class TXMLNodeCollection;

// Wide text and the UTF-8 that libxml2 holds (the text layer's conversions).
using text::Utf8ToWide;
using text::WideToUtf8;

enum class TNodeType { Element, Attribute, Text, CData, Comment, ProcessingInstruction, Other };

// The child nodes of a node, all kinds, in document order (a view: it follows the DOM).
class TXMLNodeList {
 public:
  explicit TXMLNodeList(const TXMLNode* owner) : owner_(owner) {}
  int Count() const;
  std::shared_ptr<TXMLNode> Get(int index) const;  // "List index out of bounds (%d)"
  std::shared_ptr<TXMLNode> operator[](int index) const { return Get(index); }
  // The first child element of that name, or null; creates nothing.
  std::shared_ptr<TXMLNode> FindNode(std::string_view name) const;
  std::shared_ptr<TXMLNode> First() const;  // null when empty
  std::shared_ptr<TXMLNode> Last() const;
  int IndexOf(const TXMLNode& node) const;  // -1 when it is no child
  // Deletes the child (and its subtree) from the document; "List index out of bounds (%d)".
  // Handles to deleted nodes stay safe: using them throws Exception.
  void Delete(int index);
  int Remove(const std::shared_ptr<TXMLNode>& node);  // its former index, -1 when no child

 private:
  const TXMLNode* owner_;
};

class TXMLNode {
 public:
  virtual ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  // The construction hook: registrations of child classes; called once, after the document
  // made the object. Overrides call the base's at the end.
  virtual void AfterConstruction() {}

  // ---- Generic node operations ----
  TNodeType NodeType() const;
  std::string NodeName() const;  // qualified name of an element or attribute; "#text" ...
  std::string LocalName() const;
  std::string NamespaceURI() const;
  bool IsTextElement() const;  // an element holding exactly one text node
  bool HasChildNodes() const;
  TXMLNodeList ChildNodes() const { return TXMLNodeList(this); }
  std::shared_ptr<TXMLNode> ParentNode() const;  // null for the document element
  std::shared_ptr<TXMLDocument> OwnerDocument() const;
  // The value: an element's text (no content: ""; one text node: its text; anything else
  // throws "Element does not contain a single text node"); a text node's or attribute's text.
  std::u16string Text() const;
  std::u16string NodeValue() const { return Text(); }
  // Sets an element's single text node (made when the element is empty; an element holding
  // anything else throws as above), or a text node's or attribute's value.
  void SetText(std::u16string_view value);
  void SetNodeValue(std::u16string_view value) { SetText(value); }
  // The node's markup without an XML declaration.
  std::u16string XML() const;
  // Merges adjacent text nodes and drops empty ones, in the whole subtree.
  void Normalize();

  // Attributes. Reading an absent attribute adds it empty when the document's NodeAutoCreate
  // is on, else throws "Node \"name\" not found". Setting creates or replaces it.
  std::u16string Attribute(std::string_view name);
  void SetAttribute(std::string_view name, std::u16string_view value);
  bool HasAttribute(std::string_view name) const;
  // Typed attribute values: integers in decimal, Booleans "True"/"False" (reading also takes
  // "true", "1", "false", "0").
  std::int32_t AttributeAsInteger(std::string_view name);
  void SetAttribute(std::string_view name, std::int32_t value);
  bool AttributeAsBoolean(std::string_view name);
  void SetAttributeBoolean(std::string_view name, bool value);

  // Child elements by name: the first of that name; when there is none it is appended (with
  // NodeAutoCreate on), else throws "Node \"name\" not found".
  std::shared_ptr<TXMLNode> ChildNode(std::string_view name);
  // The child bound by the class registered for it; throws "Interface not supported" when its
  // object is of another class.
  template <class T>
  std::shared_ptr<T> ChildNodeAs(std::string_view name) {
    return As<T>(ChildNode(name));
  }
  // The text / typed value of a child element (the child is looked up as ChildNode does).
  std::u16string ChildValue(std::string_view name);
  void SetChildValue(std::string_view name, std::u16string_view value);
  std::int32_t ChildValueAsInteger(std::string_view name);
  void SetChildValue(std::string_view name, std::int32_t value);
  bool ChildValueAsBoolean(std::string_view name);
  void SetChildValueBoolean(std::string_view name, bool value);
  // Appends a new child element (bound by its registered class) and returns it.
  std::shared_ptr<TXMLNode> AddChild(std::string_view name);

  // Registers the class that binds child elements of that name.
  template <class T>
  void RegisterChildNode(std::string_view name) {
    RegisterChildClass(name, [] { return std::unique_ptr<TXMLNode>(new T()); });
  }

  // Casts a node handle to a binding class: "Interface not supported" when it is another.
  template <class T>
  static std::shared_ptr<T> As(const std::shared_ptr<TXMLNode>& node) {
    auto typed = std::dynamic_pointer_cast<T>(node);
    if (!typed) ThrowNotSupported();
    return typed;
  }
  template <class T>
  static bool Supports(const std::shared_ptr<TXMLNode>& node) {
    return std::dynamic_pointer_cast<T>(node) != nullptr;
  }

  // The DOM underneath (null once the node has been deleted from its document).
  _xmlNode* DomNode() const { return node_; }

 protected:
  TXMLNode() = default;
  // Makes a list object over this element's children named itemTag (TList derives from
  // TXMLNodeCollection). The node owns the list for its life: keep the raw pointer
  // (CreateCollection<T>(tag).get()), never the returned handle, or the node would keep its own
  // document alive; getters hand the list out through Handle().
  template <class TList>
  std::shared_ptr<TList> CreateCollection(std::string_view itemTag) {
    auto list = std::unique_ptr<TList>(new TList());
    TList* raw = list.get();
    AttachCollection(std::move(list), itemTag);
    return Handle(raw);
  }
  // A handle to an object of this node's document (itself, or a list it owns) that keeps the
  // document alive.
  template <class T>
  std::shared_ptr<T> Handle(T* part) const {
    return std::shared_ptr<T>(OwnerDocumentRef(), part);
  }
  std::shared_ptr<TXMLNode> Self() const;  // a handle to this object

 private:
  friend class TXMLDocument;
  friend class TXMLNodeList;
  friend class TXMLNodeCollection;
  // A plain function: a node object is made for every element read, each with its table.
  using TFactory = std::unique_ptr<TXMLNode> (*)();

  [[noreturn]] static void ThrowNotSupported();
  // The child nodes in document order, kept between calls so indexed reads stay cheap; every
  // change of this element's children through the document drops it (ChildrenChanged).
  const std::vector<_xmlNode*>& Children() const;
  virtual void ChildrenChanged() const;
  void AttachCollection(std::unique_ptr<TXMLNodeCollection> list, std::string_view itemTag);
  std::shared_ptr<TXMLDocument> OwnerDocumentRef() const;
  const TFactory* ChildClass(std::string_view name) const;
  void RegisterChildClass(std::string_view name, TFactory factory);
  _xmlNode* RequireNode() const;
  _xmlNode* FindOrCreateChild(std::string_view name);

  TXMLDocument* document_ = nullptr;
  _xmlNode* node_ = nullptr;
  std::vector<std::pair<std::string, TFactory>> childClasses_;  // a few: searched in turn
  std::vector<std::unique_ptr<TXMLNodeCollection>> collections_;
  mutable std::vector<_xmlNode*> children_;
  mutable bool childrenKnown_ = false;
  size_t slot_ = 0;  // its place among the document's node objects
};

// A node whose items are its child elements named ItemTag, bound by the class registered for
// ItemTag. Made for an element of its own (a registered child class) or over its owner's
// element (CreateCollection).
class TXMLNodeCollection : public TXMLNode {
 public:
  int Count() const;
  std::shared_ptr<TXMLNode> Nodes(int index) const;   // "List index out of bounds (%d)"
  void Clear();                                       // deletes every item
  void Delete(int index);                             // "List index out of bounds (%d)"
  int Remove(const std::shared_ptr<TXMLNode>& item);  // its former index, -1 when no item
  const std::string& ItemTag() const { return itemTag_; }

  // A new empty item element after the last item (after the other children when there is
  // none) / at item position index (0..Count(), else "List index out of bounds (%d)").
  std::shared_ptr<TXMLNode> AddItem();
  std::shared_ptr<TXMLNode> InsertItem(int index);

  template <class T>
  std::shared_ptr<T> ItemAs(int index) const {
    return As<T>(Nodes(index));
  }
  template <class T>
  std::shared_ptr<T> AddItemAs() {
    return As<T>(AddItem());
  }
  template <class T>
  std::shared_ptr<T> InsertItemAs(int index) {
    return As<T>(InsertItem(index));
  }

 protected:
  void SetItemTag(std::string_view tag) { itemTag_ = tag; }

 private:
  friend class TXMLNode;
  // The items, kept between calls as the children are (dropped by ChildrenChanged).
  const std::vector<_xmlNode*>& Items() const;
  void ChildrenChanged() const override;
  const TXMLNode* owner_ = nullptr;  // the node whose registrations bind the items
  std::string itemTag_;
  mutable std::vector<_xmlNode*> items_;
  mutable bool itemsKnown_ = false;
};

// Options of a document.
struct TXMLDocumentOptions {
  bool NodeAutoCreate = true;  // lookups of absent children and attributes create them
};

class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
 public:
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // A new empty document, XML version "1.0", no root element yet.
  static std::shared_ptr<TXMLDocument> New();
  // A document from text. 8-bit text honours its declared encoding (none: ISO-8859-1, bytes
  // 1:1); wide text is read as it stands, whatever its declaration says. Whitespace-only text
  // between elements is dropped. Throws Exception with the parser's message.
  // `sizeBounded`: the caller has bounded the text's size, so a value may pass the parser's
  // 10 MB limit (TDocument::ParseBounded).
  static std::shared_ptr<TXMLDocument> LoadFromXML(std::string_view text, bool sizeBounded = false);
  static std::shared_ptr<TXMLDocument> LoadFromXML(std::u16string_view text,
                                                   bool sizeBounded = false);

  TXMLDocumentOptions Options;

  // The root binding: registers `rootName` with class T, adds the root element when the
  // document has none, returns the document element as T ("Interface not supported" when the
  // document element has another name, so it is bound by another class).
  template <class T>
  std::shared_ptr<T> GetDocBinding(std::string_view rootName) {
    rootName_ = rootName;
    rootClass_ = [] { return std::unique_ptr<TXMLNode>(new T()); };
    return TXMLNode::As<T>(EnsureDocumentElement(rootName));
  }
  std::shared_ptr<TXMLNode> DocumentElement();  // null when there is none
  // The whole document with its XML declaration (version "1.0", and the encoding when set).
  std::u16string XML() const;
  std::string SaveToUtf8() const;

  // The node object of a DOM node of this document, made on first use.
  std::shared_ptr<TXMLNode> NodeFor(_xmlNode* node);

 private:
  friend class TXMLNode;
  friend class TXMLNodeCollection;
  friend class TXMLNodeList;
  TXMLDocument();
  std::shared_ptr<TXMLNode> EnsureDocumentElement(std::string_view rootName);
  // Unlinks and frees a DOM subtree; node objects inside it stay valid but detached.
  void DeleteSubtree(_xmlNode* node);
  // Drops the kept child and item lists over this element (call after any change of its
  // children).
  void ChildrenChanged(_xmlNode* parent);
  // xmlAddChild / xmlAddPrevSibling with the lists of the parent dropped.
  _xmlNode* AddChild(_xmlNode* parent, _xmlNode* child);
  _xmlNode* AddBefore(_xmlNode* sibling, _xmlNode* child);
  TXMLNode::TFactory ClassFor(_xmlNode* node);

  std::unique_ptr<TDocument> doc_;
  std::string rootName_;
  TXMLNode::TFactory rootClass_ = nullptr;
  // The node objects of the tree's nodes; each DOM node names its own (_private) and each object
  // its place here, so finding, adding and dropping one takes no search.
  std::vector<std::unique_ptr<TXMLNode>> nodes_;
  std::vector<std::unique_ptr<TXMLNode>> detached_;
};

}  // namespace corvinel::xml
