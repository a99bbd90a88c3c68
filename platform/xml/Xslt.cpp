#include "platform/xml/Xslt.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/rtl/Exception.h"

namespace corvinel::xml {

namespace {

// The messages libxml2 and libxslt report while one transformation runs on this thread.
thread_local std::string* tMessages = nullptr;

void Collect(void*, const char* format, ...) {
  if (!tMessages) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *tMessages += buffer;
}

// Routes the library messages into `messages` for the life of the guard.
class TMessageGuard {
 public:
  explicit TMessageGuard(std::string& messages)
      : xmlHandler_(xmlGenericError),
        xmlContext_(xmlGenericErrorContext),
        xsltHandler_(xsltGenericError),
        xsltContext_(xsltGenericErrorContext) {
    tMessages = &messages;
    xmlSetGenericErrorFunc(nullptr, Collect);
    xsltSetGenericErrorFunc(nullptr, Collect);
  }
  ~TMessageGuard() {
    xsltSetGenericErrorFunc(xsltContext_, xsltHandler_);
    xmlSetGenericErrorFunc(xmlContext_, xmlHandler_);
    tMessages = nullptr;
  }
  TMessageGuard(const TMessageGuard&) = delete;
  TMessageGuard& operator=(const TMessageGuard&) = delete;

 private:
  xmlGenericErrorFunc xmlHandler_;
  void* xmlContext_;
  xmlGenericErrorFunc xsltHandler_;
  void* xsltContext_;
};

struct TDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TStyleFree {
  void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct TContextFree {
  void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct TPrefsFree {
  void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};
using TDocPtr = std::unique_ptr<xmlDoc, TDocFree>;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TDocPtr Parse(std::string_view text, const char* what, std::string& messages) {
  if (text.size() > static_cast<size_t>(INT32_MAX))
    throw Exception(std::string(what) + " is too long");
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw Exception("Cannot create XML parser.");
  TDocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET));
  // A text past the parser's limit stops it as if out of memory, leaving the document cut
  // short but well-formed: that is no document either.
  const bool cut = ctxt->errNo == XML_ERR_NO_MEMORY;
  xmlFreeParserCtxt(ctxt);
  if (!doc || cut)
    throw Exception(std::string(what) + " is not well-formed XML: " + Trimmed(messages));
  return doc;
}

void ForbidAll(xsltSecurityPrefs* prefs) {
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
}

// xsl:include and xsl:import are loaded while the stylesheet is parsed, before any
// transformation context exists; only the process-wide preferences guard them. Installed
// once, for good: nothing here lets a stylesheet reach a file or the network.
void ForbidWhileParsing() {
  static const bool installed = [] {
    xsltSecurityPrefs* prefs = xsltNewSecurityPrefs();
    if (prefs == nullptr) return false;
    ForbidAll(prefs);
    xsltSetDefaultSecurityPrefs(prefs);
    return true;
  }();
  if (!installed) throw Exception("Out of memory for the XSL transformation");
}

}  // namespace

std::string TransformXml(std::string_view Stylesheet, std::string_view Document) {
  std::string messages;
  TMessageGuard guard(messages);
  ForbidWhileParsing();
  TDocPtr styleDoc = Parse(Stylesheet, "The stylesheet", messages);
  // The stylesheet takes over its document.
  std::unique_ptr<xsltStylesheet, TStyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
  if (!style) throw Exception("The stylesheet is not valid XSLT: " + Trimmed(messages));
  (void)styleDoc.release();
  TDocPtr source = Parse(Document, "The document", messages);

  std::unique_ptr<xsltTransformContext, TContextFree> context(
      xsltNewTransformContext(style.get(), source.get()));
  std::unique_ptr<xsltSecurityPrefs, TPrefsFree> prefs(xsltNewSecurityPrefs());
  if (!context || !prefs) throw Exception("Out of memory for the XSL transformation");
  ForbidAll(prefs.get());
  xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

  TDocPtr result(
      xsltApplyStylesheetUser(style.get(), source.get(), nullptr, nullptr, nullptr, context.get()));
  if (!result || context->state != XSLT_STATE_OK)
    throw Exception("The XSL transformation failed: " + Trimmed(messages));
  xmlChar* bytes = nullptr;
  int size = 0;
  if (xsltSaveResultToString(&bytes, &size, result.get(), style.get()) != 0)
    throw Exception("The XSL transformation's result cannot be written");
  std::string out;
  if (bytes) out.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  return out;
}

}  // namespace corvinel::xml
