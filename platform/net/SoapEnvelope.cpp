// Writing and reading SOAP 1.1 RPC/encoded envelopes.
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <map>
#include <set>
#include <unordered_map>

#include "platform/net/Soap.h"
#include "platform/net/SoapXml.h"
#include "platform/text/Text.h"
#include "platform/xml/Dom.h"

namespace corvinel::net {

// Turns typed values into SOAP 1.1 envelopes and back. For writing, TEnvelopeWriter first collects
// the namespaces of the whole message, since their prefixes are declared on the root, and then
// emits the values recursively. For reading, ReadEnvelope parses the text, finds the message
// element in the Body, throws if it is a fault, and lets one TEnvelopeReader unfold the parts,
// following references through an index of ids. Envelopes are UTF-8, while exception texts are
// 8-bit, so fault and error texts are converted at that border.
ESoapFault::ESoapFault(std::string faultCode, std::string faultString, std::string faultActor,
                       std::string detail)
    : Exception(faultString),
      faultCode_(std::move(faultCode)),
      faultString_(std::move(faultString)),
      faultActor_(std::move(faultActor)),
      detail_(std::move(detail)) {}

namespace {

std::string HttpErrorText(int statusCode, const std::string& statusText) {
  std::string text = "HTTP error " + std::to_string(statusCode);
  if (!statusText.empty()) text += ": " + statusText;
  return text;
}

}  // namespace

ESoapHttpError::ESoapHttpError(int statusCode, std::string statusText)
    : Exception(HttpErrorText(statusCode, statusText)),
      statusCode_(statusCode),
      statusText_(std::move(statusText)) {}

namespace {

constexpr char kXsi1999Ns[] = "http://www.w3.org/1999/XMLSchema-instance";
constexpr char kSoap12EnvNs[] = "http://www.w3.org/2003/05/soap-envelope";

// ---- Writing ----

// Appends UTF-8 text escaped for element content (inAttribute: for a double-quoted attribute).
// Characters XML 1.0 cannot carry (C0 controls but tab, LF, CR; U+FFFE, U+FFFF) and broken
// UTF-8 become "?". CR travels as a reference, or the reader would turn CR LF into LF.
void AppendEscaped(std::string& out, std::string_view utf8, bool inAttribute) {
  // An undecodable byte moves the loop on by one, so the bytes after it get their own chance: C3
  // 28 gives "?(", because 28 is a plain parenthesis.
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        // The quote would end the attribute. Line feed and tab need references there too, because
        // an XML parser turns them into spaces when it normalizes an attribute value.
        case '"': out += inAttribute ? "&quot;" : "\""; break;
        case '\n': out += inAttribute ? "&#10;" : "\n"; break;
        case '\t': out += inAttribute ? "&#9;" : "\t"; break;
        default: out += c < 0x20 ? '?' : static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Broken UTF-8 and the two non-characters are no XML text: one "?" per byte.
    const text::TUtf8Char ch = text::DecodeUtf8(utf8, i);
    if (!ch.valid || ch.cp == 0xFFFE || ch.cp == 0xFFFF) {
      out += '?';
      ++i;
      continue;
    }
    out.append(utf8.substr(i, ch.length));
    i += ch.length;
  }
}

// Element names go into the tags unescaped, so they are checked here instead. xmlValidateNCName
// returns 0 for a good name; the 0 passed to it refuses surrounding blanks, and a colon is refused
// because prefixes are added by Prefixed.
void CheckName(const std::string& name) {
  if (name.empty() || xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) != 0)
    throw Exception("Invalid SOAP element name: \"" + text::Utf8ToAnsi(name) + "\"");
}

