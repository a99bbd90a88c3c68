/*
 * Reads libxml2 trees by namespace URI and local name, so the prefixes a peer chose do not matter.
 * The child walkers step over text and comments, and FindChild and HasChildElements build on them.
 * Strings are copied out, so results do not depend on the tree's lifetime, but node pointers do.
 * Null nodes are accepted except by ResolveQName, which needs a real one.
 */
#include "platform/net/SoapXml.h"

#include <libxml/tree.h>

namespace corvinel::net::detail {

namespace {
std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
}  // namespace

std::string LocalName(const xmlNode* node) { return node ? Str(node->name) : std::string(); }

std::string NamespaceOf(const xmlNode* node) {
  return node && node->ns ? Str(node->ns->href) : std::string();
}

bool IsElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

// An element without a namespace matches an empty ns, since NamespaceOf gives "" for it.
bool Is(const xmlNode* node, std::string_view ns, std::string_view localName) {
  return IsElement(node) && LocalName(node) == localName && NamespaceOf(node) == ns;
}

const xmlNode* FirstChildElement(const xmlNode* node) {
  if (node == nullptr) return nullptr;
  for (const xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

const xmlNode* NextElement(const xmlNode* node) {
  if (node == nullptr) return nullptr;
  for (const xmlNode* c = node->next; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

bool HasChildElements(const xmlNode* node) { return FirstChildElement(node) != nullptr; }

const xmlNode* FindChild(const xmlNode* node, std::string_view ns, std::string_view localName) {
  for (const xmlNode* c = FirstChildElement(node); c; c = NextElement(c))
    if (Is(c, ns, localName)) return c;
  return nullptr;
}

namespace {
// libxml2 hands out an allocated string, which is copied and then freed. It may be null for an
// empty attribute; that becomes "" and still returns true, so the caller can tell empty from
// absent.
bool AttributeValue(const xmlAttr* a, std::string& value) {
  xmlChar* v = xmlNodeListGetString(a->doc, a->children, 1);
  value = Str(v);
  if (v) xmlFree(v);
  return true;
}
}  // namespace

bool GetAttribute(const xmlNode* node, std::string_view name, std::string& value) {
  if (!IsElement(node)) return false;
  // Only unqualified attributes count here: type="x" matches "type", xsi:type="x" does not. If
  // none matches, value is left untouched.
  for (const xmlAttr* a = node->properties; a; a = a->next)
    if (a->ns == nullptr && Str(a->name) == name) return AttributeValue(a, value);
  return false;
}

bool GetAttribute(const xmlNode* node, std::string_view ns, std::string_view name,
                  std::string& value) {
  if (!IsElement(node)) return false;
  for (const xmlAttr* a = node->properties; a; a = a->next)
    if (a->ns != nullptr && Str(a->ns->href) == ns && Str(a->name) == name)
      return AttributeValue(a, value);
  return false;
}

std::string TextOf(const xmlNode* node) {
  if (node == nullptr) return {};
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = Str(content);
  if (content) xmlFree(content);
  return text;
}

std::string InnerXml(const xmlNode* node) {
  std::string out;
  if (node == nullptr) return out;
  xmlBufferPtr buf = xmlBufferCreate();
  if (buf == nullptr) return out;
  for (xmlNode* c = node->children; c; c = c->next) {
    // xmlNodeDump appends, so without emptying the buffer earlier children would be copied into
    // out again.
    xmlBufferEmpty(buf);
    if (xmlNodeDump(buf, node->doc, c, 0, 0) >= 0)
      out.append(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                 static_cast<size_t>(xmlBufferLength(buf)));
  }
  xmlBufferFree(buf);
  return out;
}

TQName ResolveQName(const xmlNode* node, std::string_view qname) {
  size_t colon = qname.find(':');
  std::string prefix =
      colon == std::string_view::npos ? std::string() : std::string(qname.substr(0, colon));
  std::string local(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
  // Searches the node and its ancestors. "xsd:string" looks up xsd and keeps "string"; a name
  // without a colon passes null, which asks for the default namespace.
  xmlNs* ns =
      xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                  prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return TQName{ns ? Str(ns->href) : std::string(), local};
}

}  // namespace corvinel::net::detail
