// Hostile answers of the outside services, read as their proxies read them: the sanctions
// search's matches (and the identity report built from them), the data collector's exchange,
// the mail service's request record and its diagnostics. Each may be refused with
// corvinel::Exception, never a crash, hang or leak; a report built from an answer always reads
// back as a document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/net/Soap.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/DataBinding.h"
#include "services/DataCollector.h"
#include "services/IdentityReport.h"
#include "services/IdentityReportBuilder.h"
#include "services/MailService.h"
#include "services/SearchWS.h"

namespace {

using namespace corvinel;

template <class Read>
void Try(const Read& read) {
  try {
    read();
  } catch (const Exception&) {
  }
}

void Report(const Matches* answer) {
  std::shared_ptr<TXMLIdentityReport> report;
  try {
    report = BuildIdentityReport(answer);
  } catch (const Exception&) {
    return;
  }
  try {
    xml::TXMLDocument::LoadFromXML(report->XML());
  } catch (const Exception&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  net::TSoapMessage message;
  try {
    message = net::ReadEnvelope(text);
  } catch (const Exception&) {
    return 0;
  }
  Try([&] { Report(message.Parts.ReturnAs<std::unique_ptr<Matches>>().get()); });
  Try([&] { message.Parts.ReturnAs<std::unique_ptr<SdnMatch>>(Array_Of_SdnMatchInfo()); });
  Try([&] { message.Parts.ReturnAs<std::unique_ptr<AlertMatch>>(Array_Of_AlertMatchInfo()); });
  Try([&] { message.Parts.ReturnAs<std::unique_ptr<TVelmorDataExchange>>(); });
  Try([&] { message.Parts.ReturnAs<std::unique_ptr<TCvlMailEx>>(); });
  Try([&] { message.Parts.ReturnAs<std::unique_ptr<TDebugAction>>(); });
  return 0;
}