class TEnvelopeWriter {
 public:
  // Every namespace the message names gets its prefix up front, declared on the Envelope.
  void Collect(const std::string& ns) {
    // These four have fixed prefixes written by Begin, and an empty namespace needs none.
    if (ns.empty() || ns == kXsdNs || ns == kSoapEncNs || ns == kSoapEnvNs || ns == kXsiNs) return;
    if (prefixes_.count(ns) == 0) {
      // The number comes from the count so far: the first other namespace is NS1, the second NS2.
      // The map sorts by URI, so order_ keeps the order of first use for the declarations.
      std::string prefix = "NS" + std::to_string(prefixes_.size() + 1);
      prefixes_[ns] = prefix;
      order_.push_back(ns);
    }
  }
  // Walks the value as WriteValue will, item types included. A type whose namespace was missed
  // here would have no prefix when its name is written.
  void Collect(const TSoapValue& v) {
    Collect(v.Type().Namespace);
    Collect(v.ItemType().Namespace);
    for (const TSoapMember& m : v.Members()) Collect(m.Value);
    for (const TSoapValue& item : v.Items()) Collect(item);
  }

  // Declares what has been collected up to now, so Collect must have run for the whole message
  // before this is called. With nothing collected, as for a fault, just the four fixed prefixes
  // appear.
  std::string Begin() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    out += "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
    out += kSoapEnvNs;
    out += "\" xmlns:xsd=\"";
    out += kXsdNs;
    out += "\" xmlns:xsi=\"";
    out += kXsiNs;
    out += "\" xmlns:SOAP-ENC=\"";
    out += kSoapEncNs;
    out += "\"";
    for (const std::string& ns : order_) {
      out += " xmlns:" + prefixes_.at(ns) + "=\"";
      AppendEscaped(out, ns, true);
      out += "\"";
    }
    out += "><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"";
    out += kSoapEncNs;
    out += "\">";
    return out;
  }
  static std::string End() { return "</SOAP-ENV:Body></SOAP-ENV:Envelope>"; }

  std::string Prefixed(const TQName& q) const {
    if (q.Namespace.empty()) return q.Name;
    if (q.Namespace == kXsdNs) return "xsd:" + q.Name;
    if (q.Namespace == kSoapEncNs) return "SOAP-ENC:" + q.Name;
    // at() throws std::out_of_range for a namespace that was not collected, rather than writing an
    // undeclared prefix.
    return prefixes_.at(q.Namespace) + ":" + q.Name;
  }

  void WriteValue(std::string& out, const std::string& name, const TSoapValue& v) const {
    CheckName(name);
    out += '<' + name;
    // Nil is handled before the kinds: the element closes itself and carries neither type nor
    // content.
    if (v.IsNil()) {
      out += " xsi:nil=\"true\"/>";
      return;
    }
    if (v.Kind() == TSoapValue::TKind::Array) {
      // arrayType needs some item type, so an array without one is sent as xsd:anyType. Three
      // items of xsd:int give "xsd:int[3]", and an empty array gives "[0]".
      TQName item = v.ItemType().Empty() ? XsdType("anyType") : v.ItemType();
      out += " xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"";
      AppendEscaped(out, Prefixed(item), true);
      out += '[' + std::to_string(v.Items().size()) + "]\">";
      for (const TSoapValue& i : v.Items()) WriteValue(out, "item", i);
    } else {
      if (!v.Type().Empty()) {
        out += " xsi:type=\"";
        AppendEscaped(out, Prefixed(v.Type()), true);
        out += '"';
      }
      out += '>';
      if (v.Kind() == TSoapValue::TKind::Struct) {
        for (const TSoapMember& m : v.Members()) WriteValue(out, m.Name, m.Value);
      } else {
        AppendEscaped(out, v.Text(), false);
      }
    }
    out += "</" + name + '>';
  }

  // With multiRefObjects each part that is an object is written as a reference (href="#n")
  // to an element of its type after the message element, as some toolkits send objects.
  std::string Message(const TQName& element, const TSoapParts& parts,
                      bool multiRefObjects = false) {
    // The order matters: both Collect calls come before Begin and Prefixed, which depend on the
    // finished prefix table.
    CheckName(element.Name);
    Collect(element.Namespace);
    Collect(parts.Values());
    std::string out = Begin();
    std::string tag = Prefixed(element);
    out += '<' + tag + '>';
    // Points into the caller's parts, which outlive this call. The position gives the id: the
    // first target is "#1" here and id="1" in the loop below.
    std::vector<const TSoapValue*> targets;
    for (const TSoapMember& m : parts.Values().Members()) {
      // A struct without a type stays inline, because a target element is named by its type.
      // Objects nested inside a target are written inline as well, since WriteValue makes no
      // references.
      if (multiRefObjects && m.Value.Kind() == TSoapValue::TKind::Struct &&
          !m.Value.Type().Empty()) {
        targets.push_back(&m.Value);
        // This branch bypasses WriteValue, which would have checked the name.
        CheckName(m.Name);
        out += '<' + m.Name + " href=\"#" + std::to_string(targets.size()) + "\"/>";
        continue;
      }
      WriteValue(out, m.Name, m.Value);
    }
    out += "</" + tag + '>';
    for (size_t i = 0; i < targets.size(); ++i) {
      const std::string name = Prefixed(targets[i]->Type());
      // Written as <M xsi:type=...>...</M>, then named by its type with its id.
      std::string target;
      WriteValue(target, "M", *targets[i]);
      // Cuts "<M" (2 characters) off the front and "</M>" (4) off the end, hence size - 6. What
      // remains starts with the attributes of M, so the id can be put before them and the closing
      // tag renamed to match.
      out += '<' + name + " id=\"" + std::to_string(i + 1) + "\" SOAP-ENC:root=\"0\"" +
             target.substr(2, target.size() - 6) + "</" + name + '>';
    }
    out += End();
    return out;
  }

 private:
  std::map<std::string, std::string> prefixes_;
  std::vector<std::string> order_;
};

