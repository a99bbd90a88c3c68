/*
 * Keeps typed node objects in step with a libxml2 tree. NodeFor makes the object for an xmlNode on
 * first lookup, picks its class from the names its parent registered, and ties the two together
 * through _private and node_. Handles point at a node object but share the document's reference
 * count, so one handle holds the whole document. Child and item lists are cached per object, and
 * once objects exist, element children are added or removed through the document's AddChild,
 * AddBefore and DeleteSubtree so that those caches are dropped. DeleteSubtree also cuts the
 * objects loose from the freed nodes, after which RequireNode throws for them.
 */
#include "platform/xml/DataBinding.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "platform/xml/Dom.h"

namespace corvinel::xml {

namespace {

// Borrows the string's buffer, so the string must outlive the use of the pointer. A temporary is
// fine inside one call expression, as it lives until the call has returned.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// For strings that libxml2 allocates for the caller: copies the text and releases the original
// with xmlFree. Null gives an empty string.
std::string TakeString(xmlChar* s) {
  std::string out = Str(s);
  if (s) xmlFree(s);
  return out;
}

std::string QualifiedName(const xmlNode* n) {
  std::string name = Str(n->name);
  if (n->ns != nullptr && n->ns->prefix != nullptr) name = Str(n->ns->prefix) + ":" + name;
  return name;
}

// Compares against prefix:local without building a string. A prefixed element matches only its
// full name: for prefix "a" and local name "Item", "a:Item" matches (6 = 1 + 1 + 4 characters) and
// "Item" does not. The size test comes first and keeps the index of the colon in range.
bool IsElementNamed(const xmlNode* n, std::string_view name) {
  if (n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  std::string_view local = reinterpret_cast<const char*>(n->name);
  if (n->ns != nullptr && n->ns->prefix != nullptr) {
    std::string_view prefix = reinterpret_cast<const char*>(n->ns->prefix);
    return name.size() == prefix.size() + 1 + local.size() &&
           name.substr(0, prefix.size()) == prefix && name[prefix.size()] == ':' &&
           name.substr(prefix.size() + 1) == local;
  }
  return name == local;
}

bool IsTextNode(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

// Returns an owned copy because a string_view need not end in a null character, which libxml2
// expects. The 0 passed to xmlValidateName disallows blanks around the name.
std::string CheckedName(std::string_view name) {
  std::string n(name);
  if (n.empty() || xmlValidateName(X(n), 0) != 0)
    throw Exception("Invalid XML name: \"" + n + "\"");
  return n;
}

[[noreturn]] void ListIndexError(int index) {
  throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void NotFound(std::string_view name) {
  throw Exception("Node \"" + std::string(name) + "\" not found");
}

// The value conversions of the binding layer and their messages.
std::int32_t ToInteger(const std::u16string& value) {
  if (value.empty())
    throw EConvertError("Could not convert variant of type (Null) into type (Integer)");
  std::string s = WideToUtf8(value);
  std::string_view v = s;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  // from_chars accepts a minus sign but no plus sign, so one plus is taken off here: " +5" reads
  // as 5.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  // Parsed in 64 bits so that a value just outside the 32-bit range, such as 2147483648, is still
  // read exactly and can be reported as an overflow.
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole rest must be digits: "12a" and "12 " stop early and fail here. A number too long
  // even for 64 bits is consumed to its end, so it passes this test and gets the overflow message
  // below.
  if (v.empty() || end != v.data() + v.size() || ec == std::errc::invalid_argument)
    throw EConvertError("Could not convert variant of type (String) into type (Integer)");
  if (ec == std::errc::result_out_of_range || n < INT32_MIN || n > INT32_MAX)
    throw EConvertError("Overflow while converting variant of type (String) into type (Integer)");
  return static_cast<std::int32_t>(n);
}

bool ToBoolean(const std::u16string& value) {
  if (value.empty())
    throw EConvertError("Could not convert variant of type (Null) into type (Boolean)");
  std::string s;
  // Characters outside ASCII become '?', which keeps the argument of tolower in range and cannot
  // produce a match with either word.
  for (char16_t c : value) s += (c < 0x80) ? static_cast<char>(std::tolower(c)) : '?';
  if (s == "true") return true;
  if (s == "false") return false;
  try {
    // Any nonzero integer counts as true, so "-1" is true and "0" is false. A number that
    // overflows also ends up with the Boolean message, because the catch replaces the integer one.
    return ToInteger(value) != 0;
  } catch (const EConvertError&) {
    throw EConvertError("Could not convert variant of type (String) into type (Boolean)");
  }
}

std::u16string FromInteger(std::int32_t value) {
  // Decimal digits and the minus sign are ASCII, so widening char by char gives valid UTF-16.
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

// ToBoolean folds case before comparing, so both spellings read back as the same value.
const char16_t* FromBoolean(bool value) { return value ? u"True" : u"False"; }

// Parsed documents drop whitespace-only text between elements, as the data bindings expect:
// a pretty-printed element that holds elements has no text of its own.
void DropIgnorableWhitespace(xmlNode* root) {
  // An explicit stack rather than recursion, so deeply nested documents do not use up the call
  // stack here.
  std::vector<xmlNode*> stack{root};
  while (!stack.empty()) {
    xmlNode* e = stack.back();
    stack.pop_back();
    // Must be known before any child is judged: in <a> <b/> </a> both blanks go, while in <a> </a>
    // the blank is the element's value and stays.
    bool hasElements = false;
    for (xmlNode* c = e->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) hasElements = true;
    for (xmlNode* c = e->children; c;) {
      // Read before the child may be freed. The type test below also matters: xmlIsBlankNode
      // accepts blank CDATA sections, and those are kept.
      xmlNode* next = c->next;
      if (c->type == XML_ELEMENT_NODE) {
        stack.push_back(c);
      } else if (hasElements && c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
      c = next;
    }
  }
}

std::string DumpNode(xmlNode* node) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (buf == nullptr) throw Exception("Error creating XML.");
  // Without a document encoding libxml2 writes characters above ASCII as references.
  xmlDocPtr doc = node->doc;
  // Only an absent encoding is filled in, and it is taken out again after the dump. Left in place,
  // it would show up in the declaration that TXMLDocument::XML writes.
  const bool tempEncoding = doc != nullptr && doc->encoding == nullptr;
  if (tempEncoding) doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
  // Level 0 and format 0: no indentation is added, so text content comes out unchanged.
  int rc = xmlNodeDump(buf, doc, node, 0, 0);
  if (tempEncoding) {
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = nullptr;
  }
  std::string out;
  if (rc >= 0)
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
               static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  // Thrown only after the buffer has been freed and the encoding restored, so a failed dump leaves
  // neither behind.
  if (rc < 0) throw Exception("Error creating XML.");
  return out;
}

}  // namespace

// ---- TXMLNodeList ----

int TXMLNodeList::Count() const { return static_cast<int>(owner_->Children().size()); }

std::shared_ptr<TXMLNode> TXMLNodeList::Get(int index) const {
  const std::vector<xmlNode*>& children = owner_->Children();
  if (index < 0 || static_cast<size_t>(index) >= children.size()) ListIndexError(index);
  return owner_->document_->NodeFor(children[static_cast<size_t>(index)]);
}

// Walks the live sibling chain instead of the cached list, so a search by name does not build the
// cache.
std::shared_ptr<TXMLNode> TXMLNodeList::FindNode(std::string_view name) const {
  for (xmlNode* c = owner_->RequireNode()->children; c; c = c->next)
    if (IsElementNamed(c, name)) return owner_->document_->NodeFor(c);
  return nullptr;
}

std::shared_ptr<TXMLNode> TXMLNodeList::First() const {
  xmlNode* c = owner_->RequireNode()->children;
  return c ? owner_->document_->NodeFor(c) : nullptr;
}

std::shared_ptr<TXMLNode> TXMLNodeList::Last() const {
  xmlNode* c = owner_->RequireNode()->last;
  return c ? owner_->document_->NodeFor(c) : nullptr;
}

int TXMLNodeList::IndexOf(const TXMLNode& node) const {
  const std::vector<xmlNode*>& children = owner_->Children();
  auto it = std::find(children.begin(), children.end(), node.node_);
  // A handle whose node was deleted has a null node_ and gives -1, like a node from elsewhere in
  // the tree.
  return it == children.end() || node.node_ == nullptr ? -1
                                                       : static_cast<int>(it - children.begin());
}

void TXMLNodeList::Delete(int index) {
  const std::vector<xmlNode*>& children = owner_->Children();
  if (index < 0 || static_cast<size_t>(index) >= children.size()) ListIndexError(index);
  // The call clears the very vector that children refers to. The node pointer is passed by value,
  // so it is read out before that happens; children must not be used afterwards.
  owner_->document_->DeleteSubtree(children[static_cast<size_t>(index)]);
}

int TXMLNodeList::Remove(const std::shared_ptr<TXMLNode>& node) {
  if (!node) return -1;
  const int index = IndexOf(*node);
  if (index >= 0) Delete(index);
  return index;
}

// ---- TXMLNode ----

TXMLNode::~TXMLNode() = default;

void TXMLNode::ThrowNotSupported() { throw Exception("Interface not supported"); }

// DeleteSubtree nulls node_, so fetching the pointer through this function turns the use of a
// stale handle into an exception instead of an access to freed memory.
xmlNode* TXMLNode::RequireNode() const {
  if (node_ == nullptr) throw Exception("The XML node has been deleted from its document");
  return node_;
}

// document_ is a plain pointer because the document owns its node objects; a shared_ptr here would
// be a cycle that keeps both alive. shared_from_this needs a document held by a shared_ptr, as New
// and LoadFromXML return it.
std::shared_ptr<TXMLDocument> TXMLNode::OwnerDocumentRef() const {
  return document_->shared_from_this();
}

std::shared_ptr<TXMLDocument> TXMLNode::OwnerDocument() const { return OwnerDocumentRef(); }

std::shared_ptr<TXMLNode> TXMLNode::Self() const {
  // Aliasing constructor: the handle points at this object but counts references on the document,
  // so dropping it never deletes the node object.
  return std::shared_ptr<TXMLNode>(OwnerDocumentRef(), const_cast<TXMLNode*>(this));
}

TNodeType TXMLNode::NodeType() const {
  switch (RequireNode()->type) {
    case XML_ELEMENT_NODE: return TNodeType::Element;
    case XML_ATTRIBUTE_NODE: return TNodeType::Attribute;
    case XML_TEXT_NODE: return TNodeType::Text;
    case XML_CDATA_SECTION_NODE: return TNodeType::CData;
    case XML_COMMENT_NODE: return TNodeType::Comment;
    case XML_PI_NODE: return TNodeType::ProcessingInstruction;
    default: return TNodeType::Other;
  }
}

std::string TXMLNode::NodeName() const {
  const xmlNode* n = RequireNode();
  switch (n->type) {
    case XML_ELEMENT_NODE: return QualifiedName(n);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    default: return Str(n->name);
  }
}

std::string TXMLNode::LocalName() const {
  const xmlNode* n = RequireNode();
  return n->type == XML_ELEMENT_NODE ? Str(n->name) : NodeName();
}

std::string TXMLNode::NamespaceURI() const {
  const xmlNode* n = RequireNode();
  return n->type == XML_ELEMENT_NODE && n->ns ? Str(n->ns->href) : std::string();
}

bool TXMLNode::IsTextElement() const {
  const xmlNode* n = RequireNode();
  return n->type == XML_ELEMENT_NODE && n->children && n->children == n->last &&
         IsTextNode(n->children);
}

bool TXMLNode::HasChildNodes() const { return RequireNode()->children != nullptr; }

std::shared_ptr<TXMLNode> TXMLNode::ParentNode() const {
  xmlNode* p = RequireNode()->parent;
  // The parent of the root element is the document node, which counts as no parent.
  if (p == nullptr || p->type != XML_ELEMENT_NODE) return nullptr;
  return document_->NodeFor(p);
}

std::u16string TXMLNode::Text() const {
  xmlNode* n = RequireNode();
  if (n->type != XML_ELEMENT_NODE) return Utf8ToWide(TakeString(xmlNodeGetContent(n)));
  if (n->children == nullptr) return {};
  // First and last child being the same node means exactly one child. <a>x</a> gives "x", while
  // <a>x<!--c--></a> throws.
  if (n->children != n->last || !IsTextNode(n->children))
    throw Exception("Element does not contain a single text node");
  return Utf8ToWide(Str(n->children->content));
}

void TXMLNode::SetText(std::u16string_view value) {
  xmlNode* n = RequireNode();
  const std::string utf8 = WideToUtf8(value);
  if (n->type != XML_ELEMENT_NODE) {
    // Text, CDATA and comment nodes take the text as it stands (no entity parsing).
    xmlNodeSetContentLen(n, X(utf8), static_cast<int>(utf8.size()));
    return;
  }
  // Tested before anything is changed, so a refused call leaves the element as it was.
  if (n->children != nullptr && (n->children != n->last || !IsTextNode(n->children)))
    throw Exception("Element does not contain a single text node");
  if (n->children != nullptr) {
    if (utf8.empty()) {
      // Empty text removes the text node, so the element is again without children and Text
      // returns "" by its empty case. Handles to the old text node become detached.
      document_->DeleteSubtree(n->children);
      return;
    }
    // The existing text node is reused: handles to it stay valid, and the cached child list still
    // holds the right pointer.
    xmlNodeSetContentLen(n->children, X(utf8), static_cast<int>(utf8.size()));
    return;
  }
  if (!utf8.empty())
    document_->AddChild(n, xmlNewDocTextLen(n->doc, X(utf8), static_cast<int>(utf8.size())));
}

std::u16string TXMLNode::XML() const { return Utf8ToWide(DumpNode(RequireNode())); }

void TXMLNode::Normalize() {
  std::vector<xmlNode*> stack{RequireNode()};
  while (!stack.empty()) {
    xmlNode* e = stack.back();
    stack.pop_back();
    for (xmlNode* c = e->children; c;) {
      if (c->type == XML_TEXT_NODE) {
        // Folds the whole run into its first node: "a", "b", "c" leave one node "abc", and handles
        // to the other two become detached. A CDATA section ends the run, since its type differs.
        while (c->next && c->next->type == XML_TEXT_NODE) {
          xmlNode* next = c->next;
          xmlNodeAddContent(c, next->content);
          document_->DeleteSubtree(next);
        }
        if (c->content == nullptr || *c->content == 0) {
          // The successor is read before c is freed. The continue then skips the step at the end
          // of the loop, which would read the freed node.
          xmlNode* next = c->next;
          document_->DeleteSubtree(c);
          c = next;
          continue;
        }
      } else if (c->type == XML_ELEMENT_NODE) {
        stack.push_back(c);
      }
      c = c->next;
    }
  }
}

std::u16string TXMLNode::Attribute(std::string_view name) {
  xmlNode* n = RequireNode();
  const std::string attr = CheckedName(name);
  if (n->type != XML_ELEMENT_NODE || xmlHasProp(n, X(attr)) == nullptr) {
    // With NodeAutoCreate on, a read changes the document: the absent attribute is added empty and
    // "" is returned. HasAttribute is the way to ask without adding it.
    if (n->type != XML_ELEMENT_NODE || !document_->Options.NodeAutoCreate) NotFound(name);
    xmlSetProp(n, X(attr), X(std::string()));
    return {};
  }
  return Utf8ToWide(TakeString(xmlGetProp(n, X(attr))));
}

void TXMLNode::SetAttribute(std::string_view name, std::u16string_view value) {
  xmlNode* n = RequireNode();
  if (n->type != XML_ELEMENT_NODE) throw Exception("Only elements carry attributes");
  const std::string attr = CheckedName(name);
  // xmlSetProp stores the text as it stands; the serialiser escapes it.
  if (xmlSetProp(n, X(attr), X(WideToUtf8(value))) == nullptr)
    throw Exception("Cannot set XML attribute \"" + attr + "\"");
}

bool TXMLNode::HasAttribute(std::string_view name) const {
  const xmlNode* n = RequireNode();
  // The name is not validated because nothing is created; an unusable name simply finds no
  // attribute.
  std::string attr(name);
  return n->type == XML_ELEMENT_NODE && xmlHasProp(n, X(attr)) != nullptr;
}

// Empty text does not convert, so reading an absent attribute throws EConvertError even with
// NodeAutoCreate on, and the attribute just added stays in the document.
std::int32_t TXMLNode::AttributeAsInteger(std::string_view name) {
  return ToInteger(Attribute(name));
}
void TXMLNode::SetAttribute(std::string_view name, std::int32_t value) {
  SetAttribute(name, FromInteger(value));
}
bool TXMLNode::AttributeAsBoolean(std::string_view name) { return ToBoolean(Attribute(name)); }
void TXMLNode::SetAttributeBoolean(std::string_view name, bool value) {
  SetAttribute(name, std::u16string_view(FromBoolean(value)));
}

xmlNode* TXMLNode::FindOrCreateChild(std::string_view name) {
  xmlNode* n = RequireNode();
  for (xmlNode* c = n->children; c; c = c->next)
    if (IsElementNamed(c, name)) return c;
  // The name is validated only when an element is about to be made. With NodeAutoCreate off, an
  // absent child gives the "not found" message whatever its name looks like.
  if (n->type != XML_ELEMENT_NODE || !document_->Options.NodeAutoCreate) NotFound(name);
  const std::string tag = CheckedName(name);
  // Made without a namespace: a name such as "a:Item" is stored whole in the node's name.
  // IsElementNamed then compares it as a whole, so the next lookup finds this element again.
  xmlNode* child = xmlNewDocNode(n->doc, nullptr, X(tag), nullptr);
  if (child == nullptr) throw Exception("Cannot create XML element \"" + tag + "\"");
  return document_->AddChild(n, child);
}

std::shared_ptr<TXMLNode> TXMLNode::ChildNode(std::string_view name) {
  return document_->NodeFor(FindOrCreateChild(name));
}

std::u16string TXMLNode::ChildValue(std::string_view name) { return ChildNode(name)->Text(); }
void TXMLNode::SetChildValue(std::string_view name, std::u16string_view value) {
  ChildNode(name)->SetText(value);
}
// A child added by the lookup is empty, so an absent child throws EConvertError here rather than
// giving 0, and the new element remains.
std::int32_t TXMLNode::ChildValueAsInteger(std::string_view name) {
  return ToInteger(ChildValue(name));
}
void TXMLNode::SetChildValue(std::string_view name, std::int32_t value) {
  SetChildValue(name, FromInteger(value));
}
bool TXMLNode::ChildValueAsBoolean(std::string_view name) { return ToBoolean(ChildValue(name)); }
void TXMLNode::SetChildValueBoolean(std::string_view name, bool value) {
  SetChildValue(name, std::u16string_view(FromBoolean(value)));
}

// Appends even when a child of that name exists, unlike ChildNode. The name is checked before the
// element is allocated, so a bad name leaves nothing to free.
std::shared_ptr<TXMLNode> TXMLNode::AddChild(std::string_view name) {
  xmlNode* n = RequireNode();
  if (n->type != XML_ELEMENT_NODE) throw Exception("Only elements can hold child nodes");
  const std::string tag = CheckedName(name);
  xmlNode* child = xmlNewDocNode(n->doc, nullptr, X(tag), nullptr);
  if (child == nullptr) throw Exception("Cannot create XML element \"" + tag + "\"");
  return document_->NodeFor(document_->AddChild(n, child));
}

// The result points into childClasses_ and is valid only until the next registration; ClassFor
// copies the factory out after its lookup.
const TXMLNode::TFactory* TXMLNode::ChildClass(std::string_view name) const {
  for (const auto& [registered, factory] : childClasses_)
    if (registered == name) return &factory;
  return nullptr;
}

void TXMLNode::RegisterChildClass(std::string_view name, TFactory factory) {
  for (auto& [registered, known] : childClasses_)
    if (registered == name) {
      // The last registration for a name wins. Node objects already made keep the class they were
      // made with.
      known = factory;
      return;
    }
  childClasses_.emplace_back(std::string(name), factory);
}

// Returns the cache itself, so the contents are good only until the next change of this element's
// children.
const std::vector<xmlNode*>& TXMLNode::Children() const {
  xmlNode* n = RequireNode();
  if (!childrenKnown_) {
    children_.clear();
    for (xmlNode* c = n->children; c; c = c->next) children_.push_back(c);
    childrenKnown_ = true;
  }
  return children_;
}

void TXMLNode::ChildrenChanged() const {
  childrenKnown_ = false;
  children_.clear();
  // Lists made by CreateCollection share this element but are not named by its _private pointer,
  // so they can be reached only through their owner.
  for (const auto& list : collections_) list->ChildrenChanged();
}

void TXMLNode::AttachCollection(std::unique_ptr<TXMLNodeCollection> list,
                                std::string_view itemTag) {
  // Set before AfterConstruction, because the hook may create collections or look up children,
  // which needs both the document and the node.
  list->document_ = document_;
  list->node_ = node_;
  list->owner_ = this;
  list->AfterConstruction();
  // Assigned after the hook so that the tag given to CreateCollection prevails over one the hook
  // set with SetItemTag.
  list->itemTag_ = itemTag;
  // Growth of the vector moves only the owning pointers, so raw list pointers kept by the binding
  // class stay valid.
  collections_.push_back(std::move(list));
}

// ---- TXMLNodeCollection ----

const std::vector<xmlNode*>& TXMLNodeCollection::Items() const {
  xmlNode* n = RequireNode();
  if (!itemsKnown_) {
    items_.clear();
    // Without an item tag every child element is an item; text, comments and other kinds of node
    // never are.
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && (itemTag_.empty() || IsElementNamed(c, itemTag_)))
        items_.push_back(c);
    itemsKnown_ = true;
  }
  return items_;
}

void TXMLNodeCollection::ChildrenChanged() const {
  itemsKnown_ = false;
  items_.clear();
  // A collection is itself a node with a child list and perhaps collections of its own, so the
  // base part has to run as well.
  TXMLNode::ChildrenChanged();
}

int TXMLNodeCollection::Count() const { return static_cast<int>(Items().size()); }

std::shared_ptr<TXMLNode> TXMLNodeCollection::Nodes(int index) const {
  const std::vector<xmlNode*>& items = Items();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) ListIndexError(index);
  return document_->NodeFor(items[static_cast<size_t>(index)]);
}

void TXMLNodeCollection::Clear() {
  // A copy: each deletion drops the kept list.
  const std::vector<xmlNode*> items = Items();
  for (xmlNode* item : items) document_->DeleteSubtree(item);
}

void TXMLNodeCollection::Delete(int index) {
  const std::vector<xmlNode*>& items = Items();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) ListIndexError(index);
  document_->DeleteSubtree(items[static_cast<size_t>(index)]);
}

int TXMLNodeCollection::Remove(const std::shared_ptr<TXMLNode>& item) {
  if (!item || item->node_ == nullptr) return -1;
  const std::vector<xmlNode*>& items = Items();
  auto it = std::find(items.begin(), items.end(), item->node_);
  if (it == items.end()) return -1;
  // The index and the node must be taken from the list before the deletion, which clears items_
  // and invalidates the iterator.
  const int index = static_cast<int>(it - items.begin());
  document_->DeleteSubtree(*it);
  return index;
}

std::shared_ptr<TXMLNode> TXMLNodeCollection::AddItem() {
  if (itemTag_.empty()) throw Exception("The node collection has no item tag");
  return AddChild(itemTag_);
}

std::shared_ptr<TXMLNode> TXMLNodeCollection::InsertItem(int index) {
  const std::vector<xmlNode*>& items = Items();
  if (index < 0 || static_cast<size_t>(index) > items.size()) ListIndexError(index);
  // Also the path for an empty collection, where there is no item to insert in front of.
  if (static_cast<size_t>(index) == items.size()) return AddItem();
  const std::string tag = CheckedName(itemTag_);
  xmlNode* child = xmlNewDocNode(RequireNode()->doc, nullptr, X(tag), nullptr);
  if (child == nullptr) throw Exception("Cannot create XML element \"" + tag + "\"");
  // The index counts items, not child nodes: with children Other, Match and the tag "Match", index
  // 0 places the new element between the two. The sibling pointer is copied into the call before
  // the item list is dropped.
  return document_->NodeFor(document_->AddBefore(items[static_cast<size_t>(index)], child));
}

// ---- TXMLDocument ----

TXMLDocument::TXMLDocument() = default;

TXMLDocument::~TXMLDocument() {
  // Node objects point into the tree: drop them before the tree goes.
  nodes_.clear();
  detached_.clear();
}

std::shared_ptr<TXMLDocument> TXMLDocument::New() {
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<TXMLDocument> doc(new TXMLDocument());
  xmlDocPtr raw = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (raw == nullptr) throw Exception("Cannot create XML document.");
  doc->doc_ = std::make_unique<TDocument>(raw);
  return doc;
}

std::shared_ptr<TXMLDocument> TXMLDocument::LoadFromXML(std::string_view text, bool sizeBounded) {
  std::shared_ptr<TXMLDocument> doc(new TXMLDocument());
  doc->doc_ = sizeBounded ? TDocument::ParseBounded(text) : TDocument::Parse(text);
  // Runs before any node object exists, so the nodes it frees need no detaching and no cached list
  // goes stale.
  DropIgnorableWhitespace(doc->doc_->Root().raw());
  return doc;
}

std::shared_ptr<TXMLDocument> TXMLDocument::LoadFromXML(std::u16string_view text,
                                                        bool sizeBounded) {
  // The text is characters already: whatever encoding its declaration names, read it as the
  // UTF-8 we make of it.
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
  std::string utf8 = WideToUtf8(text);
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // An existing declaration is cut off up to and including its "?>" and replaced: <?xml
  // version="1.0" encoding="ISO-8859-1"?><a/> is parsed as the UTF-8 declaration followed by <a/>.
  // If no "?>" is found, the text stays whole behind the new declaration and the parser judges it.
  if (utf8.compare(0, 5, "<?xml") == 0) {
    size_t end = utf8.find("?>");
    utf8 = declaration + (end == std::string::npos ? utf8 : utf8.substr(end + 2));
  } else {
    utf8 = declaration + utf8;
  }
  return LoadFromXML(std::string_view(utf8), sizeBounded);
}

std::shared_ptr<TXMLNode> TXMLDocument::DocumentElement() {
  xmlNode* root = xmlDocGetRootElement(doc_->raw());
  return root ? NodeFor(root) : nullptr;
}

std::shared_ptr<TXMLNode> TXMLDocument::EnsureDocumentElement(std::string_view rootName) {
  xmlNode* root = xmlDocGetRootElement(doc_->raw());
  // An existing root is returned whatever its name; GetDocBinding's cast then decides whether its
  // class fits.
  if (root == nullptr) {
    const std::string tag = CheckedName(rootName);
    root = xmlNewDocNode(doc_->raw(), nullptr, X(tag), nullptr);
    if (root == nullptr) throw Exception("Cannot create XML element \"" + tag + "\"");
    // Bypasses AddChild, since the document node has no cached child list to drop.
    xmlDocSetRootElement(doc_->raw(), root);
  }
  return NodeFor(root);
}

std::u16string TXMLDocument::XML() const {
  xmlDocPtr raw = doc_->raw();
  std::string out =
      "<?xml version=\"" + (raw->version ? Str(raw->version) : std::string("1.0")) + "\"";
  if (raw->encoding) out += " encoding=\"" + Str(raw->encoding) + "\"";
  out += "?>\n";
  // Comments and processing instructions beside the root element are written too, one per line;
  // the document type declaration is left out.
  for (xmlNode* c = raw->children; c; c = c->next) {
    if (c->type == XML_DTD_NODE) continue;
    out += DumpNode(c);
    out += "\n";
  }
  return Utf8ToWide(out);
}

std::string TXMLDocument::SaveToUtf8() const { return doc_->Serialize("UTF-8"); }

TXMLNode::TFactory TXMLDocument::ClassFor(xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE) return nullptr;
  xmlNode* parent = node->parent;
  if (parent == nullptr || parent->type != XML_ELEMENT_NODE) {
    // The root has no parent element to hold registrations, so its class comes from the name given
    // to GetDocBinding.
    if (rootClass_ && QualifiedName(node) == rootName_) return rootClass_;
    return nullptr;
  }
  // Makes the parent's object first if need be, and through it the objects of all ancestors. Their
  // AfterConstruction hooks hold the registrations, so even a node reached directly gets its
  // registered class.
  std::shared_ptr<TXMLNode> owner = NodeFor(parent);
  const TXMLNode::TFactory* factory = owner->ChildClass(QualifiedName(node));
  return factory ? *factory : nullptr;
}

std::shared_ptr<TXMLNode> TXMLDocument::NodeFor(xmlNode* node) {
  if (node == nullptr) return nullptr;
  if (node->doc != doc_->raw()) throw Exception("The XML node belongs to another document");
  auto* known = static_cast<TXMLNode*>(node->_private);
  if (known == nullptr) {
    TXMLNode::TFactory factory = ClassFor(node);
    std::unique_ptr<TXMLNode> object =
        factory ? factory() : std::unique_ptr<TXMLNode>(new TXMLNode());
    object->document_ = this;
    object->node_ = node;
    // The index that the push_back below will give it; DeleteSubtree relies on slot_ matching the
    // position in nodes_.
    object->slot_ = nodes_.size();
    known = object.get();
    nodes_.push_back(std::move(object));
    // Has to precede AfterConstruction: a hook that looks up a child comes back here for the
    // parent through ClassFor, and without this link it would make a second object for the same
    // node, over and over.
    node->_private = known;
    known->AfterConstruction();
  }
  return std::shared_ptr<TXMLNode>(shared_from_this(), known);
}

void TXMLDocument::ChildrenChanged(xmlNode* parent) {
  if (parent == nullptr || parent->type == XML_DOCUMENT_NODE) return;
  // An element that was never looked up has no object and so no cached lists.
  if (auto* known = static_cast<TXMLNode*>(parent->_private)) known->ChildrenChanged();
}

xmlNode* TXMLDocument::AddChild(xmlNode* parent, xmlNode* child) {
  ChildrenChanged(parent);
  // Callers must go on with the returned node: xmlAddChild may merge a text node into a
  // neighbouring one and free the node passed in.
  return xmlAddChild(parent, child);
}

xmlNode* TXMLDocument::AddBefore(xmlNode* sibling, xmlNode* child) {
  ChildrenChanged(sibling->parent);
  return xmlAddPrevSibling(sibling, child);
}

void TXMLDocument::DeleteSubtree(xmlNode* node) {
  // Must come before the unlinking, which clears the parent pointer.
  ChildrenChanged(node->parent);
  std::vector<xmlNode*> stack{node};
  while (!stack.empty()) {
    xmlNode* n = stack.back();
    stack.pop_back();
    if (auto* known = static_cast<TXMLNode*>(n->_private)) {
      n->_private = nullptr;
      known->node_ = nullptr;
      // These lists hold their own copy of the node pointer, so each has to be cleared for its
      // calls to throw too.
      for (auto& list : known->collections_) list->node_ = nullptr;
      // Out of the table: the last object takes its place.
      const size_t slot = known->slot_;
      // Handles count references on the document, not on the object, so the object has to stay
      // alive until the document goes. With 4 objects and slot 1 removed, object 3 moves to slot
      // 1, its slot_ becomes 1, and the table shrinks to 3.
      detached_.push_back(std::move(nodes_[slot]));
      if (slot + 1 != nodes_.size()) {
        nodes_[slot] = std::move(nodes_.back());
        nodes_[slot]->slot_ = slot;
      }
      nodes_.pop_back();
    }
    if (n->type == XML_ELEMENT_NODE)
      for (xmlNode* c = n->children; c; c = c->next) stack.push_back(c);
  }
  // Freed only now, after the walk has read the child pointers and detached the objects it met.
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

}  // namespace corvinel::xml
