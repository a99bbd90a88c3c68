#pragma once
// Namespace-aware reading of libxml2 trees, shared by the envelope reader and the WSDL reader.
// Internal to platform/net. Names and texts are UTF-8 as libxml2 holds them.
#include <string>
#include <string_view>

#include "platform/net/SoapValue.h"

struct _xmlNode;

namespace corvinel::net::detail {

std::string LocalName(const _xmlNode* node);
std::string NamespaceOf(const _xmlNode* node);  // "" when none
bool IsElement(const _xmlNode* node);
bool Is(const _xmlNode* node, std::string_view ns, std::string_view localName);

const _xmlNode* FirstChildElement(const _xmlNode* node);
const _xmlNode* NextElement(const _xmlNode* node);
bool HasChildElements(const _xmlNode* node);
// The first child element with that namespace and local name, or null.
const _xmlNode* FindChild(const _xmlNode* node, std::string_view ns, std::string_view localName);

// An attribute without namespace / in a namespace; nullptr-free: absent gives false.
bool GetAttribute(const _xmlNode* node, std::string_view name, std::string& value);
bool GetAttribute(const _xmlNode* node, std::string_view ns, std::string_view name,
                  std::string& value);

std::string TextOf(const _xmlNode* node);    // the text content of the subtree
std::string InnerXml(const _xmlNode* node);  // the markup of the children

// "prefix:local" resolved in the scope of `node`; an unknown prefix gives an empty namespace.
TQName ResolveQName(const _xmlNode* node, std::string_view qname);

}  // namespace corvinel::net::detail