// ---- Reading ----

// Bounds on what one message may unfold into: hrefs can make a small text describe a huge or
// endlessly deep tree.
constexpr int kMaxDepth = 200;
constexpr size_t kMaxValues = 250000;

class TEnvelopeReader {
 public:
  // Indexes the ids before reading starts, since a reference may point forward. The explicit stack
  // spares the call stack on deep documents. For a duplicate id, emplace keeps the element met
  // first, and the stack visits later siblings first.
  explicit TEnvelopeReader(const xmlNode* body) {
    // Every element of the body that carries an id is a target of href="#id".
    std::vector<const xmlNode*> stack{body};
    while (!stack.empty()) {
      const xmlNode* n = stack.back();
      stack.pop_back();
      std::string id;
      if (n != body && detail::GetAttribute(n, "id", id)) ids_.emplace(id, n);
      for (const xmlNode* c = detail::FirstChildElement(n); c; c = detail::NextElement(c))
        stack.push_back(c);
    }
  }

  TSoapValue Read(const xmlNode* element, int depth = 0) {
    if (depth > kMaxDepth) throw Exception("SOAP message is nested too deeply");
    // Counts visits, not distinct elements. An object with 99 simple fields, referenced ten times,
    // costs 10 * (1 href + 1 object + 99 fields) = 1010, which is how repeated references are kept
    // from multiplying without bound.
    if (++values_ > kMaxValues) throw Exception("SOAP message is too large");
    std::string href;
    if (detail::GetAttribute(element, "href", href)) {
      if (href.empty() || href[0] != '#')
        throw Exception("Unsupported SOAP reference \"" + text::Utf8ToAnsi(href) + "\"");
      std::string id = href.substr(1);
      auto target = ids_.find(id);
      if (target == ids_.end())
        throw Exception("SOAP reference \"" + text::Utf8ToAnsi(href) + "\" names no element");
      // Holds the ids being expanded on the current path. Meeting one again inside itself is a
      // cycle; the erase after the read lets two siblings refer to the same object, each getting
      // its own copy.
      if (!active_.insert(id).second)
        throw Exception("Circular SOAP reference \"" + text::Utf8ToAnsi(href) + "\"");
      TSoapValue v = Read(target->second, depth + 1);
      active_.erase(id);
      return v;
    }
    return ReadElement(element, depth);
  }

 private:
  static bool IsTrue(const std::string& s) { return s == "true" || s == "1"; }

  TSoapValue ReadElement(const xmlNode* e, int depth) {
    std::string attr;
    TQName type;
    if (detail::GetAttribute(e, kXsiNs, "type", attr) ||
        detail::GetAttribute(e, kXsi1999Ns, "type", attr))
      type = detail::ResolveQName(e, attr);
    // The 2001 schema namespace says "nil" and the 1999 one "null". The type is kept on the nil
    // value, so the reader of the parts can still see what was meant.
    if ((detail::GetAttribute(e, kXsiNs, "nil", attr) && IsTrue(attr)) ||
        (detail::GetAttribute(e, kXsi1999Ns, "null", attr) && IsTrue(attr))) {
      TSoapValue nil;
      nil.SetType(type);
      return nil;
    }
    std::string arrayType;
    // Either sign is enough: an arrayType attribute, or the type SOAP-ENC:Array. The size in
    // brackets is not used; the child elements decide how many items there are.
    bool isArray = detail::GetAttribute(e, kSoapEncNs, "arrayType", arrayType) ||
                   (type.Namespace == kSoapEncNs && type.Name == "Array");
    if (isArray) {
      // "ns:Item[3]" or "ns:Item[][2]": the item type is what stands before the first "[".
      TQName itemType;
      // For "ns:Item[][2]" the first "[" is at 7, which leaves "ns:Item". Without the attribute
      // the item type stays empty.
      if (!arrayType.empty())
        itemType = detail::ResolveQName(e, arrayType.substr(0, arrayType.find('[')));
      TSoapValue array = TSoapValue::Array(itemType);
      for (const xmlNode* c = detail::FirstChildElement(e); c; c = detail::NextElement(c))
        array.Append(Read(c, depth + 1));
      return array;
    }
    // Content decides between struct and simple value, not the declared type. An object element
    // without children therefore comes out as a simple value with that type and its text, often
    // empty.
    if (detail::HasChildElements(e)) {
      TSoapValue s = TSoapValue::Struct(type);
      for (const xmlNode* c = detail::FirstChildElement(e); c; c = detail::NextElement(c))
        s.Add(detail::LocalName(c), Read(c, depth + 1));
      return s;
    }
    return TSoapValue::Simple(detail::TextOf(e), type);
  }

  std::unordered_map<std::string, const xmlNode*> ids_;
  std::set<std::string> active_;
  size_t values_ = 0;
};

// Text without a declaration is in the charset of the HTTP header; the DOM reads undeclared
// text as ISO-8859-1, so name the charset for it.
std::string WithDeclaration(std::string_view text, std::string_view charset) {
  // A declaration or a byte order mark (UTF-8, UTF-16 little or big endian) already tells the
  // parser the encoding, so the text passes unchanged.
  if (text.substr(0, 5) == "<?xml" || text.substr(0, 3) == "\xEF\xBB\xBF" ||
      text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
    return std::string(text);
  std::string name;
  // The name is spliced into a quoted attribute, where a stray quote would break the declaration.
  // One character outside the list drops the whole name, and UTF-8 is used.
  for (char c : charset) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) {
      name.clear();
      break;
    }
    name += c;
  }
  if (name.empty()) name = "UTF-8";
  return "<?xml version=\"1.0\" encoding=\"" + name + "\"?>" + std::string(text);
}

std::string FaultText(const xmlNode* fault, std::string_view name) {
  // Fault children are unqualified in SOAP 1.1; some writers qualify them anyway.
  for (const xmlNode* c = detail::FirstChildElement(fault); c; c = detail::NextElement(c))
    if (detail::LocalName(c) == name) return text::Utf8ToAnsi(detail::TextOf(c));
  return {};
}

[[noreturn]] void ThrowFault(const xmlNode* fault) {
  std::string detailXml;
  for (const xmlNode* c = detail::FirstChildElement(fault); c; c = detail::NextElement(c))
    if (detail::LocalName(c) == "detail") detailXml = text::Utf8ToAnsi(detail::InnerXml(c));
  std::string code = text::Trim(FaultText(fault, "faultcode"));
  throw ESoapFault(code, FaultText(fault, "faultstring"), FaultText(fault, "faultactor"),
                   detailXml);
}

}  // namespace

std::string WriteRequestEnvelope(const TQName& operation, const TSoapParts& parts) {
  return TEnvelopeWriter().Message(operation, parts);
}

std::string WriteResponseEnvelope(const TQName& operation, const TSoapParts& parts,
                                  bool multiRefObjects) {
  return TEnvelopeWriter().Message(TQName{operation.Namespace, operation.Name + "Response"}, parts,
                                   multiRefObjects);
}

std::string WriteFaultEnvelope(const ESoapFault& fault) {
  // The code is a QName in the envelope namespace whatever prefix the thrower used.
  std::string code = fault.FaultCode();
  // "SOAP-ENV:Client" and "Client" both give Client. An empty code, or one ending in a colon,
  // falls back to Server below.
  if (size_t colon = code.rfind(':'); colon != std::string::npos) code = code.substr(colon + 1);
  if (code.empty()) code = "Server";
  std::string out = TEnvelopeWriter().Begin();
  out += "<SOAP-ENV:Fault><faultcode>SOAP-ENV:";
  AppendEscaped(out, text::AnsiToUtf8(code), false);
  out += "</faultcode><faultstring>";
  AppendEscaped(out, text::AnsiToUtf8(fault.FaultString()), false);
  out += "</faultstring>";
  if (!fault.FaultActor().empty()) {
    out += "<faultactor>";
    AppendEscaped(out, text::AnsiToUtf8(fault.FaultActor()), false);
    out += "</faultactor>";
  }
  if (!fault.Detail().empty()) {
    out += "<detail>";
    AppendEscaped(out, text::AnsiToUtf8(fault.Detail()), false);
    out += "</detail>";
  }
  out += "</SOAP-ENV:Fault>";
  out += TEnvelopeWriter::End();
  return out;
}

TSoapMessage ReadEnvelope(std::string_view text, std::string_view charset, bool sizeBounded) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    throw Exception("The SOAP message is empty");
  std::unique_ptr<xml::TDocument> doc;
  try {
    // The node pointers used below belong to doc, so it has to live until the message has been
    // built.
    const std::string declared = WithDeclaration(text, charset);
    doc = sizeBounded ? xml::TDocument::ParseBounded(declared) : xml::TDocument::Parse(declared);
  } catch (const Exception& e) {
    throw Exception(std::string("The SOAP message is not well-formed XML: ") + e.what());
  }
  const xmlNode* root = doc->Root().raw();
  if (!detail::Is(root, kSoapEnvNs, "Envelope")) {
    if (detail::Is(root, kSoap12EnvNs, "Envelope"))
      throw Exception("SOAP version mismatch: a SOAP 1.2 envelope where SOAP 1.1 was expected");
    throw Exception("The message is not a SOAP envelope (root element \"" +
                    text::Utf8ToAnsi(detail::LocalName(root)) + "\")");
  }
  const xmlNode* body = detail::FindChild(root, kSoapEnvNs, "Body");
  if (body == nullptr) throw Exception("The SOAP envelope has no Body");

  // The message element is the first body child that is no multiRef target.
  const xmlNode* main = nullptr;
  // Targets may stand before the message element, so position alone does not identify it. If every
  // child has an id, the first one is taken.
  for (const xmlNode* c = detail::FirstChildElement(body); c && !main; c = detail::NextElement(c)) {
    std::string attr;
    if (!detail::GetAttribute(c, "id", attr)) main = c;
  }
  if (main == nullptr) main = detail::FirstChildElement(body);
  if (main == nullptr) throw Exception("The SOAP Body is empty");
  if (detail::Is(main, kSoapEnvNs, "Fault")) ThrowFault(main);

  TSoapMessage message;
  message.Operation = TQName{detail::NamespaceOf(main), detail::LocalName(main)};
  // The index covers the whole Body, as targets stand beside the message element. One reader
  // serves all parts, so the value limit holds for the message rather than for each part.
  TEnvelopeReader reader(body);
  TSoapValue parts = TSoapValue::Struct();
  for (const xmlNode* c = detail::FirstChildElement(main); c; c = detail::NextElement(c))
    parts.Add(detail::LocalName(c), reader.Read(c, 1));
  message.Parts = TSoapParts(std::move(parts));
  return message;
}

}  // namespace corvinel::net
